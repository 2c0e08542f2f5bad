// The important dates screens over a scripted source: the client list with its counts, opening on a
// client, the embedded manager (the full dialog, "Required", a failed save keeping the dialog, delete at
// once, counts reloading after a change), and the manager page (dates by start day, the range dialog,
// nominations, delete after the question) with its printed report.
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/ui/screens/leave_availability/important_dates_screen.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace teamstest;

// Builds one test date from a few varying parts. The description is "Party " plus the id, so a row
// reading "Party d2" can be traced to the date with id "d2", and the requirement is "Nurse Only"
// for each date built here. Start and end are set to midnight, and without an `end` the model gets
// no end date, which makes it a single day.
ImportantDateModel dateOf(const QString &id, QDate day, std::optional<QDate> end = std::nullopt,
                          const QString &type = u"Birthday"_s, QStringList staff = {})
{
    return ImportantDateModel({.id = id,
                               .date = QDateTime(day, QTime(0, 0)),
                               .endDate = end ? std::optional(QDateTime(*end, QTime(0, 0))) : std::nullopt,
                               .type = type,
                               .description = u"Party "_s + id,
                               .requirement = u"Nurse Only"_s,
                               .assignedStaffIds = std::move(staff)});
}

// Plays the server for the screens: reads answer from `dates`, keyed by server site id such as
// "srv-c1", and writes are recorded for the test to inspect. Only a create also changes `dates`.
// After an update or a delete, a reload therefore still returns the list as it was, and the row
// counts the tests expect depend on that.
class FakeImportantDatesSource final : public ImportantDatesSource
{
public:
    /// Where the screen reads staff, clients and the organisation document, and the id bridge (client "c1"
    /// is site "srv-c1"). Its live client lists stay empty until the test delivers them.
    testsupport::FakeOrgDirectory::Installed directory;

    FakeImportantDatesSource()
    {
        directory->employees = {staffMember(u"e1"_s, u"Amara Okafor"_s), staffMember(u"e2"_s, u"Ben Hughes"_s)};
        directory->holdLiveLists = false; // the fixture's team source holds both lists
        directory->holdLiveClients = true;
    }
    // Counts the call before it may fail, so failed loads are in `loads` too. The rethrow happens
    // inside a coroutine, so the exception is kept in the task and reaches the screen when it
    // awaits the result, as a real failed request would. A site without an entry in `dates` yields
    // an empty list, not an error.
    QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString siteId) override
    {
        ++loads;
        if (loadError)
            std::rethrow_exception(loadError);
        co_return copyOf(dates.value(siteId));
    }
    // Fails before anything is recorded, so a refused save leaves `created` and `dates` untouched
    // and a test can wait for `created` to fill on the retry. The date comes back as it was sent,
    // without an id being assigned, which lets a test check that a new date is sent with an empty
    // id.
    QCoro::Task<ImportantDateModel> createImportantDate(QString siteId, ImportantDateModel date) override
    {
        if (saveError)
            std::rethrow_exception(saveError);
        created.append(date);
        dates[siteId].append(date);
        co_return date;
    }
    // Records the edited date without writing it into `dates`. The embedded manager test counts on
    // this: after its edit, "srv-c1" still holds the two seeded dates in their seeded order.
    QCoro::Task<ImportantDateModel> updateImportantDate(QString, ImportantDateModel date) override
    {
        if (saveError)
            std::rethrow_exception(saveError);
        updated.append(date);
        co_return copyOf(date);
    }
    // Records site and date as one text, for example "srv-c1/d1", so a single comparison proves
    // both ids. The date stays in `dates`.
    QCoro::Task<void> deleteImportantDate(QString siteId, QString dateId) override
    {
        deleted.append(siteId + u"/"_s + dateId);
        co_return;
    }
    // Returns the dates of all sites whatever range is asked for; the range is only stored, and
    // stored before a possible failure, so a test can check what was requested. Each entry carries
    // the server site id from the hash key. Hash order is not fixed, so tests should look at the
    // counts per site and not at the order of this list.
    QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate from, QDate to) override
    {
        ++countLoads;
        countRange = {from, to};
        if (countError)
            std::rethrow_exception(countError);
        QList<OrgImportantDate> out;
        for (auto it = dates.cbegin(); it != dates.cend(); ++it)
            for (const ImportantDateModel &d : it.value())
                out.append(OrgImportantDate{it.key(), d});
        co_return out;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append(PrintedReport{std::move(request), std::move(fileName)});
        co_return;
    }

    // A reference into the directory, so `directory` has to stay declared above it: members are
    // initialised in declaration order, and this one reads `directory` while being set up.
    QList<EmployeeModel> &staff = directory->employees;
    QHash<QString, QList<ImportantDateModel>> dates;
    QList<ImportantDateModel> created, updated;
    QStringList deleted;
    QList<PrintedReport> printed;
    // Null means the call succeeds. A test sets one to make the matching calls fail from then on,
    // and sets it back to nullptr to let them through again; `saveError` serves both create and
    // update.
    std::exception_ptr loadError, saveError, countError;
    int loads = 0, countLoads = 0;
    QPair<QDate, QDate> countRange;

private:
    template<typename T>
    static T copyOf(const T &value)
    {
        return value;
    }
};

class ImportantDatesTest : public TeamsScreenTest
{
protected:
    // Declared ahead of `source`, so the fixed time is in place before the source is built and
    // outlasts it. The expected default day of a new date, `fixedToday()`, relies on it.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    ImportantDatesScreen *open(std::optional<QString> clientId = std::nullopt)
    {
        return show(new ImportantDatesScreen(std::move(clientId), host.get(), &source));
    }
    // Pushes a client list to the screen, as the live feed would. Call it after `open`. A failed
    // ASSERT here leaves only this helper, so the calling test carries on and fails at its next
    // check.
    void deliver(const QList<ServiceUserModel> &list)
    {
        ASSERT_TRUE(source.directory->liveClientList);
        source.directory->liveClientList->set(list);
    }
    static QStringList subtitles(ImportantDatesScreen *screen)
    {
        QStringList out;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            out << screen->model()->index(row, 0).data(TileRoles::subtitle).toString();
        return out;
    }
    /// Picks `day` on the calendar open over `within` and confirms it.
    static bool pickOnCalendar(QWidget *within, const QDate &day)
    {
        // Set by the polling lambda once a visible calendar dialog turns up. Hidden dialogs are
        // passed over, so one that has been created but not yet shown is not clicked too early.
        QCalendarWidget *calendar = nullptr;
        if (!testsupport::waitUntil([&] {
                for (QDialog *d : within->findChildren<QDialog *>(u"importantDateCalendarDialog"_s))
                    if (d->isVisible())
                        calendar = d->findChild<QCalendarWidget *>();
                return calendar != nullptr;
            }))
            return false;
        calendar->setSelectedDate(day);
        // Watched through a QPointer because confirming destroys the dialog. Waiting for the
        // pointer to become null, and not just for the dialog to hide, means that a second pick
        // over the same widget cannot find the first calendar again. The range dialog needs this,
        // as it opens two calendars in a row.
        const QPointer<QWidget> shown = calendar->parentWidget();
        QTest::mouseClick(shown->findChild<QPushButton *>(u"importantDateCalendarOk"_s), Qt::LeftButton);
        return testsupport::waitUntil([&] { return shown.isNull(); });
    }
    // Returns nullptr if no dialog became visible in time. The lambda stores whatever `findChild`
    // finds on each poll, so `dialog` may point at a hidden one when the wait ends; only the
    // wait's result tells whether it may be used.
    static ImportantDateDialog *openDialog(QWidget *within)
    {
        ImportantDateDialog *dialog = nullptr;
        const bool shown = testsupport::waitUntil(
            [&] { return (dialog = within->findChild<ImportantDateDialog *>()) && dialog->isVisible(); });
        return shown ? dialog : nullptr;
    }

    FakeImportantDatesSource source;
    // Tests refer to these by position: index 0 is "c1", whose dates are seeded under "srv-c1",
    // and index 1 is "c2", which has none.
    const QList<ServiceUserModel> clients = {client(u"c1"_s, u"Rose House"_s), client(u"c2"_s, u"Flat 2"_s)};
};

TEST_F(ImportantDatesTest, RowsCountEachClientsDatesAndTheScreenOpensOnAClientOnce)
{
    source.dates[u"srv-c1"_s] = {dateOf(u"d1"_s, QDate(2026, 3, 1))};
    source.dates[u"srv-elsewhere"_s] = {dateOf(u"d9"_s, QDate(2026, 3, 2))};
    ImportantDatesScreen *screen = open(u"c2"_s);
    deliver(clients);
    // Checked before any wait, while the counts are still on their way: rows appear as soon as the
    // clients do, with an ellipsis in place of the number.
    EXPECT_EQ(subtitles(screen), (QStringList{u"… important dates"_s, u"… important dates"_s}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->counts().has_value(); }));
    // The single date under "srv-c1" counts for "c1", the first row, and "c2" has no entry at all,
    // which reads as 0 and not as still loading.
    EXPECT_EQ(subtitles(screen), (QStringList{u"1 important dates"_s, u"0 important dates"_s}));
    EXPECT_EQ(screen->counts()->value(u"elsewhere"_s), 1) << "counted under its site id, on no row";
    EXPECT_EQ(source.countRange, (QPair<QDate, QDate>{QDate(2000, 1, 1), QDate(2100, 12, 31)}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->selectedClient().has_value(); }));
    EXPECT_EQ(screen->selectedClient()->id(), u"c2"_s);

    // An id missing from the first list is never opened, even once its client arrives.
    ImportantDatesScreen *other = open(u"c3"_s);
    deliver(clients);
    deliver({clients[0], clients[1], client(u"c3"_s, u"Oak Lodge"_s)});
    // Nothing is expected to happen, so there is no condition to wait for. The short pause runs
    // the event loop, giving a wrongly triggered opening the chance to show before the check.
    QTest::qWait(20);
    EXPECT_FALSE(other->selectedClient().has_value());
    EXPECT_EQ(other->noSelection()->text(), u"Select a Client to manage Important Dates"_s);

    // A failed count shows 0 everywhere, with its message.
    source.countError = std::make_exception_ptr(RotaApiNetworkUnavailableException());
    ImportantDatesScreen *failing = open();
    deliver(clients);
    ASSERT_TRUE(testsupport::waitUntil([&] { return failing->counts().has_value(); }));
    // The source still holds a date for "c1", so the 0 in the first row comes from the failure and
    // not from the data.
    EXPECT_EQ(subtitles(failing), (QStringList{u"0 important dates"_s, u"0 important dates"_s}));
    EXPECT_EQ(bar(), u"Failed to load important-date counts: No internet connection. Please try again."_s);
}

TEST_F(ImportantDatesTest, TheEmbeddedManagerEditsEveryFieldAndAChangeRecountsTheClients)
{
    source.dates[u"srv-c1"_s] = {dateOf(u"d2"_s, QDate(2026, 4, 9), QDate(2026, 4, 11), u"Manual"_s, {u"e1"_s}),
                                 dateOf(u"d1"_s, QDate(2026, 3, 1))};
    ImportantDatesScreen *screen = open();
    deliver(clients);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->counts().has_value(); }));
    screen->openClient(clients[0]);
    ImportantDatesManager *manager = screen->manager();
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager->model()->rowCount() == 2; }));
    // In the server's order.
    EXPECT_EQ(manager->model()->index(0, 0).data().toString(), u"Manual - 09 Apr to 11 Apr 2026"_s);
    EXPECT_EQ(manager->model()->index(0, 0).data(TileRoles::subtitle).toString(),
              u"Requires: Nurse Only\nParty d2\nAssigned: 1 Staff"_s);
    EXPECT_EQ(manager->model()->index(1, 0).data().toString(), u"Birthday - 01 Mar 2026"_s);
    EXPECT_EQ(manager->findChild<QLabel *>(u"embeddedImportantDatesBarTitle"_s)->text(),
              u"Important Dates for Rose House"_s);

    // Editing a "Manual" date keeps its type; a date past the range's end makes it a single day.
    ImportantDateDialog *edit = manager->addOrEditDate(source.dates[u"srv-c1"_s][0]);
    ASSERT_TRUE(openDialog(manager));
    EXPECT_EQ(edit->windowTitle(), u"Edit Date"_s);
    EXPECT_EQ(edit->picker()->selectedIds(), QStringList{u"e1"_s});
    // The range runs from 9 to 11 April. The 10th still lies inside it, so the end stays; the
    // 12th, set next, is past the 11th, so the end is dropped and the button shows one day.
    edit->setDate(QDate(2026, 4, 10));
    EXPECT_TRUE(edit->endDate().has_value());
    edit->setDate(QDate(2026, 4, 12));
    EXPECT_FALSE(edit->endDate().has_value());
    EXPECT_EQ(edit->dateButton()->text(), u"12 Apr 2026"_s);
    // The date row opens a calendar; its day replaces the date.
    QTest::mouseClick(edit->dateButton(), Qt::LeftButton);
    ASSERT_TRUE(pickOnCalendar(edit, QDate(2026, 4, 20)));
    EXPECT_EQ(edit->date(), QDate(2026, 4, 20));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.updated.isEmpty(); }));
    EXPECT_EQ(source.updated[0].type(), u"Manual"_s);
    EXPECT_EQ(source.updated[0].id(), u"d2"_s);
    EXPECT_FALSE(source.updated[0].endDate().has_value());
    // Has to be checked before the next wait, since that wait runs the event loop and lets the
    // recount finish. An empty optional means "not known yet", which is what brings the ellipsis
    // back to the rows.
    EXPECT_FALSE(screen->counts().has_value()) << "a change clears the counts";
    EXPECT_EQ(subtitles(screen)[0], u"… important dates"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->counts().has_value(); }));

    // A new date: blank description refused; a failing save keeps the dialog and what was typed.
    manager = screen->manager();
    // Asked of the manager fetched again from the screen after the save, so the test does not lean
    // on the earlier pointer staying valid across the change.
    ImportantDateDialog *add = manager->addOrEditDate(std::nullopt);
    ASSERT_TRUE(openDialog(manager));
    EXPECT_EQ(add->windowTitle(), u"Add Important Date"_s);
    EXPECT_EQ(add->type(), u"Appointment"_s);
    EXPECT_EQ(add->date(), testsupport::fixedToday());
    add->descriptionField()->edit()->setText(u"   "_s);
    QTest::mouseClick(add->saveButton(), Qt::LeftButton);
    EXPECT_EQ(add->descriptionField()->errorText(), u"Required"_s);
    add->descriptionField()->edit()->clear();
    QTest::keyClicks(add->descriptionField()->edit(), u" GP review "_s);
    add->typeField()->setCurrentIndex(3);
    // QComboBox emits `activated` only when a user picks an entry, not on `setCurrentIndex`, so
    // the signal is sent by hand to make the dialog take the choice. Index 3 is the entry that is
    // later saved as "Birthday".
    Q_EMIT add->typeField()->activated(3);
    // A plain exception and not one of the service's own types, so the dialog falls back to its
    // general message; "server down" does not appear in it.
    source.saveError = std::make_exception_ptr(std::runtime_error("server down"));
    QTest::mouseClick(add->saveButton(), Qt::LeftButton);
    const auto dialogBar = [&] {
        const SnackBar *b = SnackBar::current(add);
        return b ? b->text() : QString();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialogBar().isEmpty(); }));
    EXPECT_EQ(dialogBar(), u"Failed to save important date. Please try again."_s);
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(add->isSaving());
    // The field keeps the surrounding spaces after the failed save. They are removed only in the
    // value that is sent: the retry records "GP review".
    EXPECT_EQ(add->descriptionField()->edit()->text(), u" GP review "_s);
    source.saveError = nullptr;
    QTest::mouseClick(add->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.created.isEmpty(); }));
    EXPECT_EQ(source.created[0].description(), u"GP review"_s);
    EXPECT_EQ(source.created[0].type(), u"Birthday"_s);
    EXPECT_TRUE(source.created[0].id().isEmpty());

    // Delete goes at once, without a question.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->manager()->model()->rowCount() == 3; }));
    // Three rows are the two seeded dates plus the created one, as the update was not written
    // back. Index 1 is therefore still "d1", the second seeded date.
    screen->manager()->deleteDate(screen->manager()->dates()[1]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.deleted.isEmpty(); }));
    EXPECT_EQ(source.deleted, QStringList{u"srv-c1/d1"_s});
}

TEST_F(ImportantDatesTest, TheEmbeddedManagerShowsItsEmptyAndFailedStates)
{
    ImportantDatesScreen *screen = open();
    deliver(clients);
    // "c2" has no dates, so its load succeeds with an empty list: the load state is `content`, and
    // the empty message is a page within the content, apart from the failed state.
    screen->openClient(clients[1]);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return screen->manager()->screenLoad()->state() == ScreenLoad::State::content; }));
    EXPECT_EQ(screen->manager()->pages()->currentWidget()->objectName(), u"embeddedImportantDatesEmpty"_s);
    // Set between the two openings, so the first client loads and only the second one fails. The
    // message has to name the client that was opened last.
    source.loadError = std::make_exception_ptr(RotaApiTimeoutException());
    screen->openClient(clients[0]);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return screen->manager()->screenLoad()->state() == ScreenLoad::State::failed; }));
    bool named = false;
    for (const QLabel *label : screen->manager()->screenLoad()->errorPage()->findChildren<QLabel *>())
        named =
            named
            || label->text().contains(
                u"Could not load important dates for Rose House: The request timed out. Please check your connection and try again."_s);
    EXPECT_TRUE(named);
}

TEST_F(ImportantDatesTest, OnANarrowWindowTheManagerPageListsByStartDayAndAddsRangesAsManual)
{
    host->resize(560, 800);
    // Seeded with the later date first, so that the sorted rows and the stored list differ and the
    // test can tell them apart.
    source.dates[u"srv-c1"_s] = {
        dateOf(u"late"_s, QDate(2026, 4, 28), QDate(2026, 5, 2), u"Family Visit"_s, {u"e1"_s, u"e2"_s}),
        dateOf(u"early"_s, QDate(2026, 3, 4))};
    ImportantDatesScreen *screen = open(u"c1"_s);
    deliver(clients);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->managerPage() != nullptr; }));
    ImportantDatesManagerScreen *page = screen->managerPage();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->model()->rowCount() == 2; }));
    EXPECT_EQ(page->model()->at(0).id(), u"early"_s);
    EXPECT_EQ(page->dates()[0].id(), u"late"_s) << "the stored list keeps the server's order";
    const QModelIndex late = page->model()->index(1, 0);
    // The tile shows the start day, 28, as its large text, and both months because the range
    // crosses from April into May.
    EXPECT_EQ(late.data(TileRoles::avatar).toString(), u"28"_s);
    EXPECT_EQ(late.data(TileRoles::accent).toString(), u"Apr-May"_s);
    EXPECT_EQ(late.data(TileRoles::subtitle).toString(),
              u"Family Visit\nRange: 28 Apr - 02 May 2026\nParty late\nAssigned: 2 staff member(s)"_s);
    EXPECT_EQ(page->model()->index(0, 0).data(TileRoles::subtitle).toString(),
              u"Birthday\nParty early\nNo staff manually assigned"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"importantDatesManagerBarTitle"_s)->text(), u"Rose House - Important Dates"_s);

    // The range dialog: no date refused; the same day twice is one day; the text is both fields.
    page->addImportantDate();
    ImportantDateRangeDialog *dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (dialog = page->findChild<ImportantDateRangeDialog *>()) && dialog->isVisible(); }));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->rangeFormField()->errorText(), u"Please select a date"_s);
    const QDate day = testsupport::fixedToday().addDays(3);
    // Tapping the field picks the first day, then the last.
    QTest::mouseClick(dialog->rangeField(), Qt::LeftButton);
    // The end of the first pick opens the second calendar without another click on the field, so
    // the two calls have to follow each other in this order.
    ASSERT_TRUE(pickOnCalendar(dialog, day));
    ASSERT_TRUE(pickOnCalendar(dialog, day.addDays(2)));
    EXPECT_EQ(dialog->rangeField()->text(), importantdates::dateRangeLabel(day, day.addDays(2)));
    // Replaces the picked three-day range. With equal first and last day the label is a single
    // date, and the created date below has no end.
    dialog->setRange(day, day);
    EXPECT_EQ(dialog->rangeField()->text(), QLocale::c().toString(day, u"dd/MM/yyyy"_s));
    // Only this field is filled in; its text is expected as both the requirement and the
    // description of the created date.
    QTest::keyClicks(dialog->requirementField(), u"Nurse Only"_s);
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.created.isEmpty(); }));
    EXPECT_EQ(source.created[0].type(), u"Manual"_s);
    EXPECT_EQ(source.created[0].description(), u"Nurse Only"_s);
    EXPECT_EQ(source.created[0].requirement(), u"Nurse Only"_s);
    EXPECT_FALSE(source.created[0].endDate().has_value());
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Important date added"_s; }));

    // Printing hands the stored list over under a safe file name.
    page->printReport();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    EXPECT_EQ(source.printed[0].request.headers,
              (QStringList{u"Date"_s, u"Type"_s, u"Requirement"_s, u"Description"_s, u"Staff Assigned"_s}));
    // Three dates: the two seeded ones and the one just added, which the source put into `dates`
    // when it was created.
    EXPECT_EQ(source.printed[0].request.subtitle, u"Rose House · 3 dates"_s);
    EXPECT_TRUE(source.printed[0].request.landscape);
}

TEST(ImportantDatesTexts, LabelsFileNamesAndSubtitles)
{
    EXPECT_EQ(importantdates::dateRangeLabel(std::nullopt, std::nullopt), QString());
    EXPECT_EQ(importantdates::dateRangeLabel(QDate(2026, 3, 4), std::nullopt), u"04/03/2026"_s);
    // The year is written once, at the end of the range, so the first day appears as "04/03" only.
    EXPECT_EQ(importantdates::dateRangeLabel(QDate(2026, 3, 4), QDate(2026, 4, 1)), u"04/03 - 01/04/2026"_s);
    // A run of characters that don't fit becomes one underscore: the dot and space after "St" give
    // one, the apostrophe another. In the next case "../" and "/é" each shrink to one, so "../x/é"
    // turns into "_x_" and no path separator is left; the double underscores come from the joints
    // with the prefix and the day.
    EXPECT_EQ(importantdates::reportFileName(u"St. Mary's Home"_s, QDate(2026, 3, 4)),
              u"Important_Dates_St_Mary_s_Home_20260304.pdf"_s);
    EXPECT_EQ(importantdates::reportFileName(u"../x/é"_s, QDate(2026, 3, 4)), u"Important_Dates__x__20260304.pdf"_s);
    EXPECT_EQ(importantdates::reportSubtitle(u"Rose"_s, 1), u"Rose · 1 date"_s);
    EXPECT_EQ(importantdates::reportSubtitle(u"Rose"_s, 0), u"Rose · 0 dates"_s);
    EXPECT_EQ(importantdates::typeIcon(u"Manual"_s), u"event"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
