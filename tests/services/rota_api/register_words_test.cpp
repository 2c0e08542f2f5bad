// What the registers' users read about a failure, with the words the registers pass: a scope refusal's
// reason, a refusal's message or detail, a detail that is not JSON, and everything that carries no message
// meant for people.
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the general functions that word a failure, where the caller passes its own sentences
// instead of calling a function per register. userText() always ends in some sentence: the
// server's words if there are any, a fixed one for a timeout, else the fallback. That fallback
// comes from the FailureWords argument, or from a default when none is given. knownUserText() is
// checked with a refusal that has words of its own.
std::exception_ptr refusal(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

TEST(RegisterWords, NotificationRegisterWordsEachKindOfFailure)
{
    // Typed out in full, so that a changed default wording makes the rows expecting it fail.
    const QString generic = u"Something went wrong. Please try again."_s;
    const QString deep = QString(u"["_s).repeated(100) + QString(u"]"_s).repeated(100);
    // Each row pairs a failure with its exact sentence. An empty answer to a 500 has nothing to
    // quote and falls to the generic sentence, while the non-JSON text of the other 500 is quoted
    // whole.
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
    // Called without a FailureWords, so these rows pin the defaults.
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(rotaapi::userText(failure), text);
}

TEST(RegisterWords, RegistersShowTheServersWordsNeverAFailuresDeveloperText)
{
    // The fallback comes from genericFailureText() while the checks below spell the sentence out,
    // so they also pin what that function returns.
    const rotaapi::FailureWords registers{.fallback = rotaapi::genericFailureText()};
    EXPECT_EQ(rotaapi::userText(refusal(422, u"Unknown staff member"_s), registers), u"Unknown staff member"_s);
    EXPECT_EQ(rotaapi::userText(refusal(409, uR"({"detail":{"error":"X"}})"_s), registers),
              u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rotaapi::userText(std::make_exception_ptr(std::runtime_error("offline")), registers),
              u"Something went wrong. Please try again."_s);
    EXPECT_EQ(rotaapi::knownUserText(refusal(409, uR"({"detail":"Filed already."})"_s)), u"Filed already."_s);
}

TEST(RegisterWords, WorkerCheckRegistersQuoteTheServerElseSaySomethingWentWrong)
{
    // This fallback lacks "Please try again.", which shows that the caller's sentence replaces the
    // default instead of being added to it.
    const rotaapi::FailureWords workerChecks{.fallback = u"Something went wrong."_s};
    EXPECT_EQ(rotaapi::userText(refusal(422, u"Unknown staff member"_s), workerChecks), u"Unknown staff member"_s);
    // The fallback must hold for a standard exception, for a thrown int that no std::exception
    // handler would catch, and for a null pointer that cannot be rethrown.
    for (const std::exception_ptr &failure :
         {std::make_exception_ptr(std::runtime_error("offline")), std::make_exception_ptr(42), std::exception_ptr()})
        EXPECT_EQ(rotaapi::userText(failure, workerChecks), u"Something went wrong."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
