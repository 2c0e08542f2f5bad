// How the compliance registers word a failure: a scope refusal's reason, a refusal's message or detail,
// a detail that is not JSON, and everything that carries no message meant for people.
#include "app/services/rota_api/register_failure_text.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Feeds hand-built failures straight to the rotaapi functions that turn a caught exception into a
// sentence for the screen, and compares the result word for word. No server or shared state is
// involved: refusal() packs a status and the raw answer text into an exception pointer, and the
// other failures are built in place. The four tests cover four audiences, whose functions differ
// mainly in the sentence they fall back to when the failure holds nothing fit to show.
std::exception_ptr refusal(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

// The first two rows fix the order of choice. A non-empty reason wins over the message "m", and an
// empty reason gives way to "Registered in Wales". They also show that the error object is found
// both inside "detail" and at the top level.
TEST(RegisterFailureText, NotificationRegisterWordsEachKindOfFailure)
{
    const QString generic = u"Something went wrong. Please try again."_s;
    // Gives 100 opening and 100 closing brackets, so the text is balanced JSON. It must not be
    // taken for a plain-text answer like "upstream unavailable", which is shown as it stands.
    const QString deep = QString(u"["_s).repeated(100) + QString(u"]"_s).repeated(100);
    const QList<std::pair<std::exception_ptr, QString>> cases{
        {refusal(409, uR"({"detail":{"error":"REGULATOR_SCOPE","reason":"Not a CQC service","message":"m"}})"_s),
         u"Not a CQC service"_s},
        {refusal(409, uR"({"error":"REGULATOR_SCOPE","reason":"","message":"Registered in Wales"})"_s),
         u"Registered in Wales"_s},
        {refusal(409, uR"({"detail":"This notification was filed and can no longer change."})"_s),
         u"This notification was filed and can no longer change."_s},
        {refusal(500, u"upstream unavailable"_s), u"upstream unavailable"_s},
        {refusal(500, QString()), generic},
        // A detail too deep to read is data, not words: the plain sentence.
        {refusal(400, deep), generic},
        {std::make_exception_ptr(RotaApiTimeoutException()),
         u"The request timed out. Please check your connection and try again."_s},
        {std::make_exception_ptr(std::runtime_error("socket closed")), generic},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(rotaapi::notificationFailureText(failure), text);
}

TEST(RegisterFailureText, RegistersShowTheServersWordsNeverAFailuresDeveloperText)
{
    EXPECT_EQ(rotaapi::registerFailureText(refusal(422, u"Unknown staff member"_s)), u"Unknown staff member"_s);
    // The detail holds only a code, with neither reason nor message, so the code "X" must not
    // reach the screen.
    EXPECT_EQ(rotaapi::registerFailureText(refusal(409, uR"({"detail":{"error":"X"}})"_s)),
              u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rotaapi::registerFailureText(std::make_exception_ptr(std::runtime_error("offline"))),
              u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rotaapi::refusalDetail(refusal(409, uR"({"detail":"Filed already."})"_s)), u"Filed already."_s);
    // A timeout is no refusal by the server, so there is no detail at all, and the empty optional
    // leaves the wording to the caller.
    EXPECT_EQ(rotaapi::refusalDetail(std::make_exception_ptr(RotaApiTimeoutException())), std::nullopt);
}

TEST(RegisterFailureText, WorkerCheckRegistersQuoteTheServerElseSaySomethingWentWrong)
{
    EXPECT_EQ(rotaapi::workerCheckFailureText(refusal(422, u"Unknown staff member"_s)), u"Unknown staff member"_s);
    // An int is not a std::exception, so a handler for that type alone would miss it. The last
    // pointer is null, which std::rethrow_exception does not accept, so it has to be caught before
    // any rethrow.
    for (const std::exception_ptr &failure :
         {std::make_exception_ptr(std::runtime_error("offline")), std::make_exception_ptr(42), std::exception_ptr()})
        EXPECT_EQ(rotaapi::workerCheckFailureText(failure), u"Something went wrong."_s);
}

TEST(RegisterFailureText, NoteSavesAndSummariesNeverQuoteACause)
{
    const auto unknown = std::make_exception_ptr(RotaApiUnknownException(nullptr, u"bad bytes"_s));
    EXPECT_EQ(rotaapi::handoverNoteSaveFailureText(unknown, true), u"Failed to save note. Please try again."_s);
    EXPECT_EQ(rotaapi::handoverNoteSaveFailureText(std::make_exception_ptr(RotaApiNetworkUnavailableException()), true),
              u"Failed to save note: No internet connection. Please try again."_s);
    EXPECT_EQ(rotaapi::handoverNoteSaveFailureText(refusal(400, u"Text is required"_s), false), u"Text is required"_s);
    // Here a bare code does give words: this one has its own fixed sentence, although the answer
    // carries no message.
    EXPECT_EQ(rotaapi::handoverNoteSaveFailureText(
                  refusal(422, uR"({"detail":{"error":"INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"}})"_s), true),
              u"This incident type isn't available for your organisation's sector."_s);
    EXPECT_EQ(rotaapi::summaryErrorMessage(unknown), u"Could not generate a summary. Please try again."_s);
    EXPECT_EQ(rotaapi::summaryErrorMessage(std::make_exception_ptr(42)),
              u"Could not generate a summary. Please try again."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
