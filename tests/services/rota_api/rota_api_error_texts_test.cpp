/*
 * Checks how a refusal from the rota API, or a failure to reach it, turns into words for a user or
 * a developer. Refusals are built from a status and a raw detail text; the functions under test
 * read that text as JSON, take the part they know and otherwise give no value or fall back to
 * other words. The validation and export texts run as tables of one shared case type, the rest as
 * plain tests. No request is sent, and the tests share no changing state, so they can run in any
 * order.
 */
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace rotaapierrortest {

// The detail is passed on as raw text, so the parsing is left to the code under test.
RotaApiException refusal(int status, const char *detail)
{
    return RotaApiException(status, QString::fromUtf8(detail));
}

// One row for both tables. A null expectation means that the function must return no value, which
// is not the same as returning an empty text.
struct TextCase
{
    const char *name;
    int status;
    const char *detail;
    const char *expected; ///< nullptr: none
};

// The test framework finds this by the argument's namespace, so it has to stay beside TextCase;
// otherwise failures would print the row's raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// The row's name becomes part of the test's name, so it must be unique within its table and use
// only letters, digits and underscores.
struct TextCaseName
{
    std::string operator()(const ::testing::TestParamInfo<TextCase> &p) const { return p.param.name; }
};

} // namespace rotaapierrortest

using rotaapierrortest::refusal;
using rotaapierrortest::TextCase;

// The message inside "detail" or at the top level is shown when there is one. An empty message, a
// list or plain text leaves the raw detail as it came, so the user always has something to read.
TEST(RotaApiErrorTexts, DisplayDetailPrefersAStructuredMessage)
{
    EXPECT_EQ(refusal(400, "plain words").displayDetail(), u"plain words"_s);
    EXPECT_EQ(refusal(409, R"({"detail":{"error":"X","message":"Use the other unit"}})").displayDetail(),
              u"Use the other unit"_s);
    EXPECT_EQ(refusal(409, R"({"error":"X","message":"Top level"})").displayDetail(), u"Top level"_s);
    EXPECT_EQ(refusal(409, R"({"detail":{"message":""}})").displayDetail(), uR"({"detail":{"message":""}})"_s);
    EXPECT_EQ(refusal(422, R"({"detail":[1]})").displayDetail(), uR"({"detail":[1]})"_s);
    EXPECT_EQ(refusal(500, "[1,2]").displayDetail(), u"[1,2]"_s);
}

TEST(RotaApiErrorTexts, RefusalMessageReadsTheStructuredMessageOnly)
{
    struct Case
    {
        const char *detail;
        const char *expected; ///< nullptr: none
    };
    // Once "detail" is an object, it alone is searched: the row with "outer" gives none although a
    // message stands beside it. Where displayDetail would return the raw text, this function
    // returns no value, so the caller can choose its own words.
    const Case cases[] = {
        {R"({"detail":{"error":"X","message":"Use the other unit"}})", "Use the other unit"},
        {R"({"error":"X","message":"Top level"})", "Top level"},
        // A string "detail" is not a structure: the top-level message still counts.
        {R"({"detail":"words","message":"Top level"})", "Top level"},
        {R"({"detail":"words"})", nullptr},
        {R"({"detail":{"message":""}})", nullptr},
        {R"({"detail":{"message":7}})", nullptr},
        {R"({"detail":{"other":"x"},"message":"outer"})", nullptr},
        {"[1,2]", nullptr},
        {"plain words", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        const std::optional<QString> message = rotaapi::refusalMessage(QString::fromUtf8(c.detail));
        if (c.expected)
            EXPECT_EQ(message, QString::fromUtf8(c.expected));
        else
            EXPECT_FALSE(message.has_value());
    }
}

// Adds nothing to the base; the separate class gives this table its own suite, so its rows don't
// run through the export test.
class RotaApiValidationText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(RotaApiValidationText, LinesFromTheFieldList)
{
    const TextCase &c = GetParam();
    const auto text = rotaapi::validationErrorMessage(refusal(c.status, c.detail));
    if (c.expected)
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
    else
        EXPECT_EQ(text, std::nullopt);
}

// In the first row the known field gets its label, a location of just "body" gives the message
// without one, and "__" is kept as it is. The parts are joined by "; ". Entries without a message
// are skipped, and if none is left there is no text at all.
const TextCase validationCases[] = {
    {"labelled_fields", 422,
     R"({"detail":[{"loc":["body","final_hourly_rate"],"msg":"too high"},{"loc":["body"],"msg":"bad body"},{"loc":["q","__"],"msg":"odd"}]})",
     "Hourly rate: too high; bad body; __: odd"},
    {"items_without_msg_skipped", 422, R"({"detail":[{"loc":["body","x"]},{"msg":""},{"msg":"only this"}]})",
     "only this"},
    {"no_usable_item", 422, R"({"detail":[{"loc":["body"]},"text"]})", nullptr},
    {"other_status", 400, R"({"detail":[{"msg":"x"}]})", nullptr},
    {"not_json", 422, "nope", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, RotaApiValidationText, ::testing::ValuesIn(validationCases),
                         rotaapierrortest::TextCaseName());

class RotaApiExportText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(RotaApiExportText, RefusedExportsAreWorded)
{
    const TextCase &c = GetParam();
    const auto text = rotaapi::accountingExportErrorMessage(refusal(c.status, c.detail));
    if (c.expected)
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
    else
        EXPECT_EQ(text, std::nullopt);
}

const TextCase exportCases[] = {
    {"already_exported", 409, R"({"detail":{"error":"ALREADY_EXPORTED"}})",
     "This pay period has already been exported."},
    {"blockers_once_each", 409,
     R"({"detail":{"error":"EXPORT_BLOCKED","blockers":[{"staff_name":"Amy","reason":"no_pay_rate"},{"staff_name":"Amy","reason":"no_pay_rate"},)"
     R"({"reason":"overlapping_period","period_start":"2025-01-01","period_end":"2025-01-31"},{"reason":"unsupported_currency_for_provider"},"x",{"reason":"??"}]}})",
     "This period can't be exported yet — Amy (has no pay rate set), has a pay period running 2025-01-01 to "
     "2025-01-31, "
     "which overlaps this range without matching it — export that period instead, is paid in another currency, which "
     "this provider cannot record, needs attention."},
    {"no_object_blockers", 409, R"({"error":"EXPORT_BLOCKED","blockers":["a"]})",
     "This period can't be exported yet — some staff need attention first."},
    {"missing_blockers", 409, R"({"error":"EXPORT_BLOCKED"})",
     "This period can't be exported yet — some staff need attention first."},
    {"other_code", 409, R"({"error":"SOMETHING"})", nullptr},
    {"other_status", 400, R"({"error":"ALREADY_EXPORTED"})", nullptr},
    {"not_json", 409, "conflict", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, RotaApiExportText, ::testing::ValuesIn(exportCases), rotaapierrortest::TextCaseName());

TEST(RotaApiErrorTexts, HolidayUnitAcknowledgementAndSectorRefusals)
{
    // Bad counts don't spoil the answer: "many" reads as 0 and 3.7 as 3. No message is sent, so
    // the fixed sentence is used.
    const auto ack = rotaapi::holidayUnitChangeNeedsAcknowledgement(refusal(
        409, R"({"detail":{"error":"HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT","to_unit":"hours","from_unit":"days",)"
             R"("affected_staff":"many","affected_requests":3.7}})"));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->toUnit, u"hours"_s);
    EXPECT_EQ(ack->affectedStaff, 0);
    EXPECT_EQ(ack->affectedRequests, 3);
    EXPECT_EQ(ack->message, u"Switching holiday units does not convert existing balances."_s);
    // Counts beyond any whole number read as none instead of overflowing.
    const auto huge = rotaapi::holidayUnitChangeNeedsAcknowledgement(refusal(
        409, R"({"detail":{"error":"HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT","to_unit":"hours","from_unit":"days",)"
             R"("affected_staff":1e300,"affected_requests":-1e19}})"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->affectedStaff, 0);
    EXPECT_EQ(huge->affectedRequests, 0);
    // The code alone isn't enough: with status 422 it is no request for acknowledgement. An
    // exception of another type, as below, gives no value instead of throwing.
    EXPECT_FALSE(rotaapi::holidayUnitChangeNeedsAcknowledgement(
        refusal(422, R"({"error":"HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT"})")));
    EXPECT_FALSE(rotaapi::holidayUnitChangeNeedsAcknowledgement(std::runtime_error("x")));

    const auto incident = refusal(422, R"({"detail":{"error":"INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"}})");
    EXPECT_EQ(rotaapi::incidentTypeNotAllowedForSectorMessage(incident),
              u"This incident type isn't available for your organisation's sector."_s);
    // The same refusal put to the other function gives no value: each one answers to its own code,
    // so a caller can try them in turn.
    EXPECT_EQ(rotaapi::noteTypeNotAllowedForSectorMessage(incident), std::nullopt);
    EXPECT_EQ(
        rotaapi::noteTypeNotAllowedForSectorMessage(refusal(422, R"({"error":"NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"})")),
        u"This note type isn't available for your organisation's sector."_s);
    // The status matches here, so it is the unreadable text that leads to no value.
    EXPECT_EQ(rotaapi::structuredErrorDetail(refusal(409, "not json"), 409), std::nullopt);
}

// A generated report's words: the time-out and no network in its own sentences, a refusal in its own words.
TEST(RotaApiErrorTexts, GenerationFailureWordsByKind)
{
    // A template on the failure's type, because make_exception_ptr copies the static type: a base
    // class parameter would cut the exception down and lose the kind that picks the words.
    const auto said = [](const auto &failure, const QString &what = u"narrative"_s) {
        return rotaapi::userText(std::make_exception_ptr(failure), rotaapi::generationFailureWords(what));
    };
    EXPECT_EQ(said(RotaApiTimeoutException()),
              u"Generating the narrative took too long. Try a shorter period, or try again in a moment."_s);
    EXPECT_EQ(said(RotaApiSslException()), u"A secure connection could not be established. Please try again."_s);
    EXPECT_EQ(said(RotaApiNetworkUnavailableException()), u"No internet connection. Reconnect and try again."_s);
    // A refusal is quoted from its structured message, from a "detail" that is text, or from plain
    // text. The list further down is data, so the general sentence replaces it.
    EXPECT_EQ(said(refusal(502, R"({"detail":{"message":"Model busy"}})")), u"Model busy"_s);
    EXPECT_EQ(said(refusal(502, R"({"detail":"Down"})")), u"Down"_s);
    EXPECT_EQ(said(refusal(502, "raw")), u"raw"_s);
    // Data and developer texts are never quoted.
    EXPECT_EQ(said(refusal(502, R"({"detail":[1]})")), u"Could not generate a narrative. Please try again."_s);
    EXPECT_EQ(said(RotaApiUnknownException(nullptr, u"bad bytes"_s), u"summary"_s),
              u"Could not generate a summary. Please try again."_s);
    EXPECT_EQ(said(std::runtime_error("boom")), u"Could not generate a narrative. Please try again."_s);
    // Without the words the fixed sentences stand.
    EXPECT_EQ(rotaapi::userText(std::make_exception_ptr(RotaApiTimeoutException())),
              u"The request timed out. Please check your connection and try again."_s);
    EXPECT_EQ(rotaapi::userText(std::make_exception_ptr(RotaApiNetworkUnavailableException())),
              u"No internet connection. Please try again."_s);
}

// These texts carry the class name and, for a refusal, the status in brackets. They are apart from
// the user texts above, so rewording one must not change the other.
TEST(RotaApiErrorTexts, DeveloperTextsOfTheFamily)
{
    EXPECT_EQ(refusal(404, "Not found").toString(), u"RotaApiException(404): Not found"_s);
    EXPECT_EQ(RotaApiTimeoutException().toString(), u"RotaApiTimeoutException: request timed out"_s);
    EXPECT_EQ(RotaApiNetworkUnavailableException().toString(),
              u"RotaApiNetworkUnavailableException: no internet connection"_s);
    EXPECT_EQ(RotaApiSslException().toString(), u"RotaApiSslException: secure connection could not be established"_s);
    EXPECT_EQ(RotaApiUnknownException(nullptr, u"x"_s).toString(), u"RotaApiUnknownException: x"_s);
}
