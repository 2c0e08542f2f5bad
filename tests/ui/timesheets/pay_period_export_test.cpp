// The export state and action of each pay period on the Pay records tab, over a scripted source: nothing
// while not connected, the button while the period can go, "Exported " with the server's date, a status
// that cannot be read, the journal's answer, and a refusal (blocked, already exported) that asks again.
#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QListView>
#include <QTabBar>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// Checks how each pay period's header row on the timesheets screen shows and runs its export to
// accounting. The scripted source groups its answers by the period's first day, and the tests read
// the header rows out of the list model and click by emitting the row delegate's signal. A
// period's status is asked for when its header comes into view, so a test must wait for that
// answer before judging the row or exporting. After an export the lists are loaded again, and the
// recorded calls show which periods had their status fetched anew.
PayRecord exportRecord(const QString &id, QDate start)
{
    PayRecord r;
    r.id = id;
    r.staffName = u"Ann Lee"_s;
    r.periodStart = start;
    // Six days on, because both ends count: a period from 26 February 2024, a leap year, ends on 3
    // March.
    r.periodEnd = start.addDays(6);
    r.currency = u"GBP"_s;
    r.standardMinutes = 450;
    r.grossPayPence = 5400;
    return r;
}

// Without a second argument the period is known not to be exported, which is different from an
// empty optional. Connected and fully mapped, it can be exported.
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
    // Status and errors are looked up by the first day alone; the period's last day is ignored.
    QHash<QDate, AccountingStatus> statusByStart;
    QHash<QDate, std::exception_ptr> statusErrors;
    std::optional<QString> journal;
    std::exception_ptr exportError;
    QStringList calls;

    QCoro::Task<OrgFeatureToggles> features() override
    {
        OrgFeatureToggles t;
        // Only the pay side is switched on, as this source scripts no timesheet answers.
        t.timesheetsEnabled = false;
        t.payRecordsEnabled = true;
        co_return t;
    }
    QCoro::Task<QList<PayRecord>> payRecords(QDate, QDate) override
    {
        calls << u"pay"_s;
        // The range asked for is ignored, so records far from the screen's date arrive too; the
        // scrolling test needs that for its periods in May.
        co_return QList<PayRecord>(pay);
    }
    bool payRecordsTruncated() const override { return false; }
    QCoro::Task<AccountingStatus> accountingStatus(QDate start, QDate) override
    {
        calls << u"status "_s + start.toString(Qt::ISODate);
        // A period without an entry yields a null pointer and falls through. A scripted error
        // outranks a scripted status for the same day.
        if (const auto e = statusErrors.value(start))
            std::rethrow_exception(e);
        // Periods with no scripted status count as not connected, so they show no button.
        co_return statusByStart.value(start, exportStatus(false));
    }
    QCoro::Task<std::optional<QString>> exportPeriod(QDate start, QDate) override
    {
        // Recorded before the error is thrown, so a refused export still counts as sent. The
        // scripted status is not changed, so the same period can be exported again and again.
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
    // Two adjoining weeks: the second starts seven days after the first.
    const QDate feb{2024, 2, 26}, mar{2024, 3, 4};

    TimesheetsScreen *open()
    {
        auto *screen = show(new TimesheetsScreen(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), host.get(), &source));
        screen->tabs()->setCurrentIndex(1);
        EXPECT_TRUE(waitUntil([&] {
            // Ends only when both periods have been answered, so a test using open() must script
            // records for both, few enough that both headers are in view. The others build their
            // own screen.
            return screen->periodStatus(feb, feb.addDays(6)).has_value() && screen->periodStatus(mar, mar.addDays(6));
        }));
        settle();
        return screen;
    }
    // A period's header row as the list shows it: its state or action text, its button and whether it reacts.
    struct Header
    {
        // Stays -1 when no header has the wanted id, so a missing period is told apart from one
        // with no text.
        int row = -1;
        QString title;
        QString trailing;
        QStringList buttons;
        QStringList tips;
        bool disabled = false;
    };
    static Header header(TimesheetsScreen *screen, const QDate &start)
    {
        QAbstractItemModel *model = screen->payPane()->list()->model();
        // Rebuilds the header's id, for example "period:2024-02-26|2024-03-03". It assumes
        // seven-day periods, as exportRecord makes them.
        const QString id = u"period:"_s + start.toString(Qt::ISODate) + u"|"_s + start.addDays(6).toString(Qt::ISODate);
        // Searches the model and not the visible rows, so it also finds a header that is scrolled
        // out of sight.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(RecordTableRoles::idRole).toString() != id)
                continue;
            return {row,
                    index.data().toString(),
                    index.data(TileRoles::trailing).toString(),
                    index.data(TileRoles::buttons).toStringList(),
                    index.data(TileRoles::buttonTips).toStringList(),
                    index.data(TileRoles::disabled).toBool()};
        }
        return {};
    }
    static void clickExport(TimesheetsScreen *screen, const QDate &start)
    {
        QListView *list = screen->payPane()->list();
        auto *delegate = qobject_cast<TileRowDelegate *>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        // Goes straight to the signal, past the mouse and the row's disabled look, so the screen's
        // own handling is what gets tested. Button 0 is the only one a header has here.
        Q_EMIT delegate->buttonClicked(list->model()->index(header(screen, start).row, 0), 0);
    }
};

TEST_F(PayPeriodExportTest, EachPeriodShowsItsOwnExportState)
{
    source.pay = {exportRecord(u"p2"_s, mar), exportRecord(u"p1"_s, feb)};
    AccountingStatus done = exportStatus(true, true);
    // Half an hour before midnight in UTC: one zone further east it is already 6 March, so
    // "Exported 5 Mar" shows that the server's date is kept.
    done.exportedAt = QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    source.statusByStart = {{feb, exportStatus(false)}, {mar, done}};
    auto *screen = open();
    // Each period heads its own records, the earlier period first whatever order the server sent.
    ASSERT_EQ(header(screen, feb).row, 0);
    // Row 0 is the February header, row 1 its one record, row 2 the March header, though March was
    // sent first.
    ASSERT_EQ(header(screen, mar).row, 2);
    EXPECT_EQ(header(screen, feb).title, u"26 Feb 2024 – 3 Mar 2024"_s);
    EXPECT_EQ(header(screen, feb).trailing, QString()); // not connected: nothing at all
    EXPECT_TRUE(header(screen, feb).buttons.isEmpty());
    EXPECT_EQ(header(screen, mar).trailing, u"Exported 5 Mar"_s);
    EXPECT_TRUE(header(screen, mar).buttons.isEmpty());

    // Connected but not fully mapped: the button stands, disabled; a period that cannot be read shows nothing.
    source.pay = {exportRecord(u"p1"_s, feb), exportRecord(u"p3"_s, mar.addDays(7))};
    AccountingStatus unmapped = exportStatus(true);
    unmapped.mappingComplete = false;
    source.statusByStart = {{feb, unmapped}};
    source.statusErrors = {{mar.addDays(7), std::make_exception_ptr(std::runtime_error("offline"))}};
    auto *other = show(new TimesheetsScreen(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), host.get(), &source));
    other->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] {
        return other->periodStatus(feb, feb.addDays(6)).has_value()
               && other->periodStatus(mar.addDays(7), mar.addDays(13)).has_value();
    }));
    settle();
    EXPECT_EQ(header(other, feb).trailing, u"Export to Sage"_s);
    EXPECT_EQ(header(other, feb).buttons, QStringList{u"cloud_upload"_s});
    EXPECT_EQ(header(other, feb).tips, QStringList{u"Export to Sage"_s});
    // The text, the icon and the tip are the same as for a period that can go; only this flag
    // differs.
    EXPECT_TRUE(header(other, feb).disabled);
    source.calls.clear();
    clickExport(other, feb); // a click that gets through anyway sends nothing
    settle();
    EXPECT_FALSE(source.calls.contains(u"export 2024-02-26"_s));
    EXPECT_TRUE(header(other, mar.addDays(7)).buttons.isEmpty());
    EXPECT_EQ(header(other, mar.addDays(7)).trailing, QString());
}

TEST_F(PayPeriodExportTest, APeriodIsAskedAboutOnlyOnceItsHeaderComesIntoView)
{
    // Twelve weekly periods of thirty records each: only the first fits the window at first.
    for (int week = 0; week < 12; ++week)
        for (int i = 0; i < 30; ++i)
            source.pay << exportRecord(u"p"_s + QString::number(week * 100 + i), feb.addDays(7 * week));
    auto *screen = show(new TimesheetsScreen(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), host.get(), &source));
    screen->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"status 2024-02-26"_s); }));
    settle();
    // 77 days is eleven weeks, so this is the twelfth period, starting on 13 May.
    const QString last = u"status "_s + feb.addDays(77).toString(Qt::ISODate);
    // Checked after the first status call and a settle, so early requests for headers out of view
    // have had time to show up.
    EXPECT_FALSE(source.calls.contains(last));
    QListView *list = screen->payPane()->list();
    // Each period takes 31 rows, a header and thirty records, so the last header is at row 341.
    list->scrollTo(list->model()->index(header(screen, feb.addDays(77)).row, 0));
    EXPECT_TRUE(waitUntil([&] { return source.calls.contains(last); }));
    // Scrolling away and loading other periods must not ask again about one that is already known.
    EXPECT_EQ(source.calls.count(u"status 2024-02-26"_s), 1);
}

TEST_F(PayPeriodExportTest, AnExportSaysWhatCameBackAndAsksForTheStateAgain)
{
    source.pay = {exportRecord(u"p1"_s, feb), exportRecord(u"p2"_s, mar)};
    source.statusByStart = {{feb, exportStatus(true)}, {mar, exportStatus(true)}};
    source.journal = u"J-77"_s;
    auto *screen = open();
    ASSERT_EQ(header(screen, feb).buttons, QStringList{u"cloud_upload"_s});
    ASSERT_FALSE(header(screen, feb).disabled);
    // Forgets the status calls made on opening; otherwise the checks below would find them and
    // prove nothing.
    source.calls.clear();
    clickExport(screen, feb);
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
        // False where the failure says nothing about the period itself, so its known status is
        // kept.
        bool asksAgain;
    };
    // The two 409 answers differ only in their JSON body. For the blocked one the sentence is put
    // together from the blocker: the name Ann Lee and the reason no_pay_rate, written out as
    // words.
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
        // The case before may have sent for the status again. It has to be back, with the button
        // standing, before this click can count.
        ASSERT_TRUE(waitUntil([&] { return screen->periodStatus(feb, feb.addDays(6)).has_value(); })) << c.what;
        settle();
        clearBar();
        source.journal = c.journal;
        source.exportError = c.error;
        // Cleared after the settle, so late calls of the previous case are not taken for this
        // one's.
        source.calls.clear();
        clickExport(screen, feb);
        ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); })) << c.what;
        EXPECT_EQ(bar(), c.message) << c.what;
        // The reload happens in every case, the network failure included. Waiting for it first
        // gives a status request time to appear before the check that none was made.
        ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"pay"_s); })) << c.what; // the lists reload
        settle();
        EXPECT_EQ(source.calls.contains(u"status 2024-02-26"_s), c.asksAgain) << c.what;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
