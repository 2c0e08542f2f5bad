// The clients register over a scripted source: the empty and no-match texts, search and group filter,
// the card's avatar, tint and shift line, the printed subtitle, the delete outcomes; and the rules it
// is built from (the location hash, the checks of the record dialog, the save bar).
#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/client_rules.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/leave_availability/important_dates_screen.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/screens/staff_sites/clients_screen.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/ui/staff_sites/clients_fake_source.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives the real clients screen through a scripted source and checks what a user would see:
// texts, rows, card roles, dialogs, snack bars and print requests. The fixture freezes the clock,
// supplies two shift patterns and opens the screen; each test then delivers a list and reads the
// result back from the screen or from the source's records. Fields that steer loading, such as the
// pattern delay or failure, have to be set before the screen is opened. The ClientRulesTest cases
// need no screen and call the rule functions directly with tables of input and expected output.
ServiceUserModel clientsTestClient(const QString &id, const QString &name, const QString &group = u"General"_s,
                                   const QString &location = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.group = group;
    f.location = location;
    return ServiceUserModel(f);
}

/// The words of a care home that says "Resident" and "Care Workers".
void useResidentWords()
{
    ChildEntityLabel::instance().plural().setValue(u"Residents"_s);
    ChildEntityLabel::instance().singular().setValue(u"Resident"_s);
    SectorVocabulary::instance().adoptFromBroker(std::nullopt, u"care"_s, u"Care Workers"_s, u"Care Worker"_s);
}

class ClientsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Being a member, the fixed clock is in force from before SetUp until the fixture is
    // destroyed, so the date in a printed file name can be compared with fixedToday.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    ClientsScreenTest() { hostSize = QSize(1000, 700); }
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        // The ids "am" and "pm" matter: the older morning and afternoon staff counts of a client
        // are shown under the names of these two patterns.
        source.patterns = {fakePattern(u"am"_s, u"Early"_s), fakePattern(u"pm"_s, u"Late"_s, u"14:00"_s, u"20:00"_s)};
    }
    void TearDown() override
    {
        ScreenHostFixture::TearDown();
        // The words live in shared instances that outlast a test, so they are put back here.
        // Otherwise a test that uses the resident words would change the texts the next one
        // expects.
        ChildEntityLabel::instance().reset();
        SectorVocabulary::instance().reset();
    }

    ClientsScreen *open(std::optional<QString> search = std::nullopt)
    {
        // The search given here becomes the starting search of the screen. Navigation requests are
        // only collected, so a test can check that none was made.
        auto *screen = new ClientsScreen(
            std::move(search), [this](const DashboardNavigation &n) { navigations << n; }, nullptr, &source);
        scope->setScreen(screen);
        host->show();
        return screen;
    }

    static QString emptyText(ClientsScreen *screen)
    {
        return screen->load()->emptyPage()->findChild<QLabel *>(u"emptyStateTitle"_s)->text();
    }
    // Keeps the order in which the screen shows the clients, so comparisons with it check order as
    // well as membership.
    static QStringList names(ClientsScreen *screen)
    {
        QStringList out;
        for (const ServiceUserModel &c : screen->shownClients())
            out << c.name();
        return out;
    }

    // The screen works with a plain pointer to this source for later prints and deletes, so the
    // source must stay alive as long as the screen is in use.
    FakeClientsSource source;
    QList<DashboardNavigation> navigations;
};

TEST_F(ClientsScreenTest, EmptyNoMatchSearchAndGroupFilterInTheOrganisationsWords)
{
    useResidentWords();
    ClientsScreen *screen = open(u"ann"_s);
    EXPECT_EQ(screen->screenTitle(), u"Residents"_s);
    EXPECT_EQ(screen->addButton()->text(), u"Add Resident"_s);
    // The search "ann" is already set, yet an empty list gives the plain "none found" text. The
    // text about search or filters is for a list that has clients, none of which match.
    source.deliver({});
    EXPECT_EQ(screen->load()->state(), ScreenLoad::State::empty);
    EXPECT_EQ(emptyText(screen), u"No residents found"_s);

    source.deliver({clientsTestClient(u"1"_s, u"Joanne Hesketh"_s, u"Weekend"_s), clientsTestClient(u"2"_s, u"ANNA"_s),
                    clientsTestClient(u"3"_s, u"Bob"_s, u"Weekend"_s),
                    clientsTestClient(u"4"_s, u"Mary Ann"_s, u"Nights"_s)});
    struct Case
    {
        QString search;
        std::optional<QString> group;
        QStringList shown;
    };
    // The search ignores case and matches inside a word, so "ann" finds both "Joanne" and "ANNA".
    // With a trailing space it finds nothing: "Joanne" has an "e" before its space and "Mary Ann"
    // ends without one. Search and group must both match, which leaves one of the two Weekend
    // clients in the fifth case.
    const std::vector<Case> cases = {
        {u"ann"_s, std::nullopt, {u"Joanne Hesketh"_s, u"ANNA"_s, u"Mary Ann"_s}},
        {u" "_s, std::nullopt, {u"Joanne Hesketh"_s, u"Mary Ann"_s}}, // one space: names with a space
        {u"ann "_s, std::nullopt, {}},                                // the search is not trimmed
        {u""_s, u"Weekend"_s, {u"Joanne Hesketh"_s, u"Bob"_s}},
        {u"ann"_s, u"Weekend"_s, {u"Joanne Hesketh"_s}},
        {u""_s, u"Nights"_s, {u"Mary Ann"_s}}, // only an exact group
        {u"zed"_s, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        screen->searchField()->setText(c.search);
        // Both filters are set in every round, a missing group included, so nothing carries over
        // from the case before.
        screen->setGroupFilter(c.group);
        EXPECT_EQ(names(screen), c.shown) << c.search.toStdString();
        if (c.shown.isEmpty()) {
            EXPECT_EQ(screen->load()->state(), ScreenLoad::State::empty);
            EXPECT_EQ(emptyText(screen), u"No residents match your search or filters"_s);
        } else {
            EXPECT_EQ(screen->load()->state(), ScreenLoad::State::content);
        }
    }
}

TEST_F(ClientsScreenTest, FilterSheetWritesAtOnceClearKeepsItOpenApplyCloses)
{
    ClientsScreen *screen = open();
    source.deliver({clientsTestClient(u"1"_s, u"Ann"_s, u"Weekend"_s), clientsTestClient(u"2"_s, u"Bob"_s)});
    QDialog *sheet = screen->showFilterSheet();
    EXPECT_EQ(sheet->findChild<QLabel *>(u"clientFilterHeading"_s)->text(), u"Filter Clients"_s);
    auto *group = sheet->findChild<QComboBox *>(u"clientFilterGroup"_s);
    // "Any" comes first and seven groups follow, which puts the last group at index 7.
    ASSERT_EQ(group->count(), 8);
    EXPECT_EQ(group->itemText(0), u"Any"_s);
    EXPECT_EQ(group->itemText(7), u"Rehabilitation Support"_s);
    group->setCurrentIndex(group->findText(u"Weekend"_s));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself.
    Q_EMIT group->activated(group->currentIndex());
    // Checked before Apply is pressed, which shows that the choice takes effect as soon as it is
    // made.
    EXPECT_EQ(screen->groupFilter(), u"Weekend"_s);
    EXPECT_EQ(names(screen), QStringList{u"Ann"_s});
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"clientFilterClear"_s), Qt::LeftButton);
    EXPECT_EQ(screen->groupFilter(), std::nullopt);
    EXPECT_TRUE(sheet->isVisible());
    // Closing may delete the dialog, so the guard is taken before the click, and either a deleted
    // or a hidden sheet counts as closed.
    QPointer<QDialog> guard(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"clientFilterApply"_s), Qt::LeftButton);
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(ClientsScreenTest, CardsAvatarTintAndShiftLine)
{
    // Has to be set before open. Without the delay the patterns would arrive at once and the
    // loading text could not be observed.
    source.patternsDelayMs = 150;
    ClientsScreen *screen = open();
    ServiceUserModel::Fields legacy;
    legacy.id = u"L"_s;
    legacy.name = u"Legacy Lil"_s;
    legacy.initials = u"LL"_s;
    // Uses the older pair of counts instead of requirements by pattern id: 2 and 1 become
    // "Early(2)" and "Late(1)".
    legacy.staffRequiredAm = 2;
    legacy.staffRequiredPm = 1;
    legacy.location = u"  North "_s;
    legacy.assignedStaffIds = {u"e1"_s, u"e2"_s};
    ServiceUserModel::Fields gone;
    gone.id = u"G"_s;
    gone.name = u"Gone Pattern"_s;
    // No pattern has the id "old-night", so the card falls back to showing the id itself, while
    // "pm" resolves to "Late".
    gone.shiftStaffingRequirements = {{u"old-night"_s, 1}, {u"pm"_s, 3}};
    gone.location = u"north"_s;
    ServiceUserModel::Fields blank;
    // Only the id is set, so this client shows the fallbacks: group "General", no shifts, "?" as
    // avatar and the text for a missing address.
    blank.id = u"B"_s;
    source.deliver({ServiceUserModel(legacy), ServiceUserModel(gone), ServiceUserModel(blank),
                    clientsTestClient(u"N"_s, u"Nell"_s)});

    EXPECT_EQ(screen->shiftLine(ServiceUserModel(legacy)), u"Loading shifts\u2026"_s);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return screen->shiftLine(ServiceUserModel(legacy)) != u"Loading shifts\u2026"_s; }));
    // Reads the screen's own model and not the filter proxy, so the row numbers follow the order
    // of delivery: legacy, gone, blank, then the plain client.
    const auto role = [&](int row, int r) { return screen->model()->index(row, 0).data(r); };
    EXPECT_EQ(role(0, ClientCardRoles::details).toString(),
              u"General \u2022 Early(2) \u2022 Late(1)\nGroup Members: 2"_s);
    EXPECT_EQ(role(1, ClientCardRoles::details).toString(),
              u"General \u2022 old-night(1) \u2022 Late(3)\nGroup Members: 0"_s);
    EXPECT_EQ(role(2, ClientCardRoles::details).toString(), u"General \u2022 No shifts assigned\nGroup Members: 0"_s);
    // Initials given with the client are used as they are. Row 3 has none, so its avatar comes
    // from the name.
    EXPECT_EQ(role(0, ClientCardRoles::avatar).toString(), u"LL"_s);
    EXPECT_EQ(role(2, ClientCardRoles::avatar).toString(), u"?"_s);
    EXPECT_EQ(role(3, ClientCardRoles::avatar).toString(), u"N"_s);
    EXPECT_EQ(role(2, ClientCardRoles::address).toString(), u"No address provided"_s);
    // One location, one colour; a blank location is neutral.
    EXPECT_EQ(role(0, ClientCardRoles::tint), role(1, ClientCardRoles::tint));
    // "  North " and "north" give the same tint because outer spaces and case do not count. The
    // role holds -1 when there is no location, so 0 stays free for the first colour.
    EXPECT_EQ(role(0, ClientCardRoles::tint).toInt(), 1);
    EXPECT_EQ(role(3, ClientCardRoles::tint).toInt(), -1);
}

TEST_F(ClientsScreenTest, ShiftLineWhenPatternsFail)
{
    // The source throws before it ever suspends, so the shift line can be checked straight after
    // the delivery without waiting.
    source.patternsFailure = u"unreachable"_s;
    ClientsScreen *screen = open();
    source.deliver({clientsTestClient(u"1"_s, u"Ann"_s)});
    EXPECT_EQ(screen->shiftLine(clientsTestClient(u"1"_s, u"Ann"_s)), u"Shifts could not be loaded"_s);
}

TEST(ClientRulesTest, OneAtATimeHashAndTints)
{
    struct Case
    {
        QString text;
        quint32 hash;
    };
    // The exact values are pinned because a location's colour is picked from its text; a change to
    // the hash could give known locations another colour.
    for (const Case &c : std::vector<Case>{
             {u"north"_s, 1917062665u}, {u"ribble court"_s, 44736912u}, {u"a"_s, 3392050242u}, {u""_s, 1u}})
        EXPECT_EQ(clientrules::oneAtATimeHash(c.text), c.hash) << c.text.toStdString();
    EXPECT_EQ(clientrules::locationTintIndex(u" Pendle View "_s), 3);
    // A blank location has no tint at all, although the hash of an empty text is a valid number,
    // 1. The blank check therefore has to come apart from the hash.
    EXPECT_EQ(clientrules::locationTintIndex(u"   "_s), std::nullopt);
    EXPECT_EQ(clientrules::locationTintArgb(0), 0xFFBBDEFBu);
    EXPECT_EQ(clientrules::locationTintArgb(5), 0xFFF8BBD0u);
}

TEST_F(ClientsScreenTest, PrintSubtitleFileNameAndNotBeforeTheListArrived)
{
    ClientsScreen *screen = open(u"ann"_s);
    // Nothing has been delivered yet, so the request ends in a snack bar and no report reaches the
    // source. An empty report here could be mistaken for an organisation without clients.
    testsupport::runTask(screen->printClientsReport());
    EXPECT_TRUE(source.prints.isEmpty());
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Cannot print - the clients list has not loaded yet."_s);

    source.deliver(
        {clientsTestClient(u"1"_s, u"Joanne"_s, u"Weekend"_s), clientsTestClient(u"2"_s, u"ANNA"_s, u"Weekend"_s),
         clientsTestClient(u"3"_s, u"Hannah"_s, u"Weekend"_s), clientsTestClient(u"4"_s, u"Bob"_s, u"Weekend"_s)});
    // All four clients are in this group, so it is the search that brings the count to 3: "Bob" is
    // the one without "ann".
    screen->setGroupFilter(u"Weekend"_s);
    testsupport::runTask(screen->printClientsReport());
    ASSERT_EQ(source.prints.size(), 1);
    const PdfReportRequest &r = source.prints[0].first;
    EXPECT_EQ(r.title, u"Clients"_s);
    EXPECT_EQ(r.subtitle, u"3 clients \u00b7 filtered by search \"ann\", group Weekend"_s);
    EXPECT_EQ(r.headers,
              (QStringList{u"Name"_s, u"Address"_s, u"Group"_s, u"Location"_s, u"Shifts"_s, u"Group Members"_s}));
    EXPECT_EQ(r.emptyMessage, u"No clients match the current filters."_s);
    EXPECT_TRUE(r.landscape);
    // The date part comes from the fixed app clock, not from the day the test runs.
    EXPECT_EQ(source.prints[0].second, u"Clients_"_s + testsupport::fixedToday().toString(u"yyyyMMdd"_s) + u".pdf"_s);
    EXPECT_FALSE(screen->printing());

    // While the report is laid out the print button gives way to the progress indicator.
    source.printDelayMs = 100;
    // The task starts running when it is called and stops at the 100 ms wait in the source, so
    // printing is already true before runTask drives it to the end.
    QCoro::Task<void> running = screen->printClientsReport();
    EXPECT_TRUE(screen->printing());
    testsupport::runTask(std::move(running));
    EXPECT_FALSE(screen->printing());
    // Two and not three, since the attempt made before the list arrived never got as far as the
    // source.
    EXPECT_EQ(source.prints.size(), 2);
    // A run of spaces becomes a single underscore, so "Service  Users" with two spaces gives
    // "Service_Users".
    EXPECT_EQ(clientrules::printFileName(u"Service  Users"_s, QDate(2025, 3, 14)), u"Service_Users_20250314.pdf"_s);
    EXPECT_EQ(clientrules::printSubtitle(u"1 client"_s, {}), u"1 client"_s);
}

TEST_F(ClientsScreenTest, DeleteOutcomes)
{
    ClientsScreen *screen = open();
    const ServiceUserModel rose = clientsTestClient(u"r"_s, u"Rose"_s);
    source.deliver({rose});
    struct Case
    {
        const char *what;
        std::optional<BulkDeleteResult> server;
        QString storeFailure;
        QStringList deleted;
        QString bar;
        SnackBar::Kind kind;
        bool dialogOpen;
    };
    // Builds a server answer with one item for the client, with the status under test and, if
    // given, the server's own message.
    const auto item = [](const char *status, std::optional<QString> error = std::nullopt) {
        BulkDeleteResult r;
        r.results << BulkDeleteResultItem{u"srv-r"_s, u"Rose"_s, QString::fromLatin1(status), std::move(error)};
        return r;
    };
    // The store copy is removed when the server reports "deleted" or "not_found" or returns no
    // items. "blocked" keeps it and shows the server's message if there is one, else a standard
    // sentence. When the store delete fails, the bar shows a general text instead of "offline" and
    // the dialog stays open for another try.
    const std::vector<Case> cases = {
        {"deleted", item("deleted"), {}, {u"r"_s}, u"Rose deleted"_s, SnackBar::Kind::warning, false},
        {"not_found removes the store copy",
         item("not_found"),
         {},
         {u"r"_s},
         u"Rose deleted"_s,
         SnackBar::Kind::warning,
         false},
        {"no results", BulkDeleteResult{}, {}, {u"r"_s}, u"Rose deleted"_s, SnackBar::Kind::warning, false},
        {"blocked keeps both",
         item("blocked"),
         {},
         {},
         u"Shifts or important dates are still recorded against Rose, so it was not deleted."_s,
         SnackBar::Kind::warning,
         false},
        {"blocked with the server's words",
         item("blocked", u"Still referred to by handover notes."_s),
         {},
         {},
         u"Still referred to by handover notes."_s,
         SnackBar::Kind::warning,
         false},
        {"store failure",
         item("deleted"),
         u"offline"_s,
         {},
         u"Error: Something went wrong. Please try again."_s,
         SnackBar::Kind::error,
         true},
    };
    for (const Case &c : cases) {
        source.brokerDelete = c.server;
        source.deleteFailure = c.storeFailure;
        source.deleted.clear();
        // Held through a guarded pointer because the dialog may be gone once the delete has
        // finished, and it is looked at again after that.
        QPointer<QDialog> dialog = screen->confirmDelete(rose);
        EXPECT_EQ(dialog->findChild<QLabel *>(u"clientDeleteText"_s)->text(),
                  u"Are you sure you want to delete Rose?"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"clientDeleteConfirm"_s), Qt::LeftButton);
        // The bar is the sign that the delete has finished, so the records are compared only after
        // it appears.
        ASSERT_TRUE(testsupport::waitUntil([&] { return SnackBar::current(screen) != nullptr; })) << c.what;
        EXPECT_EQ(source.deleted, c.deleted) << c.what;
        EXPECT_EQ(SnackBar::current(screen)->text(), c.bar) << c.what;
        EXPECT_EQ(SnackBar::current(screen)->kind(), c.kind) << c.what;
        EXPECT_EQ(dialog && dialog->isVisible(), c.dialogOpen) << c.what;
        if (dialog)
            dialog->reject();
        // The bar must go before the next round, or the wait above would be met at once by the old
        // one. The short wait after it lets the event loop finish pending deletions.
        delete SnackBar::current(screen);
        QTest::qWait(1);
    }
    // Every case asks the server exactly once, also those where the store copy is kept or its
    // removal fails.
    ASSERT_EQ(source.brokerDeletes.size(), int(cases.size()));
    EXPECT_EQ(source.brokerDeletes[0].at(0).id(), u"r"_s);
}

TEST_F(ClientsScreenTest, OneChangedClientIsOneRowChangeNotAReset)
{
    ClientsScreen *screen = open();
    QList<ServiceUserModel> clients;
    for (int i = 0; i < 20; ++i)
        clients << clientsTestClient(QString::number(i), u"Client "_s + QString::number(i));
    source.deliver(clients);
    // Attached after the first delivery, like the two spies below, so only the second delivery is
    // observed. The tester follows the proxy and reports a broken model rule as a warning.
    QAbstractItemModelTester tester(screen->proxy(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(screen->model(), &QAbstractItemModel::dataChanged);
    // Same id and name with a new group, so the model has to match clients by id and compare their
    // content to find the one row that differs.
    clients[7] = clientsTestClient(u"7"_s, u"Client 7"_s, u"Weekend"_s);
    source.deliver(clients);
    // A reset would make views drop their selection and current item, so a live update has to
    // arrive as a change of row 7 alone.
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 7);
}

/// Enough of the important dates for the manager to open over the clients: no dates, nothing kept.
class QuietImportantDatesSource final : public ImportantDatesSource
{
public:
    /// Where the screen reads staff, clients and the organisation document, and the id bridge.
    testsupport::FakeOrgDirectory::Installed directory;
    QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString siteId) override
    {
        // Keeps each id asked for, which lets the test see whose dates were opened. For a client
        // this is the server id, so "c9" appears as "srv-c9".
        asked << siteId;
        co_return QList<ImportantDateModel>();
    }
    QCoro::Task<ImportantDateModel> createImportantDate(QString, ImportantDateModel date) override
    {
        co_return ImportantDateModel(date);
    }
    QCoro::Task<ImportantDateModel> updateImportantDate(QString, ImportantDateModel date) override
    {
        co_return ImportantDateModel(date);
    }
    QCoro::Task<void> deleteImportantDate(QString, QString) override { co_return; }
    QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate, QDate) override
    {
        co_return QList<OrgImportantDate>();
    }
    QCoro::Task<void> printReport(PdfReportRequest, QString) override { co_return; }

    QStringList asked;
};

TEST_F(ClientsScreenTest, ImportantDatesOpensTheClientsDatesOverTheClientsAndGoesBackToThem)
{
    auto dates = std::make_unique<QuietImportantDatesSource>();
    // The holder takes ownership below, so this plain pointer is kept to read the records. It is
    // valid only until the holder is reset at the end of the test.
    QuietImportantDatesSource *fake = dates.get();
    // The dates screen looks clients up in the directory, so the client is put there. The register
    // itself gets no list in this test, since openImportantDates is handed the client directly.
    fake->directory->clients = {clientsTestClient(u"c9"_s, u"Ann"_s)};
    ImportantDatesSource::holder().install(std::move(dates));
    ImportantDatesScreen::registerForImportantDates();
    ClientsScreen *screen = open();
    const struct
    {
        const char *how;
        std::function<void(PageOver *)> back;
    } ways[] = {
        {"the back arrow", [](PageOver *over) { over->findChild<QToolButton *>(u"pageBackButton"_s)->click(); }},
        {"Esc", [](PageOver *over) { QTest::keyClick(over, Qt::Key_Escape); }},
    };
    for (const auto &w : ways) {
        screen->openImportantDates(clientsTestClient(u"c9"_s, u"Ann"_s));
        PageOver *over = PageOver::current(screen);
        ASSERT_NE(over, nullptr) << w.how;
        EXPECT_NE(qobject_cast<ImportantDatesScreen *>(over->page()), nullptr) << w.how;
        EXPECT_TRUE(navigations.isEmpty()) << w.how << ": the destination stays the clients screen";
        // The dates are requested asynchronously, so the test waits for the id to turn up before
        // it goes back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->asked.contains(u"srv-c9"_s); }))
            << w.how << ": opened on the client";
        w.back(over);
        ASSERT_TRUE(QTest::qWaitFor([&] { return PageOver::current(screen) == nullptr; })) << w.how;
        EXPECT_TRUE(screen->isVisible()) << w.how;
        // Cleared so that the second way has to cause a request of its own; the id left from the
        // first would satisfy the wait at once.
        fake->asked.clear();
    }
    ImportantDatesSource::holder().reset();
}

TEST(ClientRulesTest, DialogChecks)
{
    struct Case
    {
        QString lat, lng, latError, lngError;
    };
    // Each half is checked against the other, and the message about a missing partner appears at
    // the empty field. Both empty is valid and means no geofence. The limits are inclusive, so 90
    // and -180 pass while 90.0001 does not. "nan" and "inf" need their own rows because Qt can
    // read them as numbers, and a NaN is neither below nor above a limit.
    for (const Case &c : std::vector<Case>{
             {u"51.5"_s, u""_s, u""_s, u"Enter a longitude too, or clear both to remove the geofence"_s},
             {u""_s, u" -1.2 "_s, u"Enter a latitude too, or clear both to remove the geofence"_s, u""_s},
             {u"90"_s, u"-180"_s, u""_s, u""_s},
             {u"90.0001"_s, u"180.5"_s, u"Must be -90 to 90"_s, u"Must be -180 to 180"_s},
             {u"north"_s, u"1,5"_s, u"Must be -90 to 90"_s, u"Must be -180 to 180"_s},
             {u"nan"_s, u"inf"_s, u"Must be -90 to 90"_s, u"Must be -180 to 180"_s},
             {u""_s, u""_s, u""_s, u""_s},
         }) {
        // The value under test comes first and its partner second; the flag selects the longitude
        // range and wording.
        EXPECT_EQ(clientrules::coordinateError(c.lat, c.lng, false), c.latError) << c.lat.toStdString();
        EXPECT_EQ(clientrules::coordinateError(c.lng, c.lat, true), c.lngError) << c.lng.toStdString();
    }
    struct Radius
    {
        QString text;
        QString error;
        std::optional<int> value;
    };
    // A blank radius is no error but also has no value, so an empty error text alone does not mean
    // there is a number to save. Both ends of 1 to 100000 are allowed and outer spaces are
    // ignored.
    for (const Radius &r : std::vector<Radius>{{u"0"_s, u"Must be 1\u2013100000 metres"_s, std::nullopt},
                                               {u"12.5"_s, u"Must be a positive whole number"_s, std::nullopt},
                                               {u"100000"_s, u""_s, 100000},
                                               {u"100001"_s, u"Must be 1\u2013100000 metres"_s, std::nullopt},
                                               {u" 150 "_s, u""_s, 150},
                                               {u"  "_s, u""_s, std::nullopt},
                                               {u"inf"_s, u"Must be a positive whole number"_s, std::nullopt}}) {
        EXPECT_EQ(clientrules::radiusError(r.text), r.error) << r.text.toStdString();
        EXPECT_EQ(clientrules::radiusValue(r.text), r.value) << r.text.toStdString();
    }
    // Unlike the radius, an empty staff count is an error, and so is 0.
    for (const QString &bad : {u""_s, u"0"_s, u"abc"_s, u"1.5"_s})
        EXPECT_EQ(clientrules::staffCountError(bad), u"Invalid"_s) << bad.toStdString();
    EXPECT_EQ(clientrules::staffCountError(u" 3 "_s), u""_s);
    EXPECT_EQ(clientrules::sixDecimals(52.63690000001), u"52.636900"_s);
    EXPECT_EQ(clientrules::readDecimal(u"52.636900"_s), 52.6369);
    // Only the chosen pattern ids that have a text are saved: "gone" has none and drops out. The
    // unreadable "x" for "am" falls back to 1, and " 2 " is read as 2.
    EXPECT_EQ(
        clientrules::buildShiftStaffingForSave({u"pm"_s, u"gone"_s, u"am"_s}, {{u"am"_s, u"x"_s}, {u"pm"_s, u" 2 "_s}}),
        (QMap<QString, int>{{u"pm"_s, 2}, {u"am"_s, 1}}));
}

TEST(ClientRulesTest, SaveBars)
{
    using clientrules::SaveBarKind;
    struct Case
    {
        clientrules::SaveOutcome outcome;
        QString text;
        SaveBarKind kind;
    };
    // The wording depends on whether a retry happens by itself: a new client is retried
    // automatically, an edited one has to be saved again. Server warnings are joined with a space.
    // A failed move outranks them, so "hidden" must not appear in the last text, and cases that
    // leave moveDone out count as having no failed move.
    const std::vector<Case> cases = {
        {{.name = u"Ann"_s, .editing = false, .mirrored = false},
         u"Ann added, but couldn't be synced to Ostrail yet \u2014 it will retry automatically."_s,
         SaveBarKind::warning},
        {{.name = u"Ann"_s, .editing = true, .mirrored = false, .sentWithMirrorOnly = true},
         u"Ann updated, but couldn't be synced to Ostrail yet. Re-save to retry."_s,
         SaveBarKind::warning},
        {{.name = u"Ann"_s, .editing = true, .mirrored = true, .warnings = {u"latitude bad."_s, u"radius bad."_s}},
         u"Ann updated, but Ostrail ignored part of it: latitude bad. radius bad."_s,
         SaveBarKind::warning},
        {{.name = u"Ann"_s, .editing = true, .mirrored = true}, u"Ann updated successfully"_s, SaveBarKind::success},
        {{.name = u"Ann"_s,
          .editing = true,
          .mirrored = true,
          .warnings = {u"hidden"_s},
          .moveDone = false,
          .branchName = u"Wyre House"_s},
         u"Ann updated, but couldn't be moved to Wyre House \u2014 it is still at its previous site. Try again from Edit Resident."_s,
         SaveBarKind::warning},
    };
    for (const Case &c : cases) {
        // The singular word is passed in for the "Edit Resident" hint in the failed move text; the
        // other texts do not use it.
        const clientrules::SaveBar bar = clientrules::saveBar(c.outcome, u"Resident"_s);
        EXPECT_EQ(bar.text, c.text);
        EXPECT_EQ(bar.kind, c.kind) << c.text.toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
