// The accounting connection's rules from its records alone: the providers' names, the ten waits, which
// sign-in addresses may be opened, and the connection's start as the server sent it.
#include "app/services/core/timesheets/accounting_texts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(AccountingTexts, ProviderNamesAndWaits)
{
    EXPECT_EQ(accounting_texts::providerName(u"sage"_s), u"Sage Accounting"_s);
    EXPECT_EQ(accounting_texts::providerName(u"quickbooks"_s), u"QuickBooks"_s);
    // An identifier without a display name of its own comes back unchanged; only an absent
    // provider is "Unknown".
    EXPECT_EQ(accounting_texts::providerName(u"freeagent"_s), u"freeagent"_s);
    EXPECT_EQ(accounting_texts::providerName(std::nullopt), u"Unknown"_s);
    EXPECT_EQ(accounting_texts::exportProviderName(u"sage"_s), u"Sage"_s);
    // Exports use their own names: "Sage" without "Accounting", and an empty text rather than
    // "Unknown" for no provider.
    EXPECT_EQ(accounting_texts::exportProviderName(std::nullopt), QString());
    // The count and the sum are pinned, not the single waits: ten waits adding up to 70 pass
    // however they are spread.
    qint64 total = 0;
    for (const auto wait : accounting_texts::pollWaits())
        total += wait.count();
    EXPECT_EQ(accounting_texts::pollWaits().size(), 10);
    EXPECT_EQ(total, 70);
}

TEST(AccountingTexts, OnlyTheProvidersOwnHttpsSignInIsOpened)
{
    // The refused rows cover a plain http scheme, the right host as the mere beginning of a longer
    // one, a user name and password before the host, another provider's host, a file address and
    // an unknown provider. A prefix comparison would let the longer host through, and one host
    // list shared by all providers would let the Intuit address through for Xero.
    const std::vector<std::tuple<QString, QString, bool>> cases = {
        {u"xero"_s, u"https://login.xero.com/identity/connect/authorize?client_id=1"_s, true},
        {u"xero"_s, u"http://login.xero.com/identity/connect/authorize"_s, false},
        {u"xero"_s, u"https://login.xero.com.evil.example/authorize"_s, false},
        {u"xero"_s, u"https://user:pw@login.xero.com/authorize"_s, false},
        {u"xero"_s, u"https://appcenter.intuit.com/connect/oauth2"_s, false},
        {u"quickbooks"_s, u"https://appcenter.intuit.com/connect/oauth2"_s, true},
        {u"sage"_s, u"https://www.sageone.com/oauth2/auth/central"_s, true},
        {u"sage"_s, u"file:///etc/passwd"_s, false},
        {u"other"_s, u"https://login.xero.com/"_s, false},
    };
    for (const auto &[provider, address, allowed] : cases)
        EXPECT_EQ(accounting_texts::isProviderSignInAddress(provider, QUrl(address)), allowed) << address.toStdString();
}

TEST(AccountingTexts, TheStartIsWrittenAsTheServerSentIt)
{
    // A UTC start ends in "Z". The same reading at a one-hour offset below keeps 09:30 and has no
    // suffix: it is neither converted to UTC nor marked with its offset.
    EXPECT_EQ(accounting_texts::sinceText(QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)),
              u"2024-05-01 09:30:00.000Z"_s);
    EXPECT_EQ(accounting_texts::sinceText(QDateTime(QDate(2024, 5, 1), QTime(9, 30), QTimeZone(3600))),
              u"2024-05-01 09:30:00.000"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
