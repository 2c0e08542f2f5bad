// The export state and action of each pay period on the Pay records tab, over a scripted source: nothing
// while not connected, the button while the period can go, "Exported " with the server's date, a status
// that cannot be read, the journal's answer, and a refusal (blocked, already exported) that asks again.
#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

PayRecord exportRecord(const QString &id, QDate start)
{
    PayRecord r;
    r.id = id;
    r.staffName = u"Ann Lee"_s;
    r.periodStart = start;
    r.periodEnd = start.addDays(6);
    r.currency = u"GBP"_s;
    r.standardMinutes = 450;
    r.grossPayPence = 5400;
    return r;
}

AccountingStatus exportStatus(bool connected, std::optional<bool> exported = false)
{
    AccountingStatus s;
    s.connected = connected;
    s.provider = u"sage"_s;
    s.mappingComplete = true;
    s.exported = exported;
    return s;
}

class ScriptedPayExport final : public TimesheetsSource
{
public:
    QList<PayRecord> pay;
    QHash<QDate, AccountingStatus> statusByStart;
    QHash<QDate, std::exception_ptr> statusErrors;
    std::optional<QString> journal;
    std::exception_ptr exportError;
    QStringList calls;

    QCoro::Task<OrgFeatureToggles> features() override
    {
        OrgFeatureToggles t;
        t.timesheetsEnabled = false;
        t.payRecordsEnabled = true;
        co_return t;
    }
    QCoro::Task<QList<PayRecord>> payRecords(QDate, QDate) override
    {
        calls << u"pay"_s;
        co_return QList<PayRecord>(pay);
    }
    bool payRecordsTruncated() const override { return false; }
    QCoro::Task<AccountingStatus> accountingStatus(QDate start, QDate) override
    {
        calls << u"status "_s + start.toString(Qt::ISODate);
        if (const auto e = statusErrors.value(start))
            std::rethrow_exception(e);
        co_return statusByStart.value(start, exportStatus(false));
    }
    QCoro::Task<std::optional<QString>> exportPeriod(QDate start, QDate) override
    {
        calls << u"export "_s + start.toString(Qt::ISODate);
        if (exportError)
            std::rethrow_exception(exportError);
        co_return std::optional<QString>(journal);
    }
};

class PayPeriodExportTest : public testsupport::ScreenHostFixture
{
protected:
    ScriptedPayExport source;
    const QDate feb{2024, 2, 26}, mar{2024, 3, 4};

    TimesheetsScreen *open()
    {
        auto *screen = show(new TimesheetsScreen(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), host.get(), &source));
        screen->tabs()->setCurrentIndex(1);
        EXPECT_TRUE(waitUntil([&] {
            return screen->periodStatus(feb, feb.addDays(6)).has_value() && screen->periodStatus(mar, mar.addDays(6));
        }));
        settle();
        return screen;
    }
    static QWidget *row(TimesheetsScreen *screen, const QDate &start)
    {
        return screen->periodBar()->findChild<QWidget *>(u"payPeriod-"_s + start.toString(Qt::ISODate) + u"|"_s
                                                         + start.addDays(6).toString(Qt::ISODate));
    }
};

TEST_F(PayPeriodExportTest, EachPeriodShowsItsOwnExportState)
{
    source.pay = {exportRecord(u"p2"_s, mar), exportRecord(u"p1"_s, feb)};
    AccountingStatus done = exportStatus(true, true);
    done.exportedAt = QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    source.statusByStart = {{feb, exportStatus(false)}, {mar, done}};
    auto *screen = open();
    ASSERT_TRUE(row(screen, feb) && row(screen, mar));
    EXPECT_EQ(row(screen, feb)->findChild<QPushButton *>(), nullptr); // not connected: nothing at all
    EXPECT_EQ(row(screen, feb)->findChild<QLabel *>(u"payPeriodExported"_s), nullptr);
    EXPECT_EQ(row(screen, mar)->findChild<QLabel *>(u"payPeriodExported"_s)->text(), u"Exported 5 Mar"_s);

    // Connected but not fully mapped: the button stands, disabled; a period that cannot be read shows nothing.
    source.pay = {exportRecord(u"p1"_s, feb), exportRecord(u"p3"_s, mar.addDays(7))};
    AccountingStatus unmapped = exportStatus(true);
    unmapped.mappingComplete = false;
    source.statusByStart = {{feb, unmapped}};
    source.statusErrors = {{mar.addDays(7), std::make_exception_ptr(std::runtime_error("offline"))}};
    auto *other = show(new TimesheetsScreen(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), host.get(), &source));
    ASSERT_TRUE(waitUntil([&] {
        return other->periodStatus(feb, feb.addDays(6)).has_value()
               && other->periodStatus(mar.addDays(7), mar.addDays(13)).has_value();
    }));
    settle();
    auto *button = row(other, feb)->findChild<QPushButton *>(u"payPeriodExport"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), u"Export to Sage"_s);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(row(other, mar.addDays(7))->findChild<QPushButton *>(), nullptr);
}

TEST_F(PayPeriodExportTest, AnExportSaysWhatCameBackAndAsksForTheStateAgain)
{
    source.pay = {exportRecord(u"p1"_s, feb), exportRecord(u"p2"_s, mar)};
    source.statusByStart = {{feb, exportStatus(true)}, {mar, exportStatus(true)}};
    source.journal = u"J-77"_s;
    auto *screen = open();
    auto *button = row(screen, feb)->findChild<QPushButton *>(u"payPeriodExport"_s);
    ASSERT_TRUE(button && button->isEnabled());
    source.calls.clear();
    button->click();
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Exported — journal J-77."_s);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"status 2024-02-26"_s); }));
    EXPECT_FALSE(source.calls.contains(u"status 2024-03-04"_s)); // the other period's state is kept

    struct Case
    {
        const char *what;
        std::optional<QString> journal;
        std::exception_ptr error;
        QString message;
        bool asksAgain;
    };
    const std::vector<Case> cases = {
        {"an answer without a journal id", std::nullopt, nullptr, u"Exported."_s, true},
        {"already exported", std::nullopt,
         std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"error":"ALREADY_EXPORTED"}})"_s)),
         u"This pay period has already been exported."_s, true},
        {"blocked", std::nullopt,
         std::make_exception_ptr(RotaApiException(
             409,
             uR"({"detail":{"error":"EXPORT_BLOCKED","blockers":[{"reason":"no_pay_rate","staff_name":"Ann Lee"}]}})"_s)),
         u"This period can't be exported yet — Ann Lee (has no pay rate set)."_s, true},
        {"a network failure", std::nullopt, std::make_exception_ptr(std::runtime_error("timeout")),
         u"Could not export this period. Please try again."_s, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(waitUntil([&] { return screen->periodStatus(feb, feb.addDays(6)).has_value(); })) << c.what;
        settle();
        clearBar();
        source.journal = c.journal;
        source.exportError = c.error;
        source.calls.clear();
        row(screen, feb)->findChild<QPushButton *>(u"payPeriodExport"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); })) << c.what;
        EXPECT_EQ(bar(), c.message) << c.what;
        ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"pay"_s); })) << c.what; // the lists reload
        settle();
        EXPECT_EQ(source.calls.contains(u"status 2024-02-26"_s), c.asksAgain) << c.what;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
