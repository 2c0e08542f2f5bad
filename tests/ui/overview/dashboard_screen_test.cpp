// The dashboard over scripted sources and a fixed clock: the loading and failed pages, the count tiles,
// each card's rows, texts and taps, the sources not offered yet, late answers and the reloads.
#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/overview/dashboard_screen.h"
#include "app/ui/screens/overview/dashboard_widgets.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/qt_printers.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QScrollArea>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Drives a DashboardScreen whose sources all read one shared DashFake, so a test can change the
// data, the clock or the failing source and then open or reload a screen. dashSources() turns the
// fake into the screen's callbacks, and a callback left unset is a source that is not offered. The
// screen first loads its base data and asks for the week's rota only when that has succeeded. A
// gate holds a staff answer back until it is released, which lets a test decide in what order
// overlapping loads finish.
class DashGate final : public QObject
{
    Q_OBJECT
public:
    // Wakes just the coroutines that are already waiting. A signal is not remembered, so a release
    // before the staff call has reached its co_await is lost.
    void release() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

/// What the sources hand out, which of them fail, and what they were asked.
struct DashFake
{
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> patterns;
    QList<ComplianceRecordModel> records;
    QList<ExpiringCredential> credentials;
    QList<TimeOffRequestModel> pending;
    // Keys are client id, date and pattern id, as in c1_2025-03-04_am. An entry without a person
    // still counts as unfilled.
    DashboardService::Assignments assignments;
    QString failing; ///< "staff", "resolve", "clients", "patterns", "records", "leave", "credentials", "rota", "dates"
    // Null lets the staff answer through at once. It is read when the staff are asked for, so it
    // has to be set before the load starts.
    DashGate *staffGate = nullptr;
    // Each base load asks for the staff once, so this also counts base loads.
    int staffCalls = 0;
    int rotaCalls = 0;
    QDate rotaFrom, rotaTo;
    // The 08:00 pattern is still ahead at this time, so one client needing one person has seven
    // open slots, Monday to Sunday.
    QDateTime now{QDate(2025, 3, 3), QTime(7, 0)}; // a Monday, before its first shift
};

// Throws when the named source is the one set to fail. The message is the name plus " down", which
// the tests look for in the error texts.
static void dashFailIf(const DashFake &fake, const char *what)
{
    if (fake.failing == QLatin1String(what))
        throw RotaApiException(503, QString::fromLatin1(what) + u" down"_s);
}

// Takes the shared pointer by value, so the coroutine keeps the fake alive while it waits, even
// after the screen is gone.
static QCoro::Task<QList<EmployeeModel>> dashFakeStaff(std::shared_ptr<DashFake> fake)
{
    // Counted before the wait, so a load that is held back counts already.
    ++fake->staffCalls;
    // Copied before the wait: a load begun with two staff still answers with two if the fake has
    // been given three by then.
    const QList<EmployeeModel> staff = fake->staff; // what was there when asked
    // A call that is already waiting stays with its gate when staffGate is pointed at another one,
    // so two loads can be held separately.
    if (fake->staffGate)
        co_await qCoro(fake->staffGate, &DashGate::opened);
    // Checked after the wait, so what counts is the value of failing when the gate opens.
    dashFailIf(*fake, "staff");
    dashFailIf(*fake, "resolve"); // the pairing with the server's staff, after the fetch
    co_return staff;
}

// Answers without suspending. The value is copied when the source is called, so later changes to
// the fake show up with the next load only.
template<typename T>
QCoro::Task<T> dashFakeValue(std::shared_ptr<DashFake> fake, const char *what, T value)
{
    dashFailIf(*fake, what);
    co_return value;
}

// Notes the range before it may fail, so a failed request still shows what was asked for.
static QCoro::Task<DashboardService::Assignments> dashFakeRota(std::shared_ptr<DashFake> fake, QDate from, QDate to)
{
    ++fake->rotaCalls;
    fake->rotaFrom = from;
    fake->rotaTo = to;
    dashFailIf(*fake, "rota");
    auto copy = fake->assignments; // co_return moves from what it is given
    co_return copy;
}

/// Every source offered unless `absent` names it ("records", "leave", "dates").
static DashboardSources dashSources(const std::shared_ptr<DashFake> &fake,
                                    const QStringList &absent = {u"leave"_s, u"dates"_s})
{
    DashboardSources s;
    // Each lambda holds its own shared pointer, so the fake lives as long as the screen keeps its
    // sources.
    s.staff = [fake] { return dashFakeStaff(fake); };
    s.clients = [fake] { return dashFakeValue(fake, "clients", fake->clients); };
    s.shiftPatterns = [fake] { return dashFakeValue(fake, "patterns", fake->patterns); };
    // The clients and staff are ignored here; the tests look at the date range that the screen
    // worked out.
    s.weekRota = [fake](QList<ServiceUserModel>, QList<EmployeeModel>, QDate from, QDate to) {
        return dashFakeRota(fake, from, to);
    };
    // One name switches off two sources, the records and the server's list of expiring
    // credentials.
    if (!absent.contains(u"records"_s)) {
        s.complianceRecords = [fake] { return dashFakeValue(fake, "records", fake->records); };
        s.expiringCredentials = [fake] { return dashFakeValue(fake, "credentials", fake->credentials); };
    }
    if (!absent.contains(u"leave"_s))
        s.pendingLeave = [fake] { return dashFakeValue(fake, "leave", fake->pending); };
    if (!absent.contains(u"dates"_s)) {
        // Hands back the clients it was given, so a test puts its important dates on the clients
        // themselves.
        s.importantDates = [fake](QList<ServiceUserModel> clients, QDate) {
            return dashFakeValue(fake, "dates", std::move(clients));
        };
    }
    // Reads the clock at each call, so setting fake->now moves the time for a screen that is
    // already open.
    s.now = [fake] { return fake->now; };
    return s;
}

// By default the person is active and has no end date, which leaves the card of end dates without
// rows.
static EmployeeModel dashStaff(const QString &id, const QString &status = u"Active"_s,
                               std::optional<QDateTime> end = std::nullopt)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = u"Staff "_s + id;
    f.contractStatus = status;
    f.serviceEndDate = end;
    return EmployeeModel(std::move(f));
}

// needs maps a pattern id to the number of people required. With an empty map the client has no
// slots to fill.
static ServiceUserModel dashClientOf(const QString &id, const QString &name, QMap<QString, int> needs = {},
                                     QList<ImportantDateModel> dates = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.shiftStaffingRequirements = std::move(needs);
    f.importantDates = std::move(dates);
    return ServiceUserModel(std::move(f));
}

// The fixed 08:00 start decides whether today's slot is still open; the tests set their clocks
// around it.
static ShiftPattern dashPatternOf(const QString &id, const QString &name)
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = name;
    f.startTime = u"08:00"_s;
    f.endTime = u"14:00"_s;
    return ShiftPattern(std::move(f));
}

// The issue date is a filler well in the past; the tests vary the expiry, which is set to midnight
// of its day.
static ComplianceRecordModel dashRecord(const QString &id, const QString &staffId, const QString &name, QDate expiry)
{
    ComplianceRecordModel::Fields f;
    f.id = id;
    f.staffId = staffId;
    f.name = name;
    f.issueDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    f.expiryDate = QDateTime(expiry, QTime(0, 0));
    return ComplianceRecordModel(std::move(f));
}

static ExpiringCredential dashCredential(const QString &staff, const QString &label, std::optional<QDate> expiry,
                                         const QString &status)
{
    return ExpiringCredential{staff, label, expiry, status};
}

// Joins title and subtitle with a bar, so one comparison checks the texts, the number and the
// order of the rows.
static QStringList dashRowTexts(const DashboardCard *card)
{
    QStringList out;
    for (const DashboardRow &row : card->rows())
        out << row.title + u" | "_s + row.subtitle;
    return out;
}

// Finds the button by its text and returns null when the view has none, so callers assert before
// they click.
static QPushButton *dashRetryOf(QWidget *view)
{
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (button->text() == u"Retry"_s)
            return button;
    }
    return nullptr;
}

// Starts each test with two active staff and one client who needs one person for each morning
// slot. Tests change the fake before open(), because the load begins with the screen.
class DashboardScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = std::make_shared<DashFake>();
        fake->staff = {dashStaff(u"s1"_s), dashStaff(u"s2"_s)};
        fake->clients = {dashClientOf(u"c1"_s, u"Alice"_s, {{u"am"_s, 1}})};
        fake->patterns = {dashPatternOf(u"am"_s, u"Morning"_s)};
    }

    // Leaves out leave and important dates unless told otherwise. The caller owns the screen and
    // can destroy it in the middle of a load.
    std::unique_ptr<DashboardScreen> open(const QStringList &absent = {u"leave"_s, u"dates"_s},
                                          QSize size = {1200, 900})
    {
        auto screen =
            std::make_unique<DashboardScreen>([this](const DashboardNavigation &target) { navigations.append(target); },
                                              nullptr, dashSources(fake, absent));
        screen->resize(size);
        screen->show();
        // Lets the layout and queued work run, so a load without a gate has finished when this
        // returns.
        QCoreApplication::processEvents();
        return screen;
    }

    std::shared_ptr<DashFake> fake;
    QList<DashboardNavigation> navigations;
};

TEST_F(DashboardScreenTest, ShowsTheProgressCircleUntilTheStaffArrive)
{
    DashGate gate;
    // Set before open(), since the staff are asked for as soon as the screen loads.
    fake->staffGate = &gate;
    auto screen = open();
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::loading);
    // The rota request takes the staff as an argument, so it cannot start while they are held
    // back.
    EXPECT_EQ(fake->rotaCalls, 0);
    gate.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_EQ(screen->staffTile()->numberText(), u"2"_s);
    EXPECT_EQ(fake->rotaCalls, 1);
}

// Each source in the loop belongs to the base data, so its failure takes the whole page. The rota,
// the dates and the credentials are not in it, because their failures leave the page standing.
TEST_F(DashboardScreenTest, EachBaseFailureFailsTheWholeScreenWithRetry)
{
    for (const char *what : {"staff", "resolve", "clients", "patterns", "records", "leave"}) {
        SCOPED_TRACE(what);
        fake->failing = QString::fromLatin1(what);
        navigations.clear();
        // Offers every source; with the default the leave source would be absent and could not
        // fail.
        auto screen = open({});
        ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
        EXPECT_EQ(screen->screenLoad()->errorPage()->message(),
                  u"Failed to load dashboard: "_s + QString::fromLatin1(what) + u" down"_s);
        EXPECT_EQ(fake->rotaCalls, 0);
        QPushButton *retry = dashRetryOf(screen->screenLoad()->errorPage());
        ASSERT_NE(retry, nullptr);
        // Cleared before the click, because the retry loads right away.
        fake->failing.clear();
        // The fake is shared by all rounds of the loop, so the count is compared with its value
        // before the click.
        const int before = fake->staffCalls;
        retry->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(fake->staffCalls, before + 1);
        EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
        // The successful retry went on to the rota, so the count goes back to 0 for the next
        // round's check.
        fake->rotaCalls = 0;
    }
}

// The rota is loaded apart from the base data, so its failure stays in its card and the other
// cards keep their content.
TEST_F(DashboardScreenTest, TheUnfilledCardFailsAloneAndRetriesOnlyItsOwnLoad)
{
    fake->failing = u"rota"_s;
    auto screen = open();
    ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    DashboardCard *card = screen->unfilledCard();
    ASSERT_EQ(card->state(), DashboardCard::State::error);
    EXPECT_EQ(card->errorView()->message(), u"Failed to load unfilled shifts: rota down"_s);
    EXPECT_EQ(screen->staffTile()->numberText(), u"2"_s);
    EXPECT_EQ(screen->endDatesCard()->state(), DashboardCard::State::line);

    fake->failing.clear();
    QPushButton *retry = dashRetryOf(card->errorView());
    ASSERT_NE(retry, nullptr);
    retry->click();
    QCoreApplication::processEvents();
    // The card's retry works from the base data already loaded: the staff were asked for once, the
    // rota twice.
    EXPECT_EQ(fake->staffCalls, 1);
    EXPECT_EQ(fake->rotaCalls, 2);
    // Nobody is assigned, so all seven mornings from 3 to 9 March are open.
    EXPECT_EQ(dashRowTexts(card).size(), 7);
}

// Checks the range asked for and the slots left at four moments of one week, among them the exact
// start of a shift.
TEST_F(DashboardScreenTest, AsksForTheRestOfTheWeekAndListsItsUnfilledSlots)
{
    struct Case
    {
        QDateTime now;
        QDate sunday;
        int rows;
    };
    const QTimeZone uk("Europe/London");
    // Seven mornings less the filled Tuesday make 6. At 08:00 sharp Monday's slot counts as begun,
    // which leaves 5. On Sunday one slot is left until its own start.
    const Case cases[] = {
        // Shift times are UK wall-clock times, whatever the machine's zone.
        {QDateTime(QDate(2025, 3, 3), QTime(7, 0), uk), QDate(2025, 3, 9), 6},  // Monday: seven days, one filled
        {QDateTime(QDate(2025, 3, 3), QTime(8, 0), uk), QDate(2025, 3, 9), 5},  // today's 08:00 shift has begun
        {QDateTime(QDate(2025, 3, 9), QTime(7, 59), uk), QDate(2025, 3, 9), 1}, // Sunday: one day
        {QDateTime(QDate(2025, 3, 9), QTime(9, 0), uk), QDate(2025, 3, 9), 0},  // and its shift is under way
    };
    fake->assignments.insert(u"c1_2025-03-04_am"_s, dashStaff(u"s1"_s));
    // Wednesday therefore stays in the list; the key alone does not fill a slot.
    fake->assignments.insert(u"c1_2025-03-05_am"_s, std::nullopt); // an entry holding nobody
    for (const Case &c : cases) {
        // The same instant in the machine's zone, so the check of rotaFrom below shows that the
        // screen converts back to the UK date.
        fake->now = c.now.toLocalTime();
        auto screen = open();
        EXPECT_EQ(fake->rotaFrom, c.now.date());
        EXPECT_EQ(fake->rotaTo, c.sunday);
        EXPECT_EQ(screen->unfilledCard()->rows().size(), c.rows)
            << c.now.toString(Qt::ISODate).toStdString() << " "
            << dashRowTexts(screen->unfilledCard()).join(u" / "_s).toStdString();
        // The title carries the number of rows, and it does so at 0 as well.
        EXPECT_EQ(screen->unfilledCard()->title(), u"Unfilled Shifts (This Week) · "_s + QString::number(c.rows));
    }
    auto screen = open({}, {1200, 900});
    fake->now = QDateTime(QDate(2025, 3, 3), QTime(7, 0));
    screen = open();
    ASSERT_FALSE(screen->unfilledCard()->rows().isEmpty());
    // The first row is the earliest open slot, Monday the 3rd.
    EXPECT_EQ(dashRowTexts(screen->unfilledCard()).first(), u"Alice | Mon, 03 Mar \u2022 Morning"_s);
    // A client without staffing needs has no slots, so the card shows its sentence in place of
    // rows.
    fake->clients = {dashClientOf(u"c1"_s, u"Alice"_s)};
    screen = open();
    EXPECT_EQ(screen->unfilledCard()->lineText(), u"No unfilled shifts this week."_s);
}

TEST_F(DashboardScreenTest, CountTilesShowActiveStaffAndTheClientsWord)
{
    // Two staff from SetUp and ten added here make 12 active. Two inactive ones and the lower-case
    // "active" below bring the total to 15.
    for (int i = 0; i < 12; ++i)
        fake->staff.append(dashStaff(u"x"_s + QString::number(i), i < 10 ? u"Active"_s : u"Inactive"_s));
    fake->staff.append(dashStaff(u"y"_s, u"active"_s)); // only "Active" exactly counts
    auto screen = open();
    EXPECT_EQ(screen->staffTile()->numberText(), u"12"_s);
    EXPECT_EQ(screen->staffTile()->labelText(), u"Active Staff"_s);
    EXPECT_EQ(screen->staffTile()->secondaryText(), u"12 of 15 total"_s);
    EXPECT_EQ(screen->clientsTile()->numberText(), u"1"_s);
    EXPECT_EQ(screen->clientsTile()->labelText(), u"Clients"_s);
    // The open tile takes on the new word without a reload.
    ChildEntityLabel::instance().plural().setValue(u"Residents"_s);
    EXPECT_EQ(screen->clientsTile()->labelText(), u"Residents"_s);
    // The label is shared by the whole process, so it is put back for the tests that follow.
    ChildEntityLabel::instance().reset();

    fake->staff = {dashStaff(u"a"_s), dashStaff(u"b"_s)};
    screen = open();
    // When everyone is active the second line is empty, as the total would equal the number above
    // it.
    EXPECT_EQ(screen->staffTile()->secondaryText(), QString());

    screen->staffTile()->click();
    screen->clientsTile()->click();
    ASSERT_EQ(navigations.size(), 2);
    EXPECT_EQ(navigations[0].screen, AppScreen::employees);
    EXPECT_EQ(navigations[1].screen, AppScreen::clients);
}

// A source left unset is not an error: the base load succeeds, and each card concerned says so
// instead of claiming an empty result.
TEST_F(DashboardScreenTest, SourcesNotOfferedSayTheyAreNotAvailableYet)
{
    const QString line = u"This information is not available yet. It will appear here in a later version."_s;
    auto screen = open({u"records"_s, u"leave"_s, u"dates"_s});
    ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    for (DashboardCard *card : {screen->complianceCard(), screen->leaveCard(), screen->importantDatesCard()}) {
        EXPECT_EQ(card->state(), DashboardCard::State::line) << card->title().toStdString();
        EXPECT_EQ(card->lineText(), line) << card->title().toStdString();
    }
    EXPECT_EQ(screen->staffTile()->numberText(), u"2"_s);
}

// The dates are read apart from the base data. Their failure gets its own state and object name,
// so it cannot pass for a card with nothing to show.
TEST_F(DashboardScreenTest, FailedImportantDatesMarkOnlyTheirCard)
{
    fake->failing = u"dates"_s;
    auto screen = open({u"leave"_s});
    ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_EQ(screen->importantDatesCard()->objectName(), u"important-dates-load-failed"_s);
    EXPECT_EQ(screen->importantDatesCard()->state(), DashboardCard::State::caveat);
    EXPECT_EQ(screen->importantDatesCard()->lineText(),
              u"These could not be read just now, so this card is not a complete picture. Pull down to try again."_s);
    EXPECT_EQ(screen->unfilledCard()->rows().size(), 7);
    EXPECT_EQ(screen->staffTile()->numberText(), u"2"_s);
}

// With the clock at 3 March, the birthday on the 5th and the contract end on the 10th both fall
// within the 14 days.
TEST_F(DashboardScreenTest, ImportantDatesAndEndDatesListTheNextFourteenDaysAndOpenTheirScreens)
{
    ImportantDateModel::Fields d;
    d.id = u"d1"_s;
    d.date = QDateTime(QDate(2025, 3, 5), QTime(14, 0));
    d.type = u"Birthday"_s;
    fake->clients = {dashClientOf(u"c1"_s, u"Alice"_s, {}, {ImportantDateModel(d)})};
    fake->staff = {dashStaff(u"s1"_s, u"Active"_s, QDateTime(QDate(2025, 3, 10), QTime(17, 0)))};
    auto screen = open({u"leave"_s});
    EXPECT_EQ(dashRowTexts(screen->importantDatesCard()), QStringList{u"Alice | Wed, 05 Mar \u2022 Birthday"_s});
    EXPECT_EQ(dashRowTexts(screen->endDatesCard()), QStringList{u"Staff s1 | Ends Mon, 10 Mar 2025"_s});

    // Rows are clicked in the list's viewport, because visualRect() gives viewport coordinates.
    QTest::mouseClick(
        screen->endDatesCard()->list()->viewport(), Qt::LeftButton, {},
        screen->endDatesCard()->list()->visualRect(screen->endDatesCard()->list()->model()->index(0, 0)).center());
    QTest::mouseClick(screen->importantDatesCard()->list()->viewport(), Qt::LeftButton, {},
                      screen->importantDatesCard()
                          ->list()
                          ->visualRect(screen->importantDatesCard()->list()->model()->index(0, 0))
                          .center());
    QCoreApplication::processEvents();
    ASSERT_EQ(navigations.size(), 2);
    EXPECT_EQ(navigations[0].screen, AppScreen::employees);
    // The staff screen is opened with a search for the name, the important dates with the client's
    // id.
    EXPECT_EQ(navigations[0].employeeSearchQuery, std::optional<QString>(u"Staff s1"_s));
    EXPECT_EQ(navigations[1].screen, AppScreen::importantDates);
    EXPECT_EQ(navigations[1].importantDatesClientId, std::optional<QString>(u"c1"_s));
    EXPECT_FALSE(navigations[1].clientSearchQuery.has_value());

    // The day turns at local midnight: the lists follow without a reload.
    fake->now = QDateTime(QDate(2025, 3, 11), QTime(0, 0, 1));
    // Works on the data already loaded. From 11 March on, both the 5th and the 10th are past, so
    // the two lists empty while the staff count stays at 1.
    screen->refreshDay();
    EXPECT_EQ(screen->endDatesCard()->lineText(), u"No contracts ending in the next 14 days."_s);
    EXPECT_EQ(screen->importantDatesCard()->lineText(), u"No unassigned important dates in the next 14 days."_s);
    EXPECT_EQ(fake->staffCalls, 1);
}

// The status chooses the wording: missing_expiry wins even over a date that is present, and
// expired gives "Expired" where expiring_soon gives "Expires".
TEST_F(DashboardScreenTest, ExpirySubtitles)
{
    struct Case
    {
        ExpiringCredential credential;
        QString subtitle;
    };
    const Case cases[] = {
        {dashCredential(u"A"_s, u"DBS"_s, QDate(2025, 3, 1), u"missing_expiry"_s),
         u"No expiry date recorded \u2014 this credential needs one."_s},
        {dashCredential(u"A"_s, u"DBS"_s, std::nullopt, u"expiring"_s), u"No expiry date recorded."_s},
        {dashCredential(u"A"_s, u"DBS"_s, QDate(2025, 3, 1), u"expired"_s), u"Expired Sat, 01 Mar 2025"_s},
        {dashCredential(u"A"_s, u"DBS"_s, QDate(2025, 3, 20), u"expiring_soon"_s), u"Expires Thu, 20 Mar 2025"_s},
    };
    // English whatever the machine's locale.
    const QLocale before;
    // A German default would change the names of days and months if the code followed it. The
    // previous default was copied above, because this setting holds for the whole process.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases)
        EXPECT_EQ(DashboardScreen::expirySubtitle(c.credential), c.subtitle);
    // EXPECT_ does not leave the loop, so the default is restored after a mismatch too.
    QLocale::setDefault(before);
}

// Runs the same records past three server answers: an empty list, a list with one entry and a
// failure.
TEST_F(DashboardScreenTest, ComplianceCardUsesTheServerListAndFallsBackOnlyWhenItFails)
{
    fake->records = {dashRecord(u"r1"_s, u"s1"_s, u"DBS"_s, QDate(2025, 2, 24)), // expired last week
                     dashRecord(u"r2"_s, u"gone"_s, u"First aid"_s, QDate(2025, 3, 20)),
                     dashRecord(u"r3"_s, u"s2"_s, u"Manual handling"_s, QDate(2026, 1, 1))};
    // The server's list, even empty, is what shows.
    auto screen = open();
    // r1 and r2 would give rows, yet an empty answer is an answer and the records are not
    // consulted.
    EXPECT_EQ(screen->complianceCard()->lineText(), u"No compliance checks expiring in the next 30 days."_s);

    fake->credentials = {dashCredential(u"Staff s1"_s, u"DBS"_s, QDate(2025, 3, 1), u"expired"_s)};
    screen = open();
    EXPECT_EQ(dashRowTexts(screen->complianceCard()), QStringList{u"Staff s1 \u2014 DBS | Expired Sat, 01 Mar 2025"_s});

    fake->failing = u"credentials"_s;
    screen = open();
    ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    // Now the records count: r1 and r2 lie before the end of the 30 days, 2 April, and r3 in 2026
    // does not. No staff member has the id "gone", so that row reads Unknown.
    EXPECT_EQ(dashRowTexts(screen->complianceCard()),
              (QStringList{u"Staff s1 \u2014 DBS | Expires Mon, 24 Feb 2025"_s,
                           u"Unknown \u2014 First aid | Expires Thu, 20 Mar 2025"_s}));
    QTest::mouseClick(
        screen->complianceCard()->list()->viewport(), Qt::LeftButton, {},
        screen->complianceCard()->list()->visualRect(screen->complianceCard()->list()->model()->index(0, 0)).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(navigations.size(), 1);
    EXPECT_EQ(navigations[0].screen, AppScreen::compliance);
}

// Both requests cover the same days, so requestedAt alone sets the order: l2 of 10 February comes
// before l1 of the 20th, although it is handed over second.
TEST_F(DashboardScreenTest, PendingLeaveOldestFirstWithUnknownRequesters)
{
    const auto request = [](const QString &id, const QString &staffId, int requestedDay) {
        TimeOffRequestModel r;
        r.id = id;
        r.staffId = staffId;
        r.startDate = QDateTime(QDate(2025, 4, 1), QTime(0, 0));
        r.endDate = QDateTime(QDate(2025, 4, 4), QTime(0, 0));
        r.requestedAt = QDateTime(QDate(2025, 2, requestedDay), QTime(9, 0));
        return r;
    };
    fake->pending = {request(u"l1"_s, u"s1"_s, 20), request(u"l2"_s, u"nobody"_s, 10)};
    auto screen = open({u"dates"_s});
    EXPECT_EQ(dashRowTexts(screen->leaveCard()),
              (QStringList{u"Unknown | 01 Apr \u2014 04 Apr 2025"_s, u"Staff s1 | 01 Apr \u2014 04 Apr 2025"_s}));
    fake->pending.clear();
    screen = open({u"dates"_s});
    EXPECT_EQ(screen->leaveCard()->lineText(), u"No pending time off requests."_s);
    // A row carries its own navigation target, here the rota.
    EXPECT_EQ(screen->unfilledCard()->rows().first().target.screen, AppScreen::rota);
}

// Two base loads overlap, and the one begun last must win whatever the order of the answers.
TEST_F(DashboardScreenTest, ALoadThatEndsAfterANewerOneIsDropped)
{
    DashGate older;
    fake->staffGate = &older;
    auto screen = open();
    DashGate newer;
    // Affects the second load only; the first goes on waiting at the older gate.
    fake->staffGate = &newer;
    fake->staff = {dashStaff(u"n1"_s), dashStaff(u"n2"_s), dashStaff(u"n3"_s)};
    screen->loadBaseData();
    newer.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->staffTile()->numberText(), u"3"_s);
    older.release(); // the first load's two staff arrive last and are dropped
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->staffTile()->numberText(), u"3"_s);
    // The dropped load stops before the rota as well, so there is one request and not two.
    EXPECT_EQ(fake->rotaCalls, 1);

    // Answers after the screen closed touch nothing.
    DashGate late;
    fake->staffGate = &late;
    screen->loadBaseData();
    // Destroys the screen while its load is waiting. The release below then resumes the fake's
    // coroutine with no screen left, and the test passes if nothing touches it.
    screen.reset();
    late.release();
    QCoreApplication::processEvents();
    SUCCEED();
}

// The count of staff calls shows the reloads: 1 from opening, 2 after F5 and 3 after the pull.
TEST_F(DashboardScreenTest, F5AndAPullDownReloadEverything)
{
    auto screen = open();
    ASSERT_EQ(fake->staffCalls, 1);
    screen->activateWindow();
    QTest::keyClick(screen.get(), Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->staffCalls, 2);

    QWidget *viewport = screen->column()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 20));
    // The move is built by hand so that it carries the left button as held. From y = 20 to y = 130
    // the pull is 110 pixels long.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 130), viewport->mapToGlobal(QPointF(100, 130)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 130));
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->staffCalls, 3);
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
}

// Two widths on either side of the switch: stacked at 480, side by side at 1200, where both tiles
// share the row equally.
TEST_F(DashboardScreenTest, TilesStackInACompactWindow)
{
    auto compact = open({u"leave"_s, u"dates"_s}, {480, 900});
    EXPECT_TRUE(compact->tilesStacked());
    auto wide = open({u"leave"_s, u"dates"_s}, {1200, 900});
    EXPECT_FALSE(wide->tilesStacked());
    EXPECT_EQ(wide->staffTile()->width(), wide->clientsTile()->width());
}

#include "dashboard_screen_test.moc"
