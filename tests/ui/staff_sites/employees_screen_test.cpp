// The staff register and its dialog over a scripted back end: the list's filters and empty texts,
// delete outcomes, print refusals, the dialog's field messages (a refused save showing the first field in error,
// errors going as soon as they are mended, a function's refusal without its code), the save (one "createEmployee"
// however often Save is pressed, username clash, the server down, a deleted document), app access and the link-code
// dialog.
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/snack_bar.h"

#include "platform/cloud/cloud_error.h"
#include "tests/support/run_task.h"
#include "tests/ui/staff_sites/fake_staff_source.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using stafftest::FakeStaffSource;
using stafftest::person;

// Each test scripts m_source, opens the real screen over it with make(), drives widgets by object
// name and then checks the snack bar, the visible rows or the log of calls the fake kept. Answers
// the screen reads while opening must be scripted before make(); later ones, such as a failing
// save, can be set afterwards.
class EmployeesScreenTest : public ::testing::Test
{
protected:
    std::unique_ptr<EmployeesScreen> make()
    {
        // The screen works against the address of m_source, so the fixture's member has to outlive
        // it, and it does because the screen is a local of the test.
        auto screen = std::make_unique<EmployeesScreen>(std::nullopt, nullptr, &m_source);
        screen->resize(1100, 800);
        screen->show();
        QTest::qWait(10); // the background loads
        return screen;
    }

    static QString bar(QWidget *w) { return SnackBar::current(w) ? SnackBar::current(w)->text() : QString(); }
    // Needs a snack bar to be showing; unlike bar() it has no answer for none.
    static SnackBar::Kind barKind(QWidget *w) { return SnackBar::current(w)->kind(); }

    // Without an employee the dialog starts a new record, with one it edits that record. The task
    // is run to its end first, so the pointer returned is the dialog the screen then reports, or
    // null.
    EmployeeDialog *open(EmployeesScreen &screen, std::optional<EmployeeModel> employee = std::nullopt)
    {
        testsupport::runTask(screen.showEmployeeDialog(std::move(employee)));
        return screen.openDialog();
    }

    static QLineEdit *edit(EmployeeDialog *d, const QString &name) { return d->findChild<QLineEdit *>(name); }
    static QString error(EmployeeDialog *d, const QString &name) { return d->field(name)->errorText(); }

    /// Fills what a new record needs.
    static void fillNew(EmployeeDialog *d, const QString &name)
    {
        // A name, an employment type and a date of birth are what an otherwise empty form is
        // refused for; the date is left to the caller, which sets it on formState().
        edit(d, u"employeeName"_s)->setText(name);
        auto *employment = d->findChild<QComboBox *>(u"employeeEmployment"_s);
        employment->setCurrentIndex(employment->findData(u"permanent"_s));
        d->findChild<QLineEdit *>(u"employeeDob"_s); // picked through the calendar in use; set directly here
    }

    FakeStaffSource m_source;
};

TEST_F(EmployeesScreenTest, FiltersAndEmptyTexts)
{
    // Capitals in the name and lower case in the status test two opposite rules: the search
    // ignores case, the status filter does not.
    EmployeeModel::Fields anna = person(u"2"_s, u"ANNA Shah"_s).fields();
    anna.contractStatus = u"active"_s;
    m_source.staff = {person(u"1"_s, u"Joanne Hill"_s), EmployeeModel(anna), person(u"3"_s, u"Ben Ray"_s)};
    auto screen = make();
    // Attached after the first load, so it counts only what filtering and live changes do to the
    // model.
    QSignalSpy resets(screen->listView()->model(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(screen->visibleIds(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // Matches inside words as well as at their start: "ann" is in Joanne and in ANNA, but not in
    // Ben Ray.
    screen->searchField()->setText(u"ann"_s);
    EXPECT_EQ(screen->visibleIds(), (QStringList{u"1"_s, u"2"_s}));
    // The search text stays in force, so Ben is still out and the status filter narrows the two
    // matches to one.
    screen->setFilters(u"Active"_s, std::nullopt);
    EXPECT_EQ(screen->visibleIds(), QStringList{u"1"_s}) << "\"active\" in lower case is not \"Active\"";
    screen->searchField()->setText(u"zz"_s);
    EXPECT_EQ(screen->emptyText(), u"No employees match your search or filters"_s);
    // With no staff at all the text changes although "zz" is still in the search field: the choice
    // depends on whether the register holds anyone, not on whether a filter is set.
    m_source.live->set({});
    EXPECT_EQ(screen->emptyText(), u"No employees found"_s);
    EXPECT_EQ(resets.count(), 0) << "rows change one by one, never by a reset";
}

TEST_F(EmployeesScreenTest, AnUnreadOrganisationWarnsUntilARetryReadsIt)
{
    m_source.directory->organizationError = std::make_exception_ptr(std::runtime_error("permission denied"));
    auto screen = make();
    EXPECT_TRUE(screen->organizationNotice()->isVisible());
    EXPECT_TRUE(screen->dialogContext().organizationFailed);
    EmployeeDialog *d = open(*screen);
    EXPECT_NE(d->findChild<QLabel *>(u"employeeOrgWarning"_s), nullptr);
    d->reject();
    // The retry reads the organisation again, so the scripted error has to go first; the result
    // arrives later, hence the wait for the notice to hide.
    m_source.directory->organizationError = nullptr;
    QTest::mouseClick(screen->findChild<QPushButton *>(u"employeesOrgRetry"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->organizationNotice()->isVisible(); }, 2000));
    EXPECT_FALSE(screen->dialogContext().organizationFailed);
}

TEST_F(EmployeesScreenTest, APickedPhotoIsSentAsJpegUnderAFixedName)
{
    m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The picked name carries path steps and markup, none of which may reach the store: the upload
    // is named photo.jpg whatever was picked.
    m_source.picked = PickedFile{png, u"../../holiday <b>snap</b>.png"_s};
    auto screen = make();
    EmployeeDialog *d = open(*screen, m_source.staff.front());
    testsupport::runTask(d->uploadPhoto());
    EXPECT_TRUE(m_source.calls.contains(u"upload:photo.jpg"_s));
    // FF D8 opens a JPEG stream, while a PNG starts with other bytes, so a file passed through as
    // picked would fail here.
    EXPECT_TRUE(m_source.uploaded.startsWith("\xFF\xD8")) << "re-encoded as JPEG";
    EXPECT_TRUE(d->findChild<QLabel *>(u"employeePhoto"_s)->property("hasPhoto").toBool());

    // The log is emptied first, or the upload made above would still be found in it.
    m_source.calls.clear();
    // The .png ending does not help: the bytes do not decode as an image, so nothing is uploaded.
    m_source.picked = PickedFile{QByteArray("not a picture"), u"x.png"_s};
    testsupport::runTask(d->uploadPhoto());
    EXPECT_FALSE(m_source.calls.contains(u"upload:photo.jpg"_s));
}

TEST_F(EmployeesScreenTest, ARowOpensItsMenuAndEditOpensTheDialog)
{
    m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
    auto screen = make();
    QListView *list = screen->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    auto *menu = screen->findChild<QMenu *>(u"employeeRowMenu"_s);
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels, (QStringList{u"Edit"_s, u"Right to work"_s, u"Live-in agreements"_s, u"Driving licence"_s,
                                   u"Skills for Care record"_s, u"Delete"_s}));
    menu->findChild<QAction *>(u"edit"_s)->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->openDialog() != nullptr; }, 2000));
    EXPECT_EQ(screen->openDialog()->findChild<QPushButton *>(u"employeeSave"_s)->text(), u"Update Employee"_s);
    EXPECT_EQ(screen->openDialog()->findChild<QLineEdit *>(u"employeeName"_s)->text(), u"Ann Lee"_s);

    // "Driving licence" opens the worker's licence card, not a placeholder.
    menu->findChild<QAction *>(u"drivingLicence"_s)->trigger();
    QDialog *licence = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == u"drivingLicenceCardDialog"_s && top->isVisible())
                    licence = qobject_cast<QDialog *>(top);
            return licence != nullptr;
        },
        2000));
    EXPECT_EQ(licence->windowTitle(), u"Driving licence — Ann Lee"_s);
    licence->close();
}

TEST_F(EmployeesScreenTest, TheCalendarButtonOpensThatPersonsAvailabilityGrid)
{
    std::optional<ScreenContext> opened;
    // The registered factory takes the place of the availability page and keeps the context it was
    // given, so the test can see which person was passed on.
    ScreenRegistry::registerScreen(AppScreen::shiftAvailability, [&](const ScreenContext &context, QWidget *parent) {
        opened = context;
        auto *page = new QWidget(parent);
        page->setObjectName(u"availabilityPage"_s);
        return page;
    });
    m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
    auto screen = make();
    QListView *list = screen->listView();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The button is hit by position, 68 pixels in from the row's right edge and halfway down; a
    // change to the row's layout means a change here.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 68, row.center().y()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened.has_value(); }, 2000));
    EXPECT_EQ(opened->screen, AppScreen::shiftAvailability);
    ASSERT_NE(opened->pendingAvailabilityEmployee, nullptr) << "the grid of that person, not the list of all";
    EXPECT_EQ(opened->pendingAvailabilityEmployee->id(), u"a"_s);
    EXPECT_EQ(opened->label, u"Ann Lee Availability"_s);
    EXPECT_EQ(screen->findChild<QMenu *>(u"employeeRowMenu"_s), nullptr) << "the button is not the row";
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen.get()) != nullptr; }));
    PageOver::current(screen.get())->closePage();
    // The factory refers to a local of this test, so the registry must drop it before the test
    // returns.
    ScreenRegistry::unregisterScreen(AppScreen::shiftAvailability);
}

// A record whose screen is not built in this program opens as a page over the register with the way back,
// never as a window of its own.
TEST_F(EmployeesScreenTest, ARecordNotBuiltHereOpensAsAPageOverTheRegister)
{
    auto screen = make();
    // An empty factory means there is no page to build, which leads to the placeholder. The
    // setting belongs to the class, not to this one screen.
    EmployeesScreen::setConnectInstructionsPageFactory({});
    screen->openConnectInstructions();
    PageOver *over = PageOver::current(screen.get());
    ASSERT_NE(over, nullptr);
    ASSERT_NE(qobject_cast<PlaceholderScreen *>(over->page()), nullptr);
    EXPECT_FALSE(over->page()->isWindow());
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<PlaceholderScreen *>(top), nullptr);
    over->closePage();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen.get()) == nullptr; }));
}

TEST_F(EmployeesScreenTest, DeleteOutcomes)
{
    // An unset status means that the server's answer holds no item for the person, and throws
    // means that the call itself fails. storeDeleted says whether the document is deleted as well,
    // and finished is what deleteConfirmed returns.
    struct Case
    {
        const char *name;
        std::optional<QString> status;
        std::optional<QString> error;
        bool throws;
        bool storeDeleted;
        bool finished;
        QString bar;
        SnackBar::Kind kind;
    };
    // Shown when the server blocks a delete without a reason of its own; a reason it gives
    // replaces this text.
    const QString advice =
        u"Related records still reference Ann Lee, so they were not deleted. Mark them as a leaver instead."_s;
    // The document goes only when the server no longer has the person: deleted, not found or no
    // item. A blocked delete keeps it yet still returns true, so true does not mean that the
    // person is gone. Only the failed call returns false, and it shows an error where the others
    // show a warning.
    const std::vector<Case> cases = {
        {"deleted", u"deleted"_s, std::nullopt, false, true, true, u"Ann Lee deleted"_s, SnackBar::Kind::warning},
        {"not found", u"not_found"_s, std::nullopt, false, true, true, u"Ann Lee deleted"_s, SnackBar::Kind::warning},
        {"no item", std::nullopt, std::nullopt, false, true, true, u"Ann Lee deleted"_s, SnackBar::Kind::warning},
        {"blocked", u"blocked"_s, std::nullopt, false, false, true, advice, SnackBar::Kind::warning},
        {"blocked with error", u"blocked"_s, u"Kept: rota shifts on this server still refer to them."_s, false, false,
         true, u"Kept: rota shifts on this server still refer to them."_s, SnackBar::Kind::warning},
        {"server fails", std::nullopt, std::nullopt, true, false, false,
         u"Error deleting: Something went wrong. Please try again."_s, SnackBar::Kind::error},
    };
    for (const Case &c : cases) {
        m_source = FakeStaffSource();
        m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
        m_source.deleteThrows = c.throws;
        if (c.status)
            m_source.deleteResult.results = {BulkDeleteResultItem{u"srv-a"_s, u"Ann Lee"_s, *c.status, c.error}};
        auto screen = make();
        EXPECT_EQ(testsupport::runTask(screen->deleteConfirmed(m_source.staff.front())), c.finished) << c.name;
        EXPECT_EQ(m_source.calls.contains(u"deleteEmployee:a"_s), c.storeDeleted) << c.name;
        EXPECT_EQ(bar(screen.get()), c.bar) << c.name;
        EXPECT_EQ(barKind(screen.get()), c.kind) << c.name;
    }
}

TEST_F(EmployeesScreenTest, PrintIsRefusedUntilTheListHasLoaded)
{
    // The list is held back here, so the screen stays in its loading state and printing stops
    // before a report is built.
    m_source.listPending = true;
    auto waiting = make();
    testsupport::runTask(waiting->printStaffReport());
    EXPECT_EQ(bar(waiting.get()), u"Cannot print — the staff list is still loading."_s);
    // This screen goes before the source it reads from is replaced.
    waiting.reset();

    m_source = FakeStaffSource();
    auto screen = make();
    m_source.live->fail(u"denied"_s);
    testsupport::runTask(screen->printStaffReport());
    EXPECT_EQ(bar(screen.get()), u"Cannot print — the staff list failed to load. Retry once it has loaded."_s);

    m_source = FakeStaffSource();
    m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
    auto loaded = make();
    testsupport::runTask(loaded->printStaffReport());
    ASSERT_TRUE(m_source.printed.has_value());
    EXPECT_EQ(m_source.printed->title, u"Staff Details"_s);
    EXPECT_EQ(m_source.printed->subtitle, u"1 staff"_s);
    EXPECT_TRUE(m_source.calls.last().startsWith(u"print:Staff_Details_"_s));
}

TEST_F(EmployeesScreenTest, TheStaffReportNamesEachPersonsSiteOnTheServerAndElseThePlaceOfService)
{
    EmployeeModel::Fields withPlace = person(u"c"_s, u"Cal Reed"_s).fields();
    withPlace.placeOfService = u"Harbour Road"_s;
    m_source.staff = {person(u"a"_s, u"Ann Lee"_s), person(u"b"_s, u"Bob Hale"_s), EmployeeModel(withPlace),
                      person(u"d"_s, u"Dee Moss"_s)};
    m_source.siteList = {SiteModel(SiteModel::Fields{.id = u"s1"_s, .name = u"North"_s}),
                         SiteModel(SiteModel::Fields{.id = u"s2"_s, .name = u"South"_s})};
    // Person id to site id: Ann is at South, Bob at North, Dee at a site that is not in the list,
    // and Cal has no entry at all.
    m_source.branches = {{u"a"_s, u"s2"_s}, {u"b"_s, u"s1"_s}, {u"d"_s, u"gone"_s}};
    auto screen = make();
    testsupport::runTask(screen->printStaffReport());
    ASSERT_TRUE(m_source.printed.has_value());
    ASSERT_EQ(m_source.printed->sections.size(), 1);
    QHash<QString, QString> siteOf;
    // Column 0 is the name and column 7 the site, so a new column before the site would shift what
    // is read here.
    for (const ReportRow &row : m_source.printed->sections[0].rows)
        siteOf.insert(row[0], row[7]);
    EXPECT_EQ(siteOf.value(u"Ann Lee"_s), u"South"_s);
    EXPECT_EQ(siteOf.value(u"Bob Hale"_s), u"North"_s);
    EXPECT_EQ(siteOf.value(u"Cal Reed"_s), u"Harbour Road"_s) << "no server site: the place of service";
    EXPECT_EQ(siteOf.value(u"Dee Moss"_s), u"-"_s) << "a site that is gone names nothing";
}

TEST_F(EmployeesScreenTest, FieldMessagesOfANewRecord)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>(u"employeeDialogTitle"_s)->text(), u"New Employee"_s);
    EXPECT_EQ(error(d, u"employeeDob"_s), u"Required"_s) << "from the first frame";
    edit(d, u"employeeEmail"_s)->setText(u"not-an-address"_s);
    // Qt's number parser accepts "nan", so parsing alone would let this through; the field also
    // has to check that the value is a real number.
    edit(d, u"employeeContractHours"_s)->setText(u"nan"_s);
    // 50 is above the Max Hrs of 48 that a new form starts with, so the minimum is the field in
    // error.
    edit(d, u"employeeMinHours"_s)->setText(u"50"_s);
    edit(d, u"employeeHourlyRate"_s)->setText(u"£12"_s);
    EXPECT_FALSE(d->validate());
    struct Case
    {
        QString field, message;
    };
    for (const Case &c :
         std::vector<Case>{{u"employeeName"_s, u"Required"_s},
                           {u"employeeDob"_s, u"Required"_s},
                           {u"employeeEmail"_s, u"Enter a valid email address"_s},
                           {u"employeeEmployment"_s, u"Required"_s},
                           {u"employeeContractHours"_s, u"Enter a number of hours, e.g. 37.5"_s},
                           {u"employeeMinHours"_s, u"Min Hrs cannot be more than Max Hrs"_s},
                           {u"employeeHourlyRate"_s, u"Enter a number, e.g. 12.50 (no currency symbol)"_s}})
        EXPECT_EQ(error(d, c.field), c.message) << c.field.toStdString();
    auto *role = d->findChild<QComboBox *>(u"employeeRole"_s);
    role->setCurrentIndex(role->findData(u"Other"_s));
    EXPECT_EQ(edit(d, u"employeeOtherRole"_s)->text(), u"Team Leader"_s) << "the typed role starts with the role";
    edit(d, u"employeeOtherRole"_s)->clear();
    EXPECT_FALSE(d->validate());
    EXPECT_EQ(error(d, u"employeeOtherRole"_s), u"Required"_s);
}

TEST_F(EmployeesScreenTest, ARefusedSaveShowsTheFirstFieldInErrorAndErrorsGoAsSoonAsTheyAreMended)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    ASSERT_NE(d, nullptr);
    d->resize(720, 420); // the pay fields lie well below the fold
    fillNew(d, u"Cara Doyle"_s);
    screen->formState().dateOfBirth = QDate(1990, 4, 1);
    // Before the first attempt a bad value shows nothing yet.
    QLineEdit *rate = edit(d, u"employeeOtRate"_s);
    rate->setText(u"£12"_s);
    EXPECT_EQ(error(d, u"employeeOtRate"_s), QString());

    // The save validates first and stops there, so nothing is created; it then moves to the first
    // field in error.
    testsupport::runTask(d->save());
    EXPECT_EQ(m_source.calls.count(u"createEmployee"_s), 0);
    EXPECT_EQ(error(d, u"employeeOtRate"_s), u"Enter a number, e.g. 12.50 (no currency symbol)"_s);
    EXPECT_EQ(FormField::firstError(d), d->field(u"employeeOtRate"_s));
    // The dialog's own focus child is asked for, which does not depend on the window being active
    // on the machine that runs the test.
    EXPECT_EQ(d->focusWidget(), rate);
    // Scrolled into view: the field lies inside its scroll area's viewport.
    auto *scroll = d->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The input's rectangle is translated into viewport coordinates, so contains() demands that
    // the whole input is in view, not just an edge of it.
    const QRect inView(rate->mapTo(scroll->viewport(), QPoint(0, 0)), rate->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << inView.y() << " of " << scroll->viewport()->height();

    // Mended: the error goes at once; a field emptied after the attempt says Required at once.
    rate->setText(u"12.50"_s);
    EXPECT_EQ(error(d, u"employeeOtRate"_s), QString());
    // The refused save has turned on checking as the user types, so no second attempt is needed
    // for this message.
    edit(d, u"employeeName"_s)->clear();
    EXPECT_EQ(error(d, u"employeeName"_s), u"Required"_s);
    QTest::keyClicks(edit(d, u"employeeName"_s), u"C"_s);
    EXPECT_EQ(error(d, u"employeeName"_s), QString());
}

TEST_F(EmployeesScreenTest, AFunctionsRefusalReadsWithoutItsCodeAndNamesKeepToTheServersLength)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    ASSERT_NE(d, nullptr);
    // The input stops at the length the server accepts, 200, so typing cannot produce the refusal
    // scripted below.
    EXPECT_EQ(edit(d, u"employeeName"_s)->maxLength(), 200);
    fillNew(d, u"Cara Doyle"_s);
    screen->formState().dateOfBirth = QDate(1990, 4, 1);
    // The error carries a code, a message and a status; only the message, after "Error: ", is for
    // the user.
    m_source.createFailure = std::make_exception_ptr(
        CallableError(u"invalid-argument"_s, u"\"name\" must be at most 200 characters."_s, 400));
    testsupport::runTask(d->save());
    // The bar is over the dialog, not over the screen as after a completed save.
    EXPECT_EQ(bar(d), u"Error: \"name\" must be at most 200 characters."_s);
    EXPECT_EQ(barKind(d), SnackBar::Kind::error);
}

TEST_F(EmployeesScreenTest, ANewRecordIsCreatedOnceAndPushedToTheServer)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    fillNew(d, u"Cara Doyle"_s);
    screen->formState().dateOfBirth = QDate(1990, 4, 1);
    auto *save = d->findChild<QPushButton *>(u"employeeSave"_s);
    EXPECT_EQ(save->text(), u"Save Employee"_s);
    // Started but not run to its end: the coroutine goes as far as its first suspension and
    // returns, so the button can be checked while the save is in flight.
    auto first = d->save();
    EXPECT_FALSE(save->isEnabled()) << "a save in flight disables the button";
    // Calling save() directly gets past the disabled button, so the save itself must ignore a
    // second call; one create in the log shows that it did.
    auto second = d->save();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return screen->openDialog() == nullptr || !screen->openDialog()->isVisible(); }, 2000));
    EXPECT_EQ(m_source.calls.count(u"createEmployee"_s), 1);
    EXPECT_TRUE(m_source.calls.contains(u"employmentDetails"_s));
    EXPECT_FALSE(m_source.calls.contains(u"fetchEmployees"_s)) << "no username, email or phone: no roster read";
    EXPECT_EQ(bar(screen.get()), u"Cara Doyle added successfully"_s);
    EXPECT_EQ(barKind(screen.get()), SnackBar::Kind::success);
    // The test types no hours, so 20 and 48 are the values a new form starts with.
    EXPECT_EQ(m_source.written.front().minHours(), 20);
    EXPECT_EQ(m_source.written.front().maxHours(), 48);
}

TEST_F(EmployeesScreenTest, AStartBeforeTheDateOfBirthIsRefusedNamingBoth)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    fillNew(d, u"Cara Doyle"_s);
    screen->formState().dateOfBirth = QDate(1990, 4, 1);
    // Half a year before the birth date; both are put on the form state, which the save reads,
    // without the date picker.
    screen->formState().startDate = QDate(1989, 9, 30);
    testsupport::runTask(d->save());
    EXPECT_EQ(error(d, u"employeeStart"_s), u"The start date 30/09/1989 is before the date of birth 01/04/1990"_s);
    EXPECT_FALSE(m_source.calls.contains(u"createEmployee"_s)) << "nothing is written";
    ASSERT_EQ(screen->openDialog(), d);

    // A start after the date of birth is taken.
    screen->formState().startDate = QDate(2010, 4, 1);
    testsupport::runTask(d->save());
    EXPECT_EQ(m_source.calls.count(u"createEmployee"_s), 1);
}

TEST_F(EmployeesScreenTest, DatePickersAndLeaverBadgesCountFromTheRegistersClock)
{
    EmployeeModel::Fields gone = person(u"g"_s, u"Gail Moss"_s).fields();
    gone.serviceEndDate = QDateTime(QDate(2026, 2, 27), QTime(0, 0), QTimeZone::utc());
    EmployeeModel::Fields going = person(u"h"_s, u"Hal Ward"_s).fields();
    going.serviceEndDate = QDateTime(QDate(2026, 3, 20), QTime(0, 0), QTimeZone::utc());
    m_source.staff = {EmployeeModel(gone), EmployeeModel(going)};
    auto screen = make();
    // Gone before the clock's 2 March 2026, leaving after it: whatever the machine's date.
    const QAbstractItemModel *rows = screen->listView()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    QStringList badges;
    for (int r = 0; r < rows->rowCount(); ++r)
        badges << rows->index(r, 0).data(RecordTableRoles::firstCustomRole).toString();
    badges.sort();
    EXPECT_EQ(badges, (QStringList{u"Leaving 20 Mar"_s, u"Left 27 Feb 2026"_s}));

    EmployeeDialog *d = open(*screen);
    // The fake's date, not the machine's: the pickers must agree with it on any day the test runs.
    const QDate today = m_source.todayDate;
    QTest::mouseClick(d->findChild<QPushButton *>(u"holidayAddDate"_s), Qt::LeftButton);
    QDialog *picker = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = d->findChild<QDialog *>(u"employeeDatePicker"_s)) != nullptr && picker->isVisible(); }));
    auto *calendar = picker->findChild<QCalendarWidget *>();
    EXPECT_EQ(calendar->selectedDate(), today);
    EXPECT_EQ(calendar->minimumDate(), today);
    EXPECT_EQ(calendar->maximumDate(), today.addDays(365));
    picker->reject();
    QTest::mouseClick(d->findChild<QPushButton *>(u"holidayAddRange"_s), Qt::LeftButton);
    QDialog *range = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (range = d->findChild<QDialog *>(u"employeeRangePicker"_s)) != nullptr && range->isVisible(); }));
    for (QDateEdit *edit : range->findChildren<QDateEdit *>()) {
        EXPECT_EQ(edit->date(), today);
        EXPECT_EQ(edit->minimumDate(), today);
    }
    range->reject();
    d->reject();
}

TEST_F(EmployeesScreenTest, HolidayDatesAreAddedInOrderAndRemovedOneRowAtATime)
{
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    QListView *list = d->holidayList();
    ASSERT_TRUE(list);
    const auto shown = [list] {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data().toString();
        return out;
    };
    EXPECT_TRUE(list->isHidden());
    // isVisibleTo(d) asks whether the label would show if the dialog did, so the answer does not
    // depend on the dialog being on screen.
    EXPECT_TRUE(d->findChild<QLabel *>(u"noHolidays"_s)->isVisibleTo(d));

    // A range, then a day inside it (already held) and one before it: sorted, each day once.
    d->addHolidays(QDate(2026, 3, 2), QDate(2026, 3, 4));
    d->addHolidays(QDate(2026, 3, 3));
    d->addHolidays(QDate(2026, 2, 27));
    // Three days from the range, nothing from the repeated 3 March and one from 27 February make
    // four rows.
    EXPECT_EQ(shown(), (QStringList{u"Fri, 27 Feb 2026"_s, u"Mon, 02 Mar 2026"_s, u"Tue, 03 Mar 2026"_s,
                                    u"Wed, 04 Mar 2026"_s}));
    EXPECT_FALSE(list->isHidden());
    EXPECT_FALSE(d->findChild<QLabel *>(u"noHolidays"_s)->isVisibleTo(d));

    // A click on a row's remove glyph takes that day alone, as a removal (the other rows stay as they are).
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    d->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->isVisible(); }));
    list->scrollTo(list->model()->index(1, 0));
    const QRect row = list->visualRect(list->model()->index(1, 0));
    // The remove glyph is hit 16 pixels in from the right edge of row 1, which is 2 March.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 16, row.center().y()));
    EXPECT_EQ(screen->formState().holidays, (QList<QDate>{QDate(2026, 2, 27), QDate(2026, 3, 3), QDate(2026, 3, 4)}));
    EXPECT_EQ(shown(), (QStringList{u"Fri, 27 Feb 2026"_s, u"Tue, 03 Mar 2026"_s, u"Wed, 04 Mar 2026"_s}));
    // A click on the day's text removes nothing; Delete on the current row does.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 12, first.center().y()));
    EXPECT_EQ(list->model()->rowCount(), 3);
    // After the first removal row 2 is 4 March, so that is the day the Delete key takes.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(screen->formState().holidays, (QList<QDate>{QDate(2026, 2, 27), QDate(2026, 3, 3)}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 2);
    d->reject();
}

TEST_F(EmployeesScreenTest, SaveStopsAndWarnsAsTheBackEndsAnswer)
{
    // setUp changes the fake or the form just before the save. closed says whether the save goes
    // through and the dialog is accepted, which also decides where the snack bar appears.
    struct Case
    {
        const char *name;
        std::function<void(FakeStaffSource &, EmployeesScreen &, EmployeeDialog *)> setUp;
        QString bar;
        SnackBar::Kind kind;
        bool closed;
    };
    // The cases fall into two groups. A clash, an unreadable roster or a missing document keeps
    // the dialog open, because the record was not saved. A stopped server closes it, because the
    // document was updated and only the server's half is missing; the warning then asks for a
    // re-save.
    const std::vector<Case> cases = {
        {"username clash",
         [](FakeStaffSource &, EmployeesScreen &, EmployeeDialog *d) {
             // Compared without the spaces and without regard to case, this equals Ben's ben.ray;
             // the message quotes it trimmed but in the capitals typed.
             edit(d, u"employeeUsername"_s)->setText(u" BEN.RAY "_s);
         },
         u"The username \"BEN.RAY\" is already used by another staff member."_s, SnackBar::Kind::neutral, false},
        {"roster unreadable",
         [](FakeStaffSource &s, EmployeesScreen &, EmployeeDialog *d) {
             // The roster is needed only when there is something to compare, so an e-mail address
             // is typed to make the save read it.
             s.rosterReadFails = true;
             edit(d, u"employeeEmail"_s)->setText(u"ann@example.org"_s);
         },
         u"Could not check this against the rest of your staff just now, so nothing was saved. Please try again."_s,
         SnackBar::Kind::warning, false},
        {"server stopped", [](FakeStaffSource &s, EmployeesScreen &, EmployeeDialog *) { s.serverDown = true; },
         u"Ann Lee updated, but their pay and contract details could not be sent to Ostrail. Re-save to retry."_s,
         SnackBar::Kind::warning, true},
        {"server stopped with an end date",
         [](FakeStaffSource &s, EmployeesScreen &screen, EmployeeDialog *) {
             // An end date raises the stakes of the same failure: the document has the leaver date
             // but the server has not, so the text says that access is still active.
             s.serverDown = true;
             screen.formState().serviceEndDate = QDate(2026, 12, 31);
         },
         u"Ann Lee updated, but THIS PERSON HAS NOT BEEN OFFBOARDED — their Ostrail access is still active, because "
         u"the leaver "
         u"date did not reach the server. Re-save to retry."_s,
         SnackBar::Kind::warning, true},
        {"document deleted", [](FakeStaffSource &s, EmployeesScreen &, EmployeeDialog *) { s.updateFails = true; },
         u"Error: Something went wrong. Please try again."_s, SnackBar::Kind::error, false},
    };
    for (const Case &c : cases) {
        m_source = FakeStaffSource();
        EmployeeModel::Fields ben = person(u"b"_s, u"Ben Ray"_s).fields();
        ben.username = u"ben.ray"_s;
        m_source.staff = {person(u"a"_s, u"Ann Lee"_s), EmployeeModel(ben)};
        auto screen = make();
        EmployeeDialog *d = open(*screen, m_source.staff.front());
        ASSERT_NE(d, nullptr) << c.name;
        // Runs after the screen and dialog are open, so the scripted failure meets the save and
        // not the loading.
        c.setUp(m_source, *screen, d);
        testsupport::runTask(d->save());
        // A save that closes the dialog reports over the screen; one that does not reports over
        // the dialog still in front.
        QWidget *anchor = c.closed ? static_cast<QWidget *>(screen.get()) : static_cast<QWidget *>(d);
        EXPECT_EQ(bar(anchor), c.bar) << c.name;
        EXPECT_EQ(barKind(anchor), c.kind) << c.name;
        EXPECT_EQ(d->result() == QDialog::Accepted, c.closed) << c.name;
        if (!c.closed)
            d->reject();
    }
}

TEST_F(EmployeesScreenTest, TheSiteFieldNeedsTwoSitesAndSaysWhenTheyCouldNotBeRead)
{
    const auto site = [](const QString &id, const QString &name) {
        return SiteModel(SiteModel::Fields{.id = id, .name = name});
    };
    // field says whether the site box is offered, and warning whether the label about unreadable
    // sites is there instead.
    struct Case
    {
        const char *name;
        QList<SiteModel> sites;
        bool fail;
        bool field;
        bool warning;
    };
    // With no site or one there is nothing to choose, so the field is left out without a word; a
    // failed read leaves it out as well, and the warning tells the two apart.
    const std::vector<Case> cases = {
        {"no site", {}, false, false, false},
        {"one site", {site(u"s1"_s, u"North"_s)}, false, false, false},
        {"two sites", {site(u"s1"_s, u"North"_s), site(u"s2"_s, u"South"_s)}, false, true, false},
        {"unreadable", {}, true, false, true},
    };
    for (const Case &c : cases) {
        m_source = FakeStaffSource();
        m_source.staff = {person(u"a"_s, u"Ann Lee"_s)};
        m_source.siteList = c.sites;
        m_source.sitesFail = c.fail;
        m_source.branches = {{u"a"_s, u"s2"_s}};
        auto screen = make();
        EmployeeDialog *d = open(*screen, m_source.staff.front());
        auto *field = d->findChild<QComboBox *>(u"employeeSiteBranch"_s);
        EXPECT_EQ(field != nullptr, c.field) << c.name;
        EXPECT_EQ(d->findChild<QLabel *>(u"employeeBranchesUnreadable"_s) != nullptr, c.warning) << c.name;
        if (field) {
            EXPECT_EQ(field->currentText(), u"South"_s) << "opens at the person's branch";
            EXPECT_EQ(field->itemText(0), u"No site"_s);
            // Entry 0 is "No site". Saving with it records exactly one move whose target is
            // nullopt, rather than an empty id or no move at all.
            field->setCurrentIndex(0);
            testsupport::runTask(d->save());
            EXPECT_EQ(m_source.branchMoves, (QList<std::optional<QString>>{std::nullopt})) << "moved to no site";
        }
        d->reject();
    }
}

TEST_F(EmployeesScreenTest, GoingBackFromADuplicateKeepsTheDialogOpenAndWritesNothing)
{
    EmployeeModel::Fields old = person(u"b"_s, u"Ben Ray"_s).fields();
    old.email = u"ben@example.org"_s;
    // An end date in the past marks Ben as a leaver; leavers still count as duplicates, and the
    // question names him as one.
    old.serviceEndDate = QDateTime(QDate(2025, 1, 31), QTime(0, 0), QTimeZone::utc());
    m_source.staff = {EmployeeModel(old)};
    auto screen = make();
    EmployeeDialog *d = open(*screen);
    fillNew(d, u"Benjamin Ray"_s);
    screen->formState().dateOfBirth = QDate(1990, 4, 1);
    // The names differ, so the match rests on the e-mail address alone, once its spaces are
    // trimmed and its case is ignored.
    edit(d, u"employeeEmail"_s)->setText(u" BEN@example.org "_s);
    // The save waits for the answer to the question, so it cannot be run to its end in one go;
    // this flag, set after the co_await, tells when it has come back.
    bool finished = false;
    // The lambda outlives its coroutine's suspension: its captures are read after the first co_await.
    const auto body = [&]() -> QCoro::Task<void> {
        co_await d->save();
        finished = true;
    };
    auto running = body();
    QDialog *question = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (question = d->findChild<QDialog *>(u"duplicateStaffDialog"_s)) != nullptr; }, 2000));
    // Only the text before the first full stop followed by a line break is compared; the address
    // appears in lower case, not as typed.
    EXPECT_EQ(question->findChild<QLabel *>(u"duplicateText"_s)->text().section(u".\n"_s, 0, 0),
              u"Ben Ray (a past leaver) already has the same email address (ben@example.org)"_s);
    QTest::mouseClick(question->findChild<QPushButton *>(u"duplicateBack"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }, 2000));
    EXPECT_FALSE(m_source.calls.contains(u"createEmployee"_s));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(edit(d, u"employeeName"_s)->text(), u"Benjamin Ray"_s);
    EXPECT_TRUE(d->findChild<QPushButton *>(u"employeeSave"_s)->isEnabled());
}

TEST_F(EmployeesScreenTest, AppAccessFollowsTheStoredRecordAndTheLinkCodeDialogShowsTheCode)
{
    EmployeeModel::Fields f = person(u"a"_s, u"Ann Lee"_s).fields();
    f.phone = u"+447700900123"_s;
    // Having WhatsApp is not enough for sending: the admin's setting is a separate flag, and it is
    // left unset here.
    f.hasWhatsapp = true;
    m_source.staff = {EmployeeModel(f)};
    WhatsAppDeliveryEntry entry;
    // The delivery log is matched by the server's id for the person, srv-a, not by the document id
    // a.
    entry.staffId = u"srv-a"_s;
    entry.outcome = u"FAILED"_s;
    entry.createdAt = QDateTime(QDate(2026, 3, 2), QTime(14, 30));
    m_source.log.entries = {entry};
    auto screen = make();
    EmployeeDialog *d = open(*screen, m_source.staff.front());
    auto *whatsapp = d->findChild<QPushButton *>(u"sendLinkCodeWhatsApp"_s);
    EXPECT_FALSE(whatsapp->isEnabled()) << "the WhatsApp setting is unset on the stored record";
    EXPECT_EQ(d->findChild<QLabel *>(u"whatsAppLinkText"_s)->text(),
              u"Turn on WhatsApp for this person and save to use this."_s);
    EXPECT_FALSE(d->findChild<QPushButton *>(u"emailConnectInstructions"_s)->isEnabled());
    auto *status = d->findChild<QLabel *>(u"deliveryStatus"_s);
    EXPECT_TRUE(status->text().startsWith(u"Has WhatsApp · last message "_s));
    EXPECT_EQ(status->property("role").toString(), u"fieldError"_s) << "FAILED shows in the error colour";

    testsupport::runTask(d->generateLinkCode());
    auto *dialog = d->findChild<QDialog *>(u"linkCodeDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"linkCode"_s)->text(), u"K7P2Q9XD"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"linkCodeValidity"_s)->text(),
              u"Connects one device. Valid until it expires or you generate a new one."_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"linkCodeCopy"_s), Qt::LeftButton);
    EXPECT_EQ(bar(d), u"Link code copied."_s);

    // The server answers WhatsApp and e-mail as not sent.
    EmployeeModel::Fields on = f;
    // The same person with the setting on and an address; the dialog is given this record
    // directly, so it goes by what it is handed and not by the fake's list.
    on.whatsappNotificationsEnabledByAdmin = true;
    on.email = u"ann@example.org"_s;
    d->reject();
    EmployeeDialog *again = open(*screen, EmployeeModel(on));
    EXPECT_TRUE(again->findChild<QPushButton *>(u"sendLinkCodeWhatsApp"_s)->isEnabled());
    // The button is now enabled, yet the send still reports failure: being allowed to send and the
    // server being able to are separate.
    testsupport::runTask(again->sendLinkCodeOnWhatsApp());
    EXPECT_EQ(bar(again), u"WhatsApp messaging is not set up on this server, so no invitation was sent."_s);
    EXPECT_EQ(barKind(again), SnackBar::Kind::error);
}

} // namespace TAVRIN_UNIT
} // namespace
