// The sponsorship register over a scripted source and the faked directory: how failures read, the record
// form typed into (checks, start values, the bodies it leads to), the open record against delayed
// answers, busy controls and the reload after an action, late answers after the screen closed, the event
// dialogs, the self-check run once, the printed register and its refusals, and the shell's bar.
#include "app/base/app_clock.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/worker_checks/sponsorship_form_dialog.h"
#include "app/ui/screens/worker_checks/sponsorship_screen.h"
#include "app/ui/screens/worker_checks/sponsorship_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/ui/worker_checks/gated_register_calls.h"

#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// The wording expected wherever the server refuses with 403 and SENSITIVE_HR_NOT_PERMITTED. The
// load, a failed event write and the self-check are each compared with this one text, so a change
// of wording in the app is followed here once.
const QString kPermissionText = u"This account cannot see sponsorship and immigration records. An administrator can "
                                u"grant that permission under Office staff."_s;

// Derives the worker id, CoS number and disclaimer from the record id, so an expectation can tell
// whose data is on show: "sp1" gives "e-sp1", "COS-sp1" and "Disclaimer of sp1". Salary, hours and
// permission expiry are left unset, which is why an unchanged correction of this record sends null
// for them.
SponsorshipModel screenSponsorship(const QString &id, const QString &name)
{
    SponsorshipModel s;
    s.id = id;
    s.organisationId = u"org"_s;
    s.staffId = u"e-"_s + id;
    s.staffName = name;
    s.route = u"skilled_worker"_s;
    s.cosNumber = u"COS-"_s + id;
    s.sponsorshipStartedOn = QDate(2025, 2, 3);
    s.disclaimer = u"Disclaimer of "_s + id;
    return s;
}

// Only the id and status vary, so which list an event lands in depends on its status alone. The
// SMS reference stays unset unless a test fills it in.
SponsorEventModel screenEvent(const QString &id, const QString &status)
{
    SponsorEventModel e;
    e.id = id;
    e.organisationId = u"org"_s;
    e.sponsorshipId = u"sp1"_s;
    e.staffName = u"Amara Okafor"_s;
    e.eventType = u"unauthorised_absence_10_days"_s;
    e.detectedOn = QDate(2026, 6, 20);
    e.reportDueBy = QDate(2026, 7, 3);
    e.status = status;
    e.disclaimer = u"Event disclaimer"_s;
    return e;
}

// The held count is the only difference between two reports, so it works as a fingerprint: a line
// reading "2 held, 0 not found, 0 cannot tell" proves which answer reached the screen.
AppendixDReport screenAppendix(qint64 held)
{
    AppendixDReport r;
    r.asOf = QDate(2026, 7, 1);
    r.satisfied = held;
    return r;
}

// Answers from fields, records every call, throws where told; a call named in `gates` waits for its gate.
class ScriptedSponsorship final : public SponsorshipSource, public testsupport::GatedRegisterCalls
{
public:
    QList<SponsorshipModel> list;
    QList<SponsorEventModel> eventList;
    // A null pointer means the call succeeds. writeError is shared by create, update, mark
    // reported and dismiss, so a test sets it once for whichever write it is about to make.
    std::exception_ptr listError, writeError, appendixError, selfCheckError;
    std::map<QString, AppendixDReport> appendix;
    SalaryEvidenceReport salary;
    SponsorSelfCheckReport report;
    // The JSON body of the latest create or update. It is stored before writeError is thrown, so
    // it is filled in even when the write is refused.
    QString draftJson;
    // Starts with a value no test sends, because nullopt is itself a meaningful answer: it shows
    // that markReported ran and was given no reference, while "unset" shows that it never ran.
    std::optional<QString> smsReference = u"unset"_s;

    QCoro::Task<QList<SponsorshipModel>> sponsorships() override
    {
        co_await pass(u"sponsorships"_s);
        // Read only after the gate has opened, so a test may set or change the error while the
        // call is still waiting. The printing test relies on this order.
        if (listError)
            std::rethrow_exception(listError);
        co_return QList<SponsorshipModel>(list); // a copy: co_return moves what it is given
    }
    QCoro::Task<QList<SponsorEventModel>> events() override
    {
        co_await pass(u"events"_s);
        co_return QList<SponsorEventModel>(eventList);
    }
    // The parameters are taken by value, so they live in the coroutine's frame and are still valid
    // after the wait in pass().
    QCoro::Task<void> createSponsorship(SponsorshipDraft draft, QString employeeId) override
    {
        // The employee id is part of the recorded name, so one string both picks the call to hold
        // back and proves which worker was sent, as in "create e2".
        co_await pass(u"create "_s + employeeId);
        draftJson = QString::fromStdString(draft.toJson().dump());
        if (writeError)
            std::rethrow_exception(writeError);
    }
    QCoro::Task<void> updateSponsorship(SponsorshipDraft draft, QString id) override
    {
        co_await pass(u"update "_s + id);
        draftJson = QString::fromStdString(draft.toJson().dump());
        if (writeError)
            std::rethrow_exception(writeError);
    }
    QCoro::Task<AppendixDReport> appendixD(QString id) override
    {
        co_await pass(u"appendixD "_s + id);
        if (appendixError)
            std::rethrow_exception(appendixError);
        // An id without a scripted report answers with 0 held instead of failing. The map is read
        // after the gate, so a held call returns what the map contains when it is released, not
        // when it was asked.
        co_return AppendixDReport(appendix.count(id) ? appendix.at(id) : screenAppendix(0));
    }
    QCoro::Task<SalaryEvidenceReport> salaryEvidence(QString id) override
    {
        // Recorded like the other calls, which lets tests prove that salary evidence was not asked
        // for after a failed checklist or a closed screen.
        co_await pass(u"salary "_s + id);
        co_return SalaryEvidenceReport(salary);
    }
    QCoro::Task<SponsorSelfCheckReport> selfCheck() override
    {
        co_await pass(u"selfCheck"_s);
        if (selfCheckError)
            std::rethrow_exception(selfCheckError);
        co_return SponsorSelfCheckReport(report);
    }
    QCoro::Task<void> markReported(QString id, std::optional<QString> reference) override
    {
        co_await pass(u"reported "_s + id);
        // Kept before the error is thrown, so a refused write still shows which reference was
        // sent.
        smsReference = reference;
        if (writeError)
            std::rethrow_exception(writeError);
    }
    QCoro::Task<void> dismiss(QString id, QString reason) override
    {
        // The reason is part of the recorded name, so its exact text, spaces included, can be
        // checked through calls.
        co_await pass(u"dismiss "_s + id + u" "_s + reason);
        if (writeError)
            std::rethrow_exception(writeError);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Not a coroutine: it passes the request on to the inherited print() and returns that
        // task, so the printed request, file name and print error are held by the base class.
        return print(std::move(request), std::move(fileName));
    }
};

class SponsorshipScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Pins today to 1 July 2026, which the expected dates and the printed file name depend on. It
    // is declared first so that it is in place before the directory and source are built and is
    // released after them.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedSponsorship source;

    // The order matters: the form starts on the first worker, e1, and index 1 of its staff picker
    // is e2.
    SponsorshipScreenTest()
    {
        directory->employees = {testsupport::employee(u"e1"_s, u"Amara Okafor"_s),
                                testsupport::employee(u"e2"_s, u"Ben Adeyemi"_s)};
    }

    // Shows a new screen and returns once its load has ended, whether in content or in failure, so
    // callers check the state themselves. EXPECT is used because ASSERT cannot be used in a
    // function that returns a value.
    SponsorshipScreen *open()
    {
        auto *screen = show(new SponsorshipScreen(host.get(), &source));
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }

    // Meaningful only after a failed load, so the caller checks the load state as well.
    static QString errorText(SponsorshipScreen *screen) { return screen->screenLoad()->errorPage()->message(); }

    /// Clicks the painted button named `name` on a card of `view`.
    static void clickCardButton(QListView *view, const QString &name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            // The position of the name in this role is also the position of the button in the
            // delegate's layout, which is how a name is turned into a place to click. A row
            // without the name gives -1 and is passed over.
            const int button = index.data(SponsorshipRoles::buttonNames).toStringList().indexOf(name);
            if (button < 0)
                continue;
            // The card has to be scrolled into the viewport, and the scroll processed, before its
            // rectangle is read. Otherwise the click could land outside the visible area.
            view->scrollTo(index);
            QCoreApplication::processEvents();
            const QRect rect = view->visualRect(index);
            QStyleOptionViewItem option;
            option.rect = rect;
            // The buttons are painted by the delegate and are not widgets, so there is nothing to
            // find by object name. Asking the delegate for its layout at the card's real width
            // gives the rectangles to aim at.
            const auto geometry =
                qobject_cast<TileRowDelegate *>(view->itemDelegate())->layout(option, index, rect.width());
            ASSERT_GT(geometry.buttons.size(), button);
            // Button rectangles are relative to the card, so the card's top left corner is added
            // to reach viewport coordinates.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              rect.topLeft() + geometry.buttons.at(button).center());
            return;
        }
        // Reached only when no row offers the button. FAIL leaves this helper alone and the
        // calling test runs on, so a missing button may also show up as later failures there.
        FAIL() << "no card button " << name.toStdString();
    }

    // Flattens a card into its title, then the lines of the subtitle, then those of the accent, so
    // a test can compare one plain list. Empty roles are skipped because splitting an empty string
    // would still add one empty entry.
    static QStringList cardTexts(QListView *view, int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        QStringList texts{index.data(Qt::DisplayRole).toString()};
        for (const int role : {TileRoles::subtitle, TileRoles::accent})
            if (const QString text = index.data(role).toString(); !text.isEmpty())
                texts << text.split(u'\n');
        return texts;
    }

    static SponsorshipFormDialog *form() { return dialogNamed<SponsorshipFormDialog>(u"sponsorshipFormDialog"_s); }
    // Types through key events so that the field reacts as it would to a user. The old text is
    // selected first and so replaced. An empty text sends no keys at all, so Delete is pressed to
    // clear the selection.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *edit = root->findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
    }
};

TEST_F(SponsorshipScreenTest, EveryLoadFailureReadsAsTheScreenWordsIt)
{
    struct Case
    {
        const char *what;
        // A null pointer means that step succeeds. The staff fetch comes first, so its error
        // leaves the list of server calls empty.
        std::exception_ptr staffError, listError;
        QString text;
        // The full list of calls expected, not a subset. With only "sponsorships" in it, the case
        // also proves that the events are not asked for once the list has been refused.
        QStringList calls;
    } cases[] = {
        {"the staff fetch stops the load before any server call",
         std::make_exception_ptr(std::runtime_error("The document store is offline")),
         nullptr,
         u"Something went wrong."_s,
         {}},
        {"a refusal of sensitive HR records",
         nullptr,
         std::make_exception_ptr(RotaApiException(403, uR"({"detail":"SENSITIVE_HR_NOT_PERMITTED"})"_s)),
         kPermissionText,
         {u"sponsorships"_s}},
        {"another refusal keeps the server's detail",
         nullptr,
         std::make_exception_ptr(RotaApiException(403, u"Admins only."_s)),
         u"Admins only."_s,
         {u"sponsorships"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The source and directory are shared by the cases, so the record of calls is emptied and
        // both errors are set again for each one.
        source.calls.clear();
        directory->fetchError = c.staffError;
        source.listError = c.listError;
        auto *screen = open();
        EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
        // A plain runtime_error is shown as the general sentence and its own text is not
        // displayed, while an API error shows the server's detail unless that detail is the
        // permission code.
        EXPECT_EQ(errorText(screen), c.text);
        EXPECT_EQ(source.calls, c.calls);
        EXPECT_EQ(screen->screenLoad()->errorPage()->findChild<QPushButton *>()->text(), u"Try again"_s);
        delete screen;
    }
    // Try again after the cause has gone shows the register.
    directory->fetchError = nullptr;
    // Emptied so that the count below covers this last load alone: two employees in the directory,
    // two resolved.
    directory->resolvedStaff.clear();
    source.listError = nullptr;
    auto *screen = open();
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_EQ(directory->resolvedStaff.size(), 2);
}

TEST_F(SponsorshipScreenTest, WorkersListAndTheEmptyRegister)
{
    auto *screen = open();
    EXPECT_EQ(screen->findChild<QLabel *>(u"sponsoredWorkersHeading"_s)->text(), u"Sponsored workers (0)"_s);
    EXPECT_TRUE(screen->findChild<QLabel *>(u"noSponsorships"_s)->isVisible());
    EXPECT_TRUE(screen->addButton()->isVisible());
    // With no records there is no server disclaimer to show, so the screen falls back on a text of
    // its own. Only its opening is compared.
    EXPECT_EQ(screen->disclaimerText().left(38), u"This is a record of what your organisa"_s);
    delete screen;

    SponsorshipModel ending = screenSponsorship(u"sp1"_s, u"Amara Okafor"_s);
    // Thirty days after 1 July 2026 is 31 July 2026, the date expected on the card below. The
    // second worker has no expiry date.
    ending.visaExpiresOn = testsupport::fixedToday(30);
    source.list = {ending, screenSponsorship(u"sp2"_s, u"Ben Adeyemi"_s)};
    source.eventList = {screenEvent(u"ev1"_s, u"detected"_s)};
    screen = open();
    EXPECT_EQ(screen->findChild<QLabel *>(u"sponsoredWorkersHeading"_s)->text(), u"Sponsored workers (2)"_s);
    EXPECT_FALSE(screen->findChild<QLabel *>(u"noSponsorships"_s)->isVisible());
    EXPECT_EQ(cardTexts(screen->workerList(), 0),
              (QStringList{u"Amara Okafor"_s, u"Skilled Worker"_s, u"Sponsored since 03 Feb 2025"_s,
                           u"Permission on file expires 31 Jul 2026"_s}));
    EXPECT_EQ(screen->workerList()->model()->index(1, 0).data(SponsorshipRoles::cardName).toString(),
              u"sponsorshipCard_sp2"_s);
    // The first sponsorship's disclaimer heads the screen even though the events carry another.
    EXPECT_EQ(screen->disclaimerText(), u"Disclaimer of sp1"_s);
}

TEST_F(SponsorshipScreenTest, FormChecksSalaryAndHoursAsTyped)
{
    const QString number = u"Enter a number, e.g. 12.50 (no currency symbol)"_s;
    struct Case
    {
        QString cos, salary, hours;
        // nullopt means that no error is shown, which is not the same as a valid form: the row
        // with a blank CoS number has neither error, yet Save stays off.
        std::optional<QString> salaryError, hoursError;
        bool valid;
        // Pence are cut after two decimals, not rounded: 29600.999 gives 2,960,099, where rounding
        // would give 2,960,100. One decimal counts as tenths, so 29600.5 gives 2,960,050. A
        // currency sign, a thousands comma or a trailing point is refused.
        std::optional<qint64> pence;
        // The upper limit is inclusive: 168 hours pass and 168.5 do not. "inf" is refused as not
        // being a number of hours, so it never reaches the limit check's message.
        std::optional<double> weekly;
    } cases[] = {
        {u"C1"_s, u"£29,600"_s, QString(), number, {}, false, {}, {}},
        {u"C1"_s, u"29,600"_s, QString(), number, {}, false, {}, {}},
        {u"C1"_s, u"29600"_s, QString(), {}, {}, true, 2'960'000, {}},
        {u"C1"_s, u"29600.999"_s, QString(), {}, {}, true, 2'960'099, {}},
        {u"C1"_s, u"29600.5"_s, u"37.5"_s, {}, {}, true, 2'960'050, 37.5},
        {u"C1"_s, u"12."_s, QString(), number, {}, false, {}, {}},
        {u"C1"_s, u"-5"_s, QString(), u"Enter a non-negative number"_s, {}, false, {}, {}},
        {u"C1"_s, QString(), u"168"_s, {}, {}, true, {}, 168.0},
        {u"C1"_s, QString(), u"168.5"_s, {}, u"A week has 168 hours"_s, false, {}, {}},
        {u"C1"_s, QString(), u"inf"_s, {}, u"Enter a number of hours, e.g. 37.5"_s, false, {}, {}},
        {u"C1"_s, QString(), u"-2"_s, {}, u"Enter a non-negative number"_s, false, {}, {}},
        {u"C1"_s, QString(), QString(), {}, {}, true, {}, {}},
        {u"   "_s, QString(), QString(), {}, {}, false, {}, {}},
    };
    // Passing nullopt as the record opens the form for adding. One dialog serves all the rows,
    // which works because type() replaces the whole field, so nothing is left over from the row
    // before.
    SponsorshipFormDialog dialog(directory->employees, testsupport::fixedToday(), std::nullopt, host.get());
    dialog.show();
    auto *save = dialog.findChild<QPushButton *>(u"saveSponsorship"_s);
    EXPECT_FALSE(save->isEnabled()); // the first worker is chosen, but there is no CoS number yet
    for (const Case &c : cases) {
        const std::string what = QString(c.cos + u"|"_s + c.salary + u"|"_s + c.hours).toStdString();
        type(&dialog, u"cosNumberField"_s, c.cos);
        type(&dialog, u"cosSalaryField"_s, c.salary);
        type(&dialog, u"cosHoursField"_s, c.hours);
        EXPECT_EQ(dialog.salaryError(), c.salaryError) << what;
        EXPECT_EQ(dialog.hoursError(), c.hoursError) << what;
        // The label is checked as well as the accessor, so an error that is worked out but not
        // shown, or not cleared afterwards, also fails.
        EXPECT_EQ(dialog.findChild<QLabel *>(u"cosSalaryFieldError"_s)->text(), c.salaryError.value_or(QString()))
            << what;
        EXPECT_EQ(save->isEnabled(), c.valid) << what;
        // The result is read only for rows that could be saved. For the others only the error
        // texts and the disabled Save button are checked.
        if (c.valid) {
            EXPECT_EQ(dialog.currentResult().salaryPence, c.pence) << what;
            EXPECT_EQ(dialog.currentResult().hoursPerWeek, c.weekly) << what;
        }
    }
    // The spaces around the number are dropped in the result. The fields not touched here show the
    // start values: first worker, health and care route, today as the start date and no permission
    // expiry.
    type(&dialog, u"cosNumberField"_s, u"  C2G7 "_s);
    EXPECT_EQ(dialog.currentResult().cosNumber, u"C2G7"_s);
    EXPECT_EQ(dialog.currentResult().employeeId, u"e1"_s);
    EXPECT_EQ(dialog.currentResult().route, u"health_and_care_worker"_s);
    EXPECT_EQ(dialog.currentResult().startedOn, testsupport::fixedToday());
    EXPECT_EQ(dialog.currentResult().visaExpiresOn, std::nullopt);

    // Without employees there is nobody to attach the record to, so a CoS number alone must not
    // enable Save.
    SponsorshipFormDialog empty({}, testsupport::fixedToday(), std::nullopt, host.get());
    empty.show();
    type(&empty, u"cosNumberField"_s, u"C1"_s);
    EXPECT_FALSE(empty.findChild<QPushButton *>(u"saveSponsorship"_s)->isEnabled());
}

TEST_F(SponsorshipScreenTest, CorrectingStartsFromTheRecordAndKeepsAnUnknownRoute)
{
    SponsorshipModel record = screenSponsorship(u"sp1"_s, u"Amara Okafor"_s);
    // A route that the picker does not offer by name. It is shown as "Other route", but the result
    // must still carry "graduate", or saving an unrelated correction would overwrite the stored
    // route.
    record.route = u"graduate"_s;
    record.cosSalaryPence = 2'960'000;
    record.cosHoursPerWeek = 40.0;
    record.visaExpiresOn = QDate(2028, 1, 19);
    record.notes = u"Renewed"_s;
    SponsorshipFormDialog dialog(directory->employees, testsupport::fixedToday(), record, host.get());
    EXPECT_EQ(dialog.windowTitle(), u"Correct the record"_s);
    // The worker of an existing record cannot be changed: there is a name label in place of the
    // picker, and the result has no employee id.
    EXPECT_EQ(dialog.findChild<QComboBox *>(u"sponsorshipStaffPicker"_s), nullptr);
    bool named = false;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        named = named || label->text() == u"Amara Okafor"_s;
    EXPECT_TRUE(named);
    // Stored pence are written out as pounds with two decimals, 2,960,000 as "29600.00", and must
    // read back as the same number when nothing is edited, as checked further down.
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"cosSalaryField"_s)->text(), u"29600.00"_s);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"cosHoursField"_s)->text(), u"40.0"_s);
    EXPECT_EQ(dialog.findChild<QComboBox *>(u"sponsorshipRoutePicker"_s)->currentText(), u"Other route"_s);
    EXPECT_EQ(dialog.findChild<QPushButton *>(u"visaExpiryField"_s)->text(), u"19 Jan 2028"_s);
    const SponsorshipFormResult unchanged = dialog.currentResult();
    EXPECT_EQ(unchanged.employeeId, std::nullopt);
    EXPECT_EQ(unchanged.route, u"graduate"_s);
    EXPECT_EQ(unchanged.salaryPence, 2'960'000);
    EXPECT_EQ(unchanged.hoursPerWeek, 40.0);
    EXPECT_EQ(unchanged.startedOn, QDate(2025, 2, 3));
}

TEST_F(SponsorshipScreenTest, AddAndCorrectSendTheirBodiesThenReload)
{
    source.list = {screenSponsorship(u"sp1"_s, u"Amara Okafor"_s)};
    auto *screen = open();
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    SponsorshipFormDialog *dialog = form();
    ASSERT_NE(dialog, nullptr);
    auto *staff = dialog->findChild<QComboBox *>(u"sponsorshipStaffPicker"_s);
    staff->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, so setting the index in code is not
    // enough and the signal is sent by hand.
    Q_EMIT staff->activated(1);
    type(dialog, u"cosNumberField"_s, u" C2G7R41 "_s);
    type(dialog, u"cosSalaryField"_s, u"29600.5"_s);
    // Holds the write open so that the busy state can be looked at. The gate must exist before
    // Save is clicked.
    const auto gate = source.gate(u"create e2"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveSponsorship"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"create e2"_s); }));
    // While the write runs every action control is off.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->addButton()->isEnabled());
    EXPECT_TRUE(screen->workerList()->model()->index(0, 0).data(TileRoles::disabled).toBool());
    // The first load has already recorded "sponsorships". Clearing the calls makes the next one
    // stand for the reload.
    source.calls.clear();
    // Set before the write is released, so the reload is caught halfway: the saved message is
    // already on the bar while the screen is still loading.
    source.gate(u"sponsorships"_s);
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"sponsorships"_s); }));
    EXPECT_EQ(bar(), u"Sponsorship record saved."_s);
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::loading);
    source.gates.at(u"sponsorships"_s)->finish();
    // Removes the gates so that the reload after the correction below is not held.
    source.gates.clear();
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    // Parsing ignores the line breaks in the expected text, but ordered_json keeps the order of
    // keys and compares it too. Blank hours are left out of a new record's body, while a missing
    // permission expiry is sent as null.
    EXPECT_EQ(nlohmann::ordered_json::parse(source.draftJson.toStdString()),
              nlohmann::ordered_json::parse(R"({"route":"health_and_care_worker","cos_number":"C2G7R41","notes":"",
                  "sponsorship_started_on":"2026-07-01","visa_expires_on":null,"cos_salary_pence":2960050})"));

    clickCardButton(screen->workerList(), u"editSponsorship_sp1"_s);
    dialog = form();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveSponsorship"_s), Qt::LeftButton);
    // The message appears before the reload has finished, so waiting for the text alone would let
    // the test run on while the screen is still busy.
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Sponsorship record corrected."_s && !screen->isBusy(); }));
    // Saving without an edit sends the record's own values back. Unlike the body for a new record,
    // a correction also names the blank hours, as null.
    EXPECT_EQ(source.draftJson.toStdString(),
              R"({"route":"skilled_worker","cos_number":"COS-sp1","notes":"","cos_salary_pence":null,)"
              R"("cos_hours_per_week":null,"sponsorship_started_on":"2025-02-03","visa_expires_on":null})");
}

TEST_F(SponsorshipScreenTest, AFailedWriteShowsItsTextAndReloadsNothing)
{
    source.list = {screenSponsorship(u"sp1"_s, u"Amara Okafor"_s)};
    source.eventList = {screenEvent(u"ev1"_s, u"detected"_s)};
    auto *screen = open();
    // Cleared after the first load so that the exact comparison below would expose any reload.
    source.calls.clear();
    // The permission code sits in the middle of a longer sentence here, so it must be found within
    // the detail and not only when it is the whole text.
    source.writeError =
        std::make_exception_ptr(RotaApiException(403, u"refused: SENSITIVE_HR_NOT_PERMITTED for this account"_s));
    screen->chooseSection(SponsorshipScreen::Section::events);
    clickCardButton(screen->openEventList(), u"markReported_ev1"_s);
    QDialog *dialog = dialogNamed(u"markReportedDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"confirmMarkReported"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), kPermissionText);
    // Gives an unwanted reload time to start, otherwise the check on the calls could pass too
    // early.
    settle();
    EXPECT_EQ(source.calls, QStringList{u"reported ev1"_s});
    EXPECT_EQ(source.smsReference, std::nullopt); // an empty reference sends none
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->openEventList()->model()->rowCount(), 1);
}

TEST_F(SponsorshipScreenTest, TheOpenRecordShowsOnlyItsLatestOpeningsReports)
{
    source.list = {screenSponsorship(u"spA"_s, u"Amara Okafor"_s), screenSponsorship(u"spB"_s, u"Ben Adeyemi"_s)};
    source.appendix[u"spA"_s] = screenAppendix(1);
    source.appendix[u"spB"_s] = screenAppendix(2);
    auto *screen = open();
    // Holds back the first record's checklist so that the second record is opened and fully shown
    // before the first answer arrives.
    const auto gateA = source.gate(u"appendixD spA"_s);
    clickCardButton(screen->workerList(), u"openSponsorship_spA"_s);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"appendixD spA"_s); }));
    EXPECT_NE(screen->findChild<QWidget *>(u"sponsorshipDetailProgress"_s), nullptr);
    clickCardButton(screen->workerList(), u"openSponsorship_spB"_s);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->detailTexts().contains(u"Checked 01 Jul 2026. 2 held, 0 not found, 0 cannot tell."_s); }));
    // The late answer for spA would bring the line with 1 held. It must be dropped because spB is
    // now the open record.
    gateA->finish();
    settle();
    settle();
    EXPECT_EQ(screen->openRecordId(), u"spB"_s);
    EXPECT_TRUE(screen->detailTexts().contains(u"CoS COS-spB"_s));
    EXPECT_FALSE(screen->detailTexts().contains(u"Checked 01 Jul 2026. 1 held, 0 not found, 0 cannot tell."_s));

    // Closed and opened again while the first reopening is in flight: the later opening wins.
    screen->openRecord(u"spB"_s);
    // Calling openRecord for the record that is already open closes it. The sequence below depends
    // on this: open, close, open.
    EXPECT_EQ(screen->openRecordId(), std::nullopt);
    source.appendix[u"spB"_s] = screenAppendix(7);
    const auto slow = source.gate(u"appendixD spB"_s);
    screen->openRecord(u"spB"_s);
    screen->openRecord(u"spB"_s);
    // Only the opening already under way stays held, through the pointer kept in slow. The next
    // opening finds no gate and is answered at once with 7 held.
    source.gates.erase(u"appendixD spB"_s);
    screen->openRecord(u"spB"_s);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->detailTexts().contains(u"Checked 01 Jul 2026. 7 held, 0 not found, 0 cannot tell."_s); }));
    // The held call reads the map on its release and so returns 9. The record id is the same for
    // both openings, so comparing ids could not tell them apart; the screen must still show 7.
    source.appendix[u"spB"_s] = screenAppendix(9);
    slow->finish();
    settle();
    settle();
    EXPECT_TRUE(screen->detailTexts().contains(u"Checked 01 Jul 2026. 7 held, 0 not found, 0 cannot tell."_s));

    // A failed checklist fetch shows its text alone and asks for no salary evidence.
    screen->openRecord(u"spB"_s);
    // The line above closed spB, so opening spA starts from nothing, and the cleared calls show
    // exactly what that opening asks for.
    source.calls.clear();
    source.appendixError = std::make_exception_ptr(RotaApiException(500, u"Checklist unavailable."_s));
    clickCardButton(screen->workerList(), u"openSponsorship_spA"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->detailTexts().contains(u"Checklist unavailable."_s); }));
    EXPECT_EQ(source.calls, QStringList{u"appendixD spA"_s});
    EXPECT_FALSE(screen->detailTexts().contains(u"CoS COS-spA"_s));
}

TEST_F(SponsorshipScreenTest, LateAnswersAfterTheScreenClosedChangeNothing)
{
    source.list = {screenSponsorship(u"sp1"_s, u"Amara Okafor"_s)};
    auto *screen = open();
    const auto appendixGate = source.gate(u"appendixD sp1"_s);
    const auto selfCheckGate = source.gate(u"selfCheck"_s);
    screen->openRecord(u"sp1"_s);
    screen->chooseSection(SponsorshipScreen::Section::selfCheck);
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"selfCheck"_s); }));
    // Destroys the screen while both requests are waiting. Their answers arrive afterwards and
    // must not touch it or post to the bar.
    delete screen;
    appendixGate->finish();
    selfCheckGate->finish();
    settle();
    settle();
    EXPECT_TRUE(bar().isEmpty());
    // Salary evidence is the step after the checklist, so its absence shows that the record's load
    // stopped when the screen went away.
    EXPECT_FALSE(source.calls.contains(u"salary sp1"_s));
}

TEST_F(SponsorshipScreenTest, EventsSectionAndItsTwoDialogs)
{
    SponsorEventModel reported = screenEvent(u"ev2"_s, u"reported"_s);
    reported.smsReference = u"SMS-9"_s;
    // One event of each kind: detected is open, reported is closed, and archived is a status the
    // screen does not know.
    source.eventList = {screenEvent(u"ev1"_s, u"detected"_s), reported, screenEvent(u"ev3"_s, u"archived"_s)};
    auto *screen = open();
    screen->chooseSection(SponsorshipScreen::Section::events);
    settle();
    EXPECT_EQ(screen->openEventList()->model()->rowCount(), 1);
    EXPECT_EQ(screen->closedEventList()->model()->rowCount(), 2); // an unknown status is closed
    EXPECT_FALSE(screen->findChild<QFrame *>(u"noOpenSponsorEvents"_s)->isVisible());
    EXPECT_EQ(cardTexts(screen->closedEventList(), 0),
              (QStringList{u"Amara Okafor"_s, u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s,
                           u"Recorded as reported."_s, u"SMS reference SMS-9"_s}));
    // A closed event offers no buttons, so it can no longer be reported or dismissed from its
    // card.
    EXPECT_EQ(screen->closedEventList()->model()->index(1, 0).data(TileRoles::buttons).toStringList(), QStringList{});

    clickCardButton(screen->openEventList(), u"dismissEvent_ev1"_s);
    QDialog *dialog = dialogNamed(u"dismissEventDialog"_s);
    ASSERT_NE(dialog, nullptr);
    auto *confirm = dialog->findChild<QPushButton *>(u"confirmDismiss"_s);
    auto *reason = dialog->findChild<QPlainTextEdit *>(u"dismissReasonField"_s);
    EXPECT_FALSE(confirm->isEnabled());
    QTest::keyClicks(reason, u"   "_s);
    EXPECT_FALSE(confirm->isEnabled());
    // Typed after the three spaces already in the field, so the reason has blanks at both ends.
    // The recorded call below shows that it is trimmed before it is sent.
    QTest::keyClicks(reason, u"On agreed unpaid leave  "_s);
    EXPECT_TRUE(confirm->isEnabled());
    // Emptied before confirming, so the reload after the write finds no events and the empty
    // notice has to appear.
    source.eventList = {};
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Event set aside."_s && !screen->isBusy(); }));
    EXPECT_TRUE(source.calls.contains(u"dismiss ev1 On agreed unpaid leave"_s));
    EXPECT_TRUE(screen->findChild<QFrame *>(u"noOpenSponsorEvents"_s)->isVisible());
    EXPECT_EQ(screen->section(), SponsorshipScreen::Section::events); // the section stays across reloads
}

TEST_F(SponsorshipScreenTest, SelfCheckRunsOnceAndShowsItsCards)
{
    // No staff name is set, which leads to "Unnamed worker" on the card. The permission date is
    // one day before the fixed today and therefore reads as expired on 30 Jun 2026.
    SponsorSelfCheckWorker w;
    w.sponsorshipId = u"sp1"_s;
    w.staffId = u"e1"_s;
    w.cosNumber = u"C1"_s;
    w.visaExpiresOn = testsupport::fixedToday(-1);
    w.openEvents = 1;
    source.report.asOf = QDate(2026, 7, 1);
    source.report.sponsorshipsChecked = 1;
    source.report.workers = QList<SponsorSelfCheckWorker>{w};
    source.report.disclaimer = u"Self-check disclaimer"_s;
    source.selfCheckError = std::make_exception_ptr(RotaApiException(403, u"SENSITIVE_HR_NOT_PERMITTED"_s));
    auto *screen = open();
    screen->chooseSection(SponsorshipScreen::Section::selfCheck);
    ASSERT_TRUE(waitUntil([&] { return !screen->selfCheckTexts().isEmpty(); }));
    EXPECT_EQ(screen->selfCheckTexts(), QStringList{kPermissionText});

    source.selfCheckError = nullptr;
    // Drops the failed attempt from the record. A failure does not count as the one run, so
    // choosing the section again must ask once more.
    source.calls.clear();
    const auto gate = source.gate(u"selfCheck"_s);
    QTest::mouseClick(screen->findChild<QPushButton *>(u"sponsorshipSection_selfCheck"_s), Qt::LeftButton);
    // The second click comes while the first request is still held and must not start another one.
    QTest::mouseClick(screen->findChild<QPushButton *>(u"sponsorshipSection_selfCheck"_s), Qt::LeftButton);
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return screen->selfCheckList()->model()->rowCount() == 1; }));
    EXPECT_EQ(screen->selfCheckTexts(), QStringList{u"1 sponsorship(s) checked on 01 Jul 2026 · 0 with gaps."_s});
    EXPECT_EQ(cardTexts(screen->selfCheckList(), 0),
              (QStringList{u"Unnamed worker"_s, u"No Appendix D row reported as missing."_s,
                           u"1 open event(s), 0 past the deadline."_s, u"Permission on file expired 30 Jun 2026"_s}));
    EXPECT_EQ(screen->disclaimerText(), u"Self-check disclaimer"_s);
    screen->refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    screen->chooseSection(SponsorshipScreen::Section::selfCheck);
    settle();
    // One call in total, despite the double click, the refresh and choosing the section again: a
    // successful result is kept.
    EXPECT_EQ(source.calls.count(u"selfCheck"_s), 1);
}

TEST_F(SponsorshipScreenTest, PrintingRefusesWithoutRecordsAndPrintsTheRegister)
{
    const auto gate = source.gate(u"sponsorships"_s);
    // Shown directly because open() waits for the load to end, and here the load is held by the
    // gate.
    auto *screen = show(new SponsorshipScreen(host.get(), &source));
    settle();
    EXPECT_FALSE(screen->printAction()->isEnabled());
    // Called directly because the print action is disabled at this point. The method has its own
    // refusal, worded differently for records still loading and for a failed load.
    screen->printRegister();
    EXPECT_EQ(bar(), u"Cannot print - the records have not loaded yet."_s);
    source.listError = std::make_exception_ptr(RotaApiException(500, u"Down"_s));
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    source.gates.clear();
    screen->printRegister();
    EXPECT_EQ(bar(), u"Cannot print - the records could not be loaded. Retry first."_s);

    source.listError = nullptr;
    SponsorshipModel soon = screenSponsorship(u"sp1"_s, u"Amara Okafor"_s);
    // Counts against the 90 days: 89 days ahead is 28 September 2026.
    soon.visaExpiresOn = testsupport::fixedToday(89);
    SponsorshipModel ended = screenSponsorship(u"sp2"_s, u"Ben Adeyemi"_s);
    ended.visaExpiresOn = testsupport::fixedToday(10);
    // The permission runs out in 10 days, but the sponsorship ended 30 days ago, so the record is
    // left out of the expiring count. It is still printed as a row.
    ended.sponsorshipEndedOn = testsupport::fixedToday(-30);
    SponsorshipModel later = screenSponsorship(u"sp3"_s, u"Chidi Nwosu"_s);
    // One day past the limit, so it is not counted either. That leaves 1 of the 3 records for the
    // subtitle.
    later.visaExpiresOn = testsupport::fixedToday(91);
    source.list = {soon, ended, later};
    screen->screenLoad()->errorPage()->findChild<QPushButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->printAction()->isEnabled(); }));
    screen->printAction()->trigger();
    // Waits for the end of printing as well as for the request, so that the second print below
    // does not start during the first.
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value() && !screen->isPrinting(); }));
    EXPECT_EQ(source.printed->title, u"Sponsorship Records"_s);
    EXPECT_EQ(source.printed->subtitle, u"3 records · 1 with permission expiring within 90 days"_s);
    EXPECT_EQ(source.printed->headers.size(), 15);
    ASSERT_EQ(source.printed->sections.size(), 1);
    EXPECT_EQ(source.printed->sections.first().rows.size(), 3);
    EXPECT_TRUE(source.printed->landscape);
    EXPECT_EQ(source.printed->emptyMessage, u"No sponsorship records."_s);
    EXPECT_EQ(source.printedFile, u"sponsorship-records-2026-07-01.pdf"_s);

    // The cause of a failed print is not shown; the bar carries a general sentence in place of "No
    // printer".
    source.printError = std::make_exception_ptr(std::runtime_error("No printer"));
    screen->printRegister();
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Could not print the records. Please try again."_s; }));
}

TEST_F(SponsorshipScreenTest, NarrowWindowsPutPrintAloneOnTheShellBar)
{
    hostSize = QSize(560, 700);
    host->resize(hostSize);
    auto *screen = open();
    // The title is awaited first, as a sign that the screen has handed its content to the shell,
    // before the actions are read.
    ASSERT_TRUE(waitUntil([&] { return controller->content().title() == u"Sponsorship"_s; }));
    const QList<QAction *> actions = controller->content().actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->objectName(), u"print-sponsorship-shell"_s);
    EXPECT_TRUE(actions.first()->isEnabled());
    // The bar must hold the screen's own action object, not a lookalike, so its enabled state and
    // its trigger belong to the screen.
    EXPECT_EQ(screen->shellPrintAction(), actions.first());
}

} // namespace TAVRIN_UNIT
} // namespace
