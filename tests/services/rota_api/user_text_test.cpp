// What a user reads about a failure: every kind of failure the screens meet, with and without a screen's
// own words, and never a developer's text.
#include "app/base/user_facing_error.h"
#include "app/services/auth_service.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/workbook_import/excel_service.h"
#include "platform/cloud/cloud_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Pins down the wording that rotaapi::userText, knownUserText and refusalStatus give for a failure
// held as a std::exception_ptr, with no server involved. One table pairs each failure with the
// text expected without a screen's words and with a shared set of them. Two tests walk that table,
// one comparing exact texts and one checking properties of the text. Two more tests bring their
// own words and cases, for the order in which a screen's words win and for the status and wording
// of a failed report.
std::exception_ptr userTextRefusal(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

// One row of the table. The name goes into the trace of a failed expectation, so it should be
// unique enough to find the row by.
struct UserTextCase
{
    const char *name;
    // Type-erased, so one table can hold exceptions with no common base, a thrown int and a null
    // pointer for no failure at all.
    std::exception_ptr failure;
    QString plain;  ///< with no words of the screen's
    QString worded; ///< with userTextWords()
};

// The words a screen might pass: one status and two codes. VISIT_LOCKED arrives inside a refusal's
// JSON and permission-denied arrives as the code of a CallableError, so both sources of a code are
// looked up in the same map.
rotaapi::FailureWords userTextWords()
{
    // The fallback sentence is spelt out again in the table and in the known check of the first
    // test; change all three together, or that check misjudges the rows.
    return {.fallback = u"Could not save the visit."_s,
            .byStatus = {{404, u"This visit no longer exists."_s}},
            .byCode = {{u"VISIT_LOCKED"_s, u"This visit is locked."_s}, {u"permission-denied"_s, u"Not allowed."_s}}};
}

QList<UserTextCase> userTextCases()
{
    // Expected when a failure has nothing to quote and the caller passed no words; with
    // userTextWords() the fallback takes its place.
    const QString generic = u"Something went wrong. Please try again."_s;
    const QString fallback = u"Could not save the visit."_s;
    const QString timeout = u"The request timed out. Please check your connection and try again."_s;
    const QString offline = u"No internet connection. Please try again."_s;
    const QString tls = u"A secure connection could not be established. Please try again."_s;
    // Valid JSON, 100 objects deep and 601 characters long (100 times 5, the 1, then 100 closing
    // braces). The row using it expects the generic text, so such a detail must be neither quoted
    // raw nor allowed to break the reader.
    const QString deep = QString(u"{\"a\":"_s).repeated(100) + u"1"_s + QString(u"}"_s).repeated(100);
    // Equal texts in a row mean the failure's own words beat the screen's fallback; generic with
    // fallback means nothing in it is fit to quote. The texts differ otherwise where a code or
    // status of the screen's matches: VISIT_LOCKED reads "locked" without words and "This visit is
    // locked." with them. In the fieldLines row the field name becomes a label, final_hourly_rate
    // giving "Hourly rate: must be positive", while a location of just "body" gives the bare
    // message, and the lines are joined with a semicolon.
    return {
        {"plainRefusal", userTextRefusal(400, u"End date before start"_s), u"End date before start"_s,
         u"End date before start"_s},
        {"textDetail", userTextRefusal(409, uR"({"detail":"Already filed."})"_s), u"Already filed."_s,
         u"Already filed."_s},
        {"structuredMessage", userTextRefusal(409, uR"({"detail":{"error":"X","message":"Use the other unit"}})"_s),
         u"Use the other unit"_s, u"Use the other unit"_s},
        {"scopeReason",
         userTextRefusal(409,
                         uR"({"detail":{"error":"REGULATOR_SCOPE","reason":"Not a CQC service","message":"m"}})"_s),
         u"Not a CQC service"_s, u"Not a CQC service"_s},
        {"codeOfTheScreen", userTextRefusal(409, uR"({"detail":{"error":"VISIT_LOCKED","message":"locked"}})"_s),
         u"locked"_s, u"This visit is locked."_s},
        {"statusOfTheScreen", userTextRefusal(404, u"Not found"_s), u"Not found"_s, u"This visit no longer exists."_s},
        {"sensitiveHr",
         userTextRefusal(403, u"SENSITIVE_HR_NOT_PERMITTED: your account cannot see sensitive HR records."_s),
         u"This account cannot see sponsorship and immigration records. An administrator can grant that permission "
         u"under Office staff."_s,
         u"This account cannot see sponsorship and immigration records. An administrator can grant that permission "
         u"under Office staff."_s},
        {"fieldLines",
         userTextRefusal(422, uR"({"detail":[{"loc":["body","final_hourly_rate"],"msg":"must be positive"},)"
                              uR"({"loc":["body"],"msg":"Too many shifts"}]})"_s),
         u"Hourly rate: must be positive; Too many shifts"_s, u"Hourly rate: must be positive; Too many shifts"_s},
        {"fieldListWithNothingForPeople", userTextRefusal(422, uR"({"detail":[{"loc":["body","x"]}]})"_s), generic,
         fallback},
        {"structuredWithoutMessage", userTextRefusal(409, uR"({"detail":{"error":"X","count":3}})"_s), generic,
         fallback},
        {"emptyMessage", userTextRefusal(409, uR"({"detail":{"message":""}})"_s), generic, fallback},
        {"jsonArray", userTextRefusal(500, u"[1,2]"_s), generic, fallback},
        {"tooDeep", userTextRefusal(400, deep), generic, fallback},
        {"bareStatus", userTextRefusal(502, u"502"_s), generic, fallback},
        {"emptyDetail", userTextRefusal(500, QString()), generic, fallback},
        {"classNameInDetail", userTextRefusal(500, u"RotaApiException(500): boom"_s), generic, fallback},
        {"timeout", std::make_exception_ptr(RotaApiTimeoutException()), timeout, timeout},
        {"offline", std::make_exception_ptr(RotaApiNetworkUnavailableException()), offline, offline},
        {"tls", std::make_exception_ptr(RotaApiSslException()), tls, tls},
        {"unreadableAnswer", std::make_exception_ptr(RotaApiUnknownException(nullptr, u"parse error at byte 3"_s)),
         generic, fallback},
        {"stateError", std::make_exception_ptr(RotaApiStateError(u"id never resolved"_s)), generic, fallback},
        {"callable", std::make_exception_ptr(CallableError(u"invalid-argument"_s, u"Name is too long."_s, 400)),
         u"Name is too long."_s, u"Name is too long."_s},
        {"callableCodeOfTheScreen",
         std::make_exception_ptr(CallableError(u"permission-denied"_s, u"Current password is wrong"_s)),
         u"Current password is wrong"_s, u"Not allowed."_s},
        {"callableWithoutMessage", std::make_exception_ptr(CallableError(u"internal"_s, QString())), generic, fallback},
        {"signIn", std::make_exception_ptr(AuthServiceError(u"No user logged in"_s)), u"No user logged in"_s,
         u"No user logged in"_s},
        {"heldBackSignIn",
         std::make_exception_ptr(CloudAuthError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s, u"Too many attempts."_s, 400)),
         u"Too many attempts."_s, u"Too many attempts."_s},
        {"unansweredSignIn",
         std::make_exception_ptr(CloudAuthError(u"NETWORK_REQUEST_FAILED"_s, u"The request timed out"_s)),
         u"The request timed out. Please check your connection and try again."_s,
         u"The request timed out. Please check your connection and try again."_s},
        {"cloudSignInFailure",
         std::make_exception_ptr(CloudAuthError(u"INTERNAL_ERROR"_s, u"The answer is not a JSON object"_s, 200)),
         generic, fallback},
        {"storeFailure",
         std::make_exception_ptr(DocumentStoreError(u"PERMISSION_DENIED"_s, u"Missing or insufficient permissions."_s)),
         generic, fallback},
        {"argument",
         std::make_exception_ptr(RotaApiArgumentError(u"hours"_s, u"Hours must be between 0 and 24."_s, u"25"_s)),
         u"Hours must be between 0 and 24."_s, u"Hours must be between 0 and 24."_s},
        {"workbook", std::make_exception_ptr(WorkbookImportError(u"Could not find a 'Name' column."_s)),
         u"Could not find a 'Name' column."_s, u"Could not find a 'Name' column."_s},
        {"userFacing", std::make_exception_ptr(UserFacingError(u"The file is not a picture that can be read."_s)),
         u"The file is not a picture that can be read."_s, u"The file is not a picture that can be read."_s},
        {"runtimeError", std::make_exception_ptr(std::runtime_error("socket closed")), generic, fallback},
        {"notAnException", std::make_exception_ptr(42), generic, fallback},
        {"none", nullptr, generic, fallback},
    };
}

TEST(UserText, EveryKindOfFailureWithAndWithoutTheScreensWords)
{
    // The expectations are non-fatal, so one wrong row does not hide the rows after it.
    for (const UserTextCase &c : userTextCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rotaapi::userText(c.failure), c.plain);
        EXPECT_EQ(rotaapi::userText(c.failure, userTextWords()), c.worded);
        // Only a failure with words of its own (or the screen's for its code or status) is known.
        const bool known = c.worded != u"Could not save the visit."_s;
        // The expected flag is derived from the row: bareStatus ends in the fallback, so no value
        // may come back, while timeout has its own sentence and must give one. This is how a
        // caller can tell a specific text from a stock one.
        EXPECT_EQ(rotaapi::knownUserText(c.failure, userTextWords()).has_value(), known);
    }
}

// Checks properties instead of exact texts, so a row added to the table with a careless expected
// text is still caught here.
TEST(UserText, NoUserEverReadsDeveloperText)
{
    for (const UserTextCase &c : userTextCases()) {
        SCOPED_TRACE(c.name);
        for (const QString &text : {rotaapi::userText(c.failure), rotaapi::userText(c.failure, userTextWords())}) {
            EXPECT_FALSE(text.isEmpty());
            // Guards cases such as classNameInDetail, whose detail starts with the name of an
            // exception class.
            EXPECT_FALSE(text.contains(u"Exception"_s));
            // A brace in the text would mean that raw JSON reached the user, as the tooDeep or
            // structuredWithoutMessage rows would show if quoted.
            EXPECT_FALSE(text.contains(u"{"_s));
            EXPECT_FALSE(text.contains(u"firebase_functions"_s));
            bool number = false;
            // Called for its flag alone. The flag becomes true when the whole trimmed text is an
            // integer, so a bare "502" fails the test while "Hours must be between 0 and 24."
            // passes.
            text.trimmed().toInt(&number);
            EXPECT_FALSE(number);
        }
    }
}

TEST(UserText, TheScreensCodeComesBeforeItsStatusAndBothBeforeTheFieldLines)
{
    // Status 409 and code VISIT_LOCKED can both match one refusal, which is what makes the order
    // of lookup visible.
    const rotaapi::FailureWords words{.byStatus = {{409, u"status"_s}, {422, u"Check the form."_s}},
                                      .byCode = {{u"VISIT_LOCKED"_s, u"code"_s}}};
    // The error code sits at the top level here, while the table has it under "detail"; both
    // shapes must be understood.
    EXPECT_EQ(rotaapi::userText(userTextRefusal(409, uR"({"error":"VISIT_LOCKED"})"_s), words), u"code"_s);
    // OTHER is not among the screen's codes, so the lookup falls to the status, which still beats
    // the server's own message "m".
    EXPECT_EQ(rotaapi::userText(userTextRefusal(409, uR"({"error":"OTHER","message":"m"})"_s), words), u"status"_s);
    // In the table a 422 shows its field lines because userTextWords() has no entry for 422; here
    // the entry exists and replaces them.
    EXPECT_EQ(rotaapi::userText(userTextRefusal(422, uR"({"detail":[{"loc":["body","x"],"msg":"bad"}]})"_s), words),
              u"Check the form."_s);
    // A code of the screen's matches a refusal's code only, not the words of a plain detail.
    EXPECT_EQ(rotaapi::userText(userTextRefusal(400, u"VISIT_LOCKED"_s), words), u"VISIT_LOCKED"_s);
}

TEST(UserText, ARefusalsStatusAndAFailedReportsWordsFromAnyFailure)
{
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        // Empty for a failure that is not a server's refusal, even for a runtime_error whose text
        // spells out RotaApiException(409): the status comes from the type and is not parsed from
        // text.
        std::optional<int> status;
        QString report; ///< with generationFailureWords("narrative")
    } cases[] = {
        {"a refusal", userTextRefusal(409, u"Already recorded."_s), 409, u"Already recorded."_s},
        {"a refusal with nothing to quote", userTextRefusal(500, uR"({"x":1})"_s), 500,
         u"Could not generate a narrative. Please try again."_s},
        {"a time-out", std::make_exception_ptr(RotaApiTimeoutException()), std::nullopt,
         u"Generating the narrative took too long. Try a shorter period, or try again in a moment."_s},
        {"developer text", std::make_exception_ptr(std::runtime_error("RotaApiException(409): {}")), std::nullopt,
         u"Could not generate a narrative. Please try again."_s},
        {"not an exception", std::make_exception_ptr(42), std::nullopt,
         u"Could not generate a narrative. Please try again."_s},
        {"none", nullptr, std::nullopt, u"Could not generate a narrative. Please try again."_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rotaapi::refusalStatus(c.failure), c.status) << c.name;
        // These words also replace the time-out text, which the table's words leave at its
        // standard sentence. A refusal's quotable detail still wins, so "Already recorded." is
        // shown as it is.
        EXPECT_EQ(rotaapi::userText(c.failure, rotaapi::generationFailureWords(u"narrative"_s)), c.report) << c.name;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
