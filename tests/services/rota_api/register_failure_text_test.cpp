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

std::exception_ptr refusal(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

TEST(RegisterFailureText, NotificationRegisterWordsEachKindOfFailure)
{
    const QString generic = u"Something went wrong. Please try again."_s;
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
        {refusal(400, deep), deep},
        {std::make_exception_ptr(RotaApiTimeoutException()), generic},
        {std::make_exception_ptr(std::runtime_error("socket closed")), generic},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(rotaapi::notificationFailureText(failure), text);
}

TEST(RegisterFailureText, RegistersShowTheServersDetailElseTheFailuresText)
{
    EXPECT_EQ(rotaapi::registerFailureText(refusal(422, u"Unknown staff member"_s)), u"Unknown staff member"_s);
    EXPECT_EQ(rotaapi::registerFailureText(std::make_exception_ptr(std::runtime_error("offline"))), u"offline"_s);
}

TEST(RegisterFailureText, WorkerCheckRegistersQuoteTheFailureElseSaySomethingWentWrong)
{
    EXPECT_EQ(rotaapi::workerCheckFailureText(refusal(422, u"Unknown staff member"_s)), u"Unknown staff member"_s);
    EXPECT_EQ(rotaapi::workerCheckFailureText(std::make_exception_ptr(std::runtime_error("offline"))), u"offline"_s);
    EXPECT_EQ(rotaapi::workerCheckFailureText(std::make_exception_ptr(42)), u"Something went wrong."_s);
    EXPECT_EQ(rotaapi::workerCheckFailureText(nullptr), u"Something went wrong."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
