// The organisation profile screen over a scripted source: the pages it shows while the two stores load
// or fail, what a save sends to each store and in which order, the holiday-unit question, the logo, the
// directors, the organisation code, values the lists do not know, and the regulator registration section.
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/admin/profile/cqc_registration_section.h"
#include "app/ui/layout/leave_question.h"
#include "app/ui/screens/admin/profile/organization_profile_screen.h"
#include "app/ui/screens/admin/profile/organization_profile_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/delivery/file_picker.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

/// A poll timer the test ticks by hand.
class ProfileTestTimer final : public PollTimer
{
public:
    // The slot belongs to the fake source. The timer only borrows it, so the source has to outlive
    // any stream that holds this timer.
    explicit ProfileTestTimer(std::function<void()> *slot) : m_slot(slot) {}
    // The interval is ignored and nothing runs on its own: the tick is parked in the slot, and a
    // poll happens when a test calls it.
    void start(std::chrono::milliseconds, std::function<void()> tick) override { *m_slot = std::move(tick); }
    // Leaves the slot empty. Calling an empty std::function throws std::bad_function_call, so
    // tests may tick only while a stream is running.
    void stop() override { *m_slot = {}; }

private:
    std::function<void()> *m_slot;
};

// Builds a complete care organisation and lays the given keys over it. A changed key replaces the
// default value whole, so profileFrom({{"org_code", ""}}) differs from the default in its code
// alone. The tests rely on several defaults, such as the leave year that starts on 31 January
// 2025.
OrganisationModel profileFrom(const Json &changes = Json::object())
{
    Json j = {{"id", "org-1"},
              {"name", "Riverside Care"},
              {"org_code", "RIV123"},
              {"sector", "care"},
              {"currency", "GBP"},
              {"holiday_unit", "days"},
              {"leave_year_start", "2025-01-31"},
              {"min_bookable_leave_hours", 4},
              {"holiday_carry_over", false},
              {"swaps_require_admin_approval", true},
              {"child_entity_label", "Clients"},
              {"child_entity_label_singular", "Client"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        j[it.key()] = it.value();
    return OrganisationModel::fromJson(j);
}

// Stands in for the server and the document writes: the public fields script the answers and the
// lists record what the screen sent. The tests assign a new ProfileFakeSource over the old one
// between rounds, which resets all of it while the address the screens were given stays the same.
class ProfileFakeSource final : public OrganizationProfileSource
{
public:
    OrganisationModel profile = profileFrom();
    // Looked at on every poll, so setting or clearing it takes effect with the next tick.
    std::exception_ptr profileError;
    QList<OrganisationProfileUpdate> updates;
    QList<DocMap> documentWrites;
    QList<std::exception_ptr> updateErrors; ///< thrown by the next updates, in order
    // Unlike updateErrors this is not used up: each document write fails until it is cleared.
    std::exception_ptr documentWriteError;
    QList<QByteArray> uploads;
    std::optional<PickedFile> picked;
    std::optional<CqcRegistration> registration;
    std::exception_ptr registrationError;
    int registrationRequests = 0;
    // Filled when a stream starts its timer and emptied when the timer stops. Calling it runs one
    // poll.
    std::function<void()> tick;

    std::unique_ptr<PollStream<OrganisationModel>> streamOrganisation() override
    {
        // The stream's lambdas capture this source and read its fields at the time of each poll,
        // so a test can change the profile between two ticks without opening a new stream.
        return std::make_unique<PollStream<OrganisationModel>>(
            [this]() -> QCoro::Task<OrganisationModel> {
                if (profileError)
                    std::rethrow_exception(profileError);
                co_return OrganisationModel(profile);
            },
            [](const OrganisationModel &a, const OrganisationModel &b) { return a == b; },
            PollStream<OrganisationModel>::defaultInterval,
            [this] { return std::make_unique<ProfileTestTimer>(&tick); });
    }
    QCoro::Task<void> updateOrganisation(OrganisationProfileUpdate update) override
    {
        // Recorded before any error is thrown, so a refused update counts too. The holiday-unit
        // and failed-write tests depend on that in their expected numbers.
        updates.append(update);
        if (!updateErrors.isEmpty()) {
            // Each call uses up one entry. A null entry lets its call succeed, and so does an
            // empty list, which is how a first attempt can fail and the repeat go through.
            const std::exception_ptr e = updateErrors.takeFirst();
            if (e)
                std::rethrow_exception(e);
        }
        co_return;
    }
    QCoro::Task<void> updateOrganizationFields(DocMap fields) override
    {
        // The attempt is noted before it can fail, so a failing document write still counts as
        // one.
        documentWrites.append(fields);
        if (documentWriteError)
            std::rethrow_exception(documentWriteError);
        co_return;
    }
    QCoro::Task<QString> uploadOrganizationLogo(QByteArray jpeg) override
    {
        uploads.append(jpeg);
        // The number is the count after the append, so the first upload gets logo_1.jpg and the
        // second logo_2.jpg.
        co_return u"http://127.0.0.1:1/logo_%1.jpg"_s.arg(uploads.size());
    }
    QCoro::Task<CqcRegistration> getCqcRegistration() override
    {
        // Counted ahead of the error, so that a test can wait for a request that is going to fail.
        ++registrationRequests;
        if (registrationError)
            std::rethrow_exception(registrationError);
        co_return registration.value_or(CqcRegistration{});
    }
    QCoro::Task<std::optional<PickedFile>> pickLogo() override { co_return picked; }
    // A fixed day, so nothing the screen derives from today's date changes with the day the tests
    // run.
    QDate today() override { return QDate(2026, 7, 1); }
};

// The server's refusal of a holiday-unit change: a 409 whose exception text is the JSON body
// itself. The counts 12 and 3 come back in the dialog text that the test checks.
std::exception_ptr holidayConflict()
{
    const Json detail = {{"detail",
                          {{"error", "HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT"},
                           {"from_unit", "days"},
                           {"to_unit", "hours"},
                           {"affected_staff", 12},
                           {"affected_requests", 3},
                           {"message", "Balances are not converted."}}}};
    return std::make_exception_ptr(RotaApiException(409, QString::fromStdString(detail.dump())));
}

// Shows the screen inside the fixture's host, over a fake source and a fake document directory. A
// test scripts those two first and then calls open(), because the screen begins to load as soon as
// it is shown. The helpers look widgets up by object name in the current screen, so they need one
// to be open.
class OrganizationProfileTest : public testsupport::ScreenHostFixture
{
protected:
    void TearDown() override
    {
        // The pack service is global, and one test adopts a pack of its own; the reset keeps that
        // pack from reaching later tests.
        ProfilePackService::holder().reset();
        ScreenHostFixture::TearDown();
    }

    OrganizationProfileScreen *open()
    {
        screen = show(new OrganizationProfileScreen(host.get(), &source));
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen->isFormShown(); })) << "the form never showed";
        return screen;
    }
    // Returns null when the screen has no child of that name and type. Most callers use the result
    // directly, so a renamed widget ends in a crash and not in a failed expectation.
    template<typename W = QWidget>
    W *find(const QString &name) const
    {
        return screen->findChild<W *>(name);
    }
    // Replaces the whole text by key presses. Unlike setText(), these make the line edit emit
    // textEdited(), as a user's typing does.
    void type(const QString &name, const QString &text)
    {
        QLineEdit *edit = find<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Picks the entry by its data, not its label. Setting the index does not emit activated(), so
    // that signal is sent by hand to stand for a user's choice.
    void choose(const QString &combo, const QVariant &value)
    {
        auto *box = find<QComboBox>(combo);
        const int index = box->findData(value);
        ASSERT_GE(index, 0) << combo.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    /// Presses Save and waits until the save has ended.
    void saveAndWait()
    {
        screen->saveAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isBusy(); }));
        settle();
    }

    /// Where the screen reads the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    ProfileFakeSource source;
    OrganizationProfileScreen *screen = nullptr;
};

TEST_F(OrganizationProfileTest, JoinsTheTwoStoresAndCopiesTheOrganisationCode)
{
    // Address, e-mail and directors come from this document, while name, sector and code come from
    // the source's profile. The form has to show both halves together.
    directory->organization = OrganizationModel::fromMap(
        DocMap{{u"address"_s, DocValue(u"1 Mill Lane"_s)},
               {u"email"_s, DocValue(u"office@riverside.example"_s)},
               {u"directors"_s, DocValue(DocList{DocValue(DocMap{{u"name"_s, DocValue(u"Ada Lovelace"_s)},
                                                                 {u"role"_s, DocValue(u"Chair"_s)}})})}},
        u"org-1"_s);
    open();
    EXPECT_EQ(find<QLineEdit>(u"orgName"_s)->text(), u"Riverside Care"_s);
    EXPECT_EQ(find<QComboBox>(u"orgSector"_s)->currentText(), u"Care"_s);
    EXPECT_EQ(find<QLineEdit>(u"orgAddress"_s)->text(), u"1 Mill Lane"_s);
    EXPECT_EQ(find<QLineEdit>(u"orgEmail"_s)->text(), u"office@riverside.example"_s);
    EXPECT_EQ(find<QListView>(u"directorsList"_s)->model()->rowCount(), 1);
    EXPECT_EQ(find<QLabel>(u"orgCode"_s)->text(), u"RIV123"_s);

    QTest::mouseClick(find<QToolButton>(u"copyOrgCode"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"RIV123"_s);
    EXPECT_EQ(bar(), u"Code copied."_s);

    // The code card alone follows the newest profile.
    source.profile = profileFrom({{"org_code", ""}, {"name", "Changed Elsewhere"}});
    source.tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return find<QLabel>(u"orgCode"_s)->text() == u"Not yet generated"_s; }));
    EXPECT_FALSE(find<QToolButton>(u"copyOrgCode"_s)->isVisibleTo(screen));
    // The new name came in the same poll as the emptied code. Since the code card has already
    // changed, the old name here shows that the poll was handled and the form left alone.
    EXPECT_EQ(find<QLineEdit>(u"orgName"_s)->text(), u"Riverside Care"_s);
}

TEST_F(OrganizationProfileTest, AFailedDocumentReadShowsTheErrorPageAndRetryReadsAgain)
{
    // Only the document read fails and the profile stream works, so one failing store is enough to
    // bring up the error page.
    directory->organizationError = std::make_exception_ptr(std::runtime_error("The read timed out."));
    screen = show(new OrganizationProfileScreen(host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::failed; }));
    // With no form loaded, Save has to answer with a message and send nothing, or it would
    // overwrite the profile with blanks.
    screen->saveAction()->trigger();
    EXPECT_EQ(bar(), u"Still loading — try again in a moment."_s);
    EXPECT_TRUE(source.updates.isEmpty());

    directory->organizationError = nullptr;
    auto *retry = screen->screenLoad()->errorPage()->findChild<QPushButton *>();
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->isFormShown(); }));
}

TEST_F(OrganizationProfileTest, ASaveWritesTheServerThenTheDocumentAndAsksForTheRegistrationAgain)
{
    open();
    // The request made on opening must have been counted before the save, so that the second one
    // at the end can only come from saving.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.registrationRequests == 1; }));
    type(u"defaultHourlyRate"_s, u"12.5"_s);
    choose(u"holidayYearStart"_s, 2);
    type(u"cqcProviderId"_s, u"1-101681210"_s);
    saveAndWait();
    EXPECT_EQ(bar(), u"Profile Saved!"_s);
    ASSERT_EQ(source.updates.size(), 1);
    ASSERT_EQ(source.documentWrites.size(), 1);
    const OrganisationProfileUpdate &sent = source.updates.first();
    // The server takes whole pence and the document takes pounds: the typed 12.5 goes out as 1250
    // here and as 12.5 in the document write below.
    EXPECT_EQ(sent.defaultHourlyRatePence, 1250);
    // The stored start is 31 January 2025. Choosing month 2 keeps the year and the day where it
    // can, and as February 2025 has no 31st the day falls back to 28.
    EXPECT_EQ(sent.leaveYearStart, QDate(2025, 2, 28));
    EXPECT_EQ(sent.cqcProviderId, u"1-101681210"_s);
    EXPECT_EQ(sent.sectorChangeConfirmed, false);
    EXPECT_EQ(sent.holidayUnitChangeAcknowledged, false);
    EXPECT_DOUBLE_EQ(source.documentWrites.first().value(u"defaultHourlyRate"_s).toDouble(), 12.5);
    EXPECT_EQ(source.documentWrites.first().value(u"holidayYearStartMonth"_s).toInteger(), 2);
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.registrationRequests == 2; }));
}

TEST_F(OrganizationProfileTest, UnsavedEditsAskBeforeTheScreenIsLeft)
{
    open();
    LeaveQuestion *leave = LeaveQuestion::of(screen);
    ASSERT_NE(leave, nullptr) << "the profile holds typed work the layout must ask about";
    EXPECT_FALSE(leave->hasWorkToLose()) << "the form as loaded loses nothing";
    type(u"orgPhone"_s, u"01772 000111"_s);
    EXPECT_TRUE(leave->hasWorkToLose());

    // The question is the rota's; keeping on editing keeps the screen.
    bool answered = false;
    // Starts as true, so the false expected later can only have come from the answer to the
    // question.
    bool mayLeave = true;
    // The lambda is kept in a named variable because a coroutine reaches its captures through the
    // closure object. Called on a temporary, it would resume with that object gone.
    auto asking = [&]() -> QCoro::Task<void> {
        mayLeave = co_await leave->confirmLeave();
        answered = true;
    };
    // A QCoro task starts running at once and stops at the co_await, so this call raises the
    // question and returns. The rest runs from the event loop once a button is pressed.
    auto running = asking();
    QDialog *question = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        question = host->window()->findChild<QDialog *>(u"confirmDialog"_s);
        return question && question->isVisible();
    }));
    EXPECT_EQ(question->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Discard unsaved changes?"_s);
    EXPECT_EQ(question->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->text(), u"Discard changes"_s);
    QTest::mouseClick(question->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered; }));
    EXPECT_FALSE(mayLeave);
    EXPECT_TRUE(leave->hasWorkToLose());

    // Given up, it does not ask again; saved, it has nothing to lose.
    leave->workGivenUp();
    EXPECT_FALSE(leave->hasWorkToLose());
    // Giving the work up covers the edits made so far. A new edit counts as work to lose again.
    type(u"orgPhone"_s, u"01772 000222"_s);
    EXPECT_TRUE(leave->hasWorkToLose());
    saveAndWait();
    EXPECT_EQ(bar(), u"Profile Saved!"_s);
    EXPECT_FALSE(leave->hasWorkToLose());
}

TEST_F(OrganizationProfileTest, TheHolidayUnitQuestionDecidesWhetherAnythingIsWritten)
{
    struct Case
    {
        const char *what;
        QString button;
        // The refused first attempt is counted as well: 1 means nothing followed it, and 2 means
        // the update was sent again after the answer.
        int updates;
        int documentWrites;
        QString bar;
    };
    const Case cases[] = {
        {"declined", u"holidayUnitCancel"_s, 1, 0, QString()},
        {"accepted", u"holidayUnitConfirm"_s, 2, 1, u"Profile Saved!"_s},
    };
    for (const Case &c : cases) {
        source = ProfileFakeSource();
        // One error for one call: the first update meets the conflict and an acknowledged repeat
        // finds the list empty and succeeds.
        source.updateErrors = {holidayConflict()};
        open();
        clearBar();
        QTest::mouseClick(find<QPushButton>(u"holidayUnitHours"_s), Qt::LeftButton);
        // Triggered directly and not through saveAndWait(), because the save cannot end until the
        // dialog has been answered.
        screen->saveAction()->trigger();
        QDialog *dialog = dialogNamed(u"holidayUnitChangeDialog"_s);
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_EQ(dialog->findChild<QLabel *>(u"holidayUnitAffected"_s)->text(),
                  u"12 staff record(s) and 3 leave request(s) are affected."_s);
        EXPECT_EQ(dialog->findChild<QPushButton *>(u"holidayUnitConfirm"_s)->text(), u"Switch to hours anyway"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(c.button), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isBusy(); })) << c.what;
        settle();
        EXPECT_EQ(source.updates.size(), c.updates) << c.what;
        EXPECT_EQ(source.documentWrites.size(), c.documentWrites) << c.what;
        EXPECT_EQ(bar(), c.bar) << c.what;
        EXPECT_TRUE(find<QPushButton>(u"holidayUnitHours"_s)->isChecked()) << c.what; // the choice stands
        if (c.updates == 2) {
            EXPECT_EQ(source.updates[1].holidayUnitChangeAcknowledged, true);
        }
        // The old screen goes before the next round replaces the source it reads from. The pointer
        // is cleared so that nothing uses the deleted screen.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(OrganizationProfileTest, AFailedWriteSaysErrorSavingAndKeepsTheEdits)
{
    struct Case
    {
        const char *what;
        bool serverRefuses;
        int documentWrites;
        QString bar;
    };
    // A refusal by the server is shown with the server's own words, while the text of a failed
    // document write is held back behind a general message.
    const Case cases[] = {
        {"server refuses", true, 0, u"Error saving: \"name\" must be a text that is not empty."_s},
        {"document write fails", false, 1, u"Error saving. Please try again."_s},
    };
    for (const Case &c : cases) {
        source = ProfileFakeSource();
        if (c.serverRefuses)
            source.updateErrors = {
                std::make_exception_ptr(RotaApiException(422, u"\"name\" must be a text that is not empty."_s))};
        else
            source.documentWriteError =
                std::make_exception_ptr(std::runtime_error("Missing or insufficient permissions."));
        open();
        type(u"orgWebsite"_s, u"riverside.example"_s);
        saveAndWait();
        EXPECT_EQ(bar(), c.bar) << c.what;
        EXPECT_EQ(source.updates.size(), 1) << c.what;
        // No document write after a refused update shows the order of the two: the server comes
        // first, and its refusal ends the save.
        EXPECT_EQ(source.documentWrites.size(), c.documentWrites) << c.what;
        EXPECT_TRUE(screen->isFormShown()) << c.what;
        EXPECT_EQ(find<QLineEdit>(u"orgWebsite"_s)->text(), u"riverside.example"_s) << c.what;
        delete screen;
        screen = nullptr;
        // The next case reads the bar too, so a message left over from this one must not be taken
        // for its result.
        clearBar();
    }
}

TEST_F(OrganizationProfileTest, EditsSurvivePollsAndAStreamFailure)
{
    open();
    type(u"orgName"_s, u"Riverside Care Ltd"_s);
    source.profile = profileFrom({{"name", "Renamed On Another Desk"}});
    source.tick();
    settle();
    EXPECT_EQ(find<QLineEdit>(u"orgName"_s)->text(), u"Riverside Care Ltd"_s);

    source.profileError = std::make_exception_ptr(RotaApiTimeoutException());
    source.tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return find<QWidget>(u"orgProfileStreamError"_s)->isVisible(); }));
    EXPECT_TRUE(find<QLabel>(u"orgProfileStreamErrorDetail"_s)
                    ->text()
                    .startsWith(u"This will retry on its own once the connection recovers.\n"_s));
    // While the stream error is shown, Save is turned away with the same message as during
    // loading, although the typed name is still held.
    screen->saveAction()->trigger();
    EXPECT_EQ(bar(), u"Still loading — try again in a moment."_s);

    source.profileError = nullptr;
    source.tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->isFormShown(); }));
    EXPECT_EQ(find<QLineEdit>(u"orgName"_s)->text(), u"Riverside Care Ltd"_s);
    saveAndWait();
    ASSERT_EQ(source.updates.size(), 1);
    // The typed name wins over "Renamed On Another Desk", which the polls have been delivering
    // since the first tick.
    EXPECT_EQ(source.updates.first().name, u"Riverside Care Ltd"_s);
}

TEST_F(OrganizationProfileTest, ValuesTheListsDoNotKnowShowAsTheyCanAndGoBackUnchanged)
{
    // The pack lists cqc and ciw but not hiqa, the regulator the profile below carries, so that
    // key is one the list cannot show.
    ProfilePackService::instance().adopt(
        QJsonObject{{u"available_care_regulators"_s, QJsonArray{QJsonObject{{u"key"_s, u"cqc"_s},
                                                                            {u"name"_s, u"Care Quality Commission"_s},
                                                                            {u"nation"_s, u"England"_s},
                                                                            {u"schedule_3_applies"_s, true}},
                                                                QJsonObject{{u"key"_s, u"ciw"_s},
                                                                            {u"name"_s, u"Care Inspectorate Wales"_s},
                                                                            {u"nation"_s, u"Wales"_s},
                                                                            {u"schedule_3_applies"_s, false}}}}});
    source.profile = profileFrom({{"sector", "aquaculture"}, {"currency", "SEK"}, {"care_regulator", "hiqa"}});
    open();
    auto *sector = find<QComboBox>(u"orgSector"_s);
    // An unknown sector is added as a last entry under its raw key: 17 entries, with the selection
    // on index 16. An unknown currency gets no entry, and its list just shows no selection.
    EXPECT_EQ(sector->count(), 17);
    EXPECT_EQ(sector->currentIndex(), 16);
    EXPECT_EQ(sector->currentText(), u"aquaculture"_s);
    EXPECT_EQ(find<QComboBox>(u"orgCurrency"_s)->currentIndex(), -1);
    EXPECT_FALSE(find<QWidget>(u"orgRegulatorField"_s)->isVisibleTo(screen)); // not a care organisation
    saveAndWait();
    ASSERT_EQ(source.updates.size(), 1);
    EXPECT_EQ(source.updates[0].sector, u"aquaculture"_s);
    EXPECT_EQ(source.updates[0].currency, u"SEK"_s);
    // The outer optional says that the field carries an answer and the inner one holds the key.
    // Here the key goes back as it came, although the regulator field was hidden.
    EXPECT_EQ(source.updates[0].careRegulator, std::optional<std::optional<QString>>(u"hiqa"_s));

    // As a care organisation the regulator shows, with no selection for the key the pack does not list; a
    // regulator outside England brings the scope notice.
    choose(u"orgSector"_s, u"care"_s);
    EXPECT_TRUE(find<QWidget>(u"orgRegulatorField"_s)->isVisibleTo(screen));
    EXPECT_EQ(find<QComboBox>(u"orgRegulator"_s)->currentIndex(), -1);
    // The pack's second regulator sits at index 2, so one entry stands before the pack's own. The
    // label joins the name and the nation.
    EXPECT_EQ(find<QComboBox>(u"orgRegulator"_s)->itemText(2), u"Care Inspectorate Wales (Wales)"_s);
    choose(u"orgRegulator"_s, u"ciw"_s);
    EXPECT_TRUE(find<QWidget>(u"orgScopeNotice"_s)->isVisibleTo(screen));
    choose(u"orgRegulator"_s, u"cqc"_s);
    EXPECT_FALSE(find<QWidget>(u"orgScopeNotice"_s)->isVisibleTo(screen));
    choose(u"orgRegulator"_s, QString());
    saveAndWait();
    ASSERT_EQ(source.updates.size(), 2);
    // The sector went from aquaculture to care, so the update carries the confirmation. A save
    // that leaves the sector alone sends false.
    EXPECT_EQ(source.updates[1].sectorChangeConfirmed, true);
    // An outer optional that is set around an empty inner one: the regulator is expressly cleared,
    // which is not the same as leaving the field out.
    EXPECT_EQ(source.updates[1].careRegulator, std::optional<std::optional<QString>>(std::optional<QString>()));
}

TEST_F(OrganizationProfileTest, AFieldThatFailsItsCheckStopsTheSaveWithItsMessage)
{
    open();
    // Two fields are made wrong at once, since both messages are expected: the check goes on after
    // the first failure it meets.
    type(u"defaultHourlyRate"_s, u"£12"_s);
    find<QLineEdit>(u"orgName"_s)->clear();
    screen->saveAction()->trigger();
    settle();
    EXPECT_TRUE(source.updates.isEmpty());
    EXPECT_EQ(find<QLabel>(u"defaultHourlyRateError"_s)->text(), u"Enter a number, e.g. 12.50 (no currency symbol)"_s);
    EXPECT_EQ(find<QLabel>(u"orgNameError"_s)->text(), u"Name is required"_s);
}

// A small picture that really decodes, encoded in memory. QBuffer writes into the byte array it
// was given, so the bytes are there once save() returns.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

TEST_F(OrganizationProfileTest, ThePickedLogoIsReEncodedAsJpegAndUsedFromTheNextSave)
{
    open();
    // The name says PNG but the bytes are plain text, so it is the content that decides. The file
    // has to be refused before anything is uploaded.
    source.picked = PickedFile{u"not a picture"_s.toUtf8(), u"logo.png"_s};
    screen->pickLogo();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty() && !screen->isBusy(); }));
    EXPECT_EQ(bar(), u"Error uploading logo: The file is not a picture that can be read."_s);
    EXPECT_TRUE(source.uploads.isEmpty());
    EXPECT_FALSE(find<QWidget>(u"logoAwaitingSave"_s)->isVisibleTo(screen));
    clearBar();

    source.picked = PickedFile{pngBytes(), u"logo.png"_s};
    screen->pickLogo();
    // Waiting for the upload alone would be too early: it is recorded when the call begins, and
    // the screen still has its answer to take in.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.uploads.size() == 1 && !screen->isBusy(); }));
    settle();
    EXPECT_TRUE(source.uploads.first().startsWith("\xFF\xD8\xFF")); // a JPEG, whatever was picked
    EXPECT_TRUE(find<QWidget>(u"logoAwaitingSave"_s)->isVisibleTo(screen));
    EXPECT_TRUE(source.documentWrites.isEmpty()); // nothing stored until Save
    saveAndWait();
    // The address ends in logo_1 because the unreadable file never reached the upload. The same
    // address goes to both stores.
    EXPECT_EQ(source.updates.first().logoUrl, u"http://127.0.0.1:1/logo_1.jpg"_s);
    EXPECT_EQ(source.documentWrites.first().value(u"logoUrl"_s).toString(), u"http://127.0.0.1:1/logo_1.jpg"_s);
    EXPECT_FALSE(find<QWidget>(u"logoAwaitingSave"_s)->isVisibleTo(screen));
}

TEST_F(OrganizationProfileTest, DirectorsAreAddedWithBothFieldsAndRemovedAtOnce)
{
    open();
    screen->addDirector();
    QDialog *dialog = dialogNamed(u"addDirectorDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"directorRole"_s), u"Chair"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"directorAdd"_s), Qt::LeftButton);
    settle();
    EXPECT_TRUE(dialog->isVisible()); // a role without a name adds nothing
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"directorName"_s), u"Ada Lovelace"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"directorAdd"_s), Qt::LeftButton);
    auto *list = find<QListView>(u"directorsList"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->model()->rowCount() == 1; }));
    EXPECT_EQ(list->model()->index(0, 0).data(TileRoles::avatar).toString(), u"A"_s);

    // The delete button of the row removes it without asking.
    list->scrollTo(list->model()->index(0, 0));
    settle();
    // The delete button is painted by the delegate and is no widget that could be found by name,
    // so its place is asked from the delegate's own layout.
    auto *delegate = qobject_cast<TileRowDelegate *>(list->itemDelegate());
    QStyleOptionViewItem option;
    option.rect = list->visualRect(list->model()->index(0, 0));
    const TileRowDelegate::Geometry g = delegate->layout(option, list->model()->index(0, 0), option.rect.width());
    ASSERT_FALSE(g.buttons.isEmpty());
    // The button's rectangle is relative to its row, so the row's corner is added. With a row at
    // (0, 48) and a button centred on (300, 20) the click lands at (300, 68).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, option.rect.topLeft() + g.buttons.first().center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->model()->rowCount() == 0; }));
    saveAndWait();
    EXPECT_TRUE(source.documentWrites.first().value(u"directors"_s).toList().empty());
}

// Builds a filled answer with the given status and number of locations, named Home 1, Home 2 and
// so on. With 0 the list stays empty, which the section has to show without a heading.
CqcRegistration registrationWith(CqcRegistrationStatus status, int locations = 0)
{
    CqcRegistration r;
    r.status = status;
    r.providerName = u"Riverside Care Ltd"_s;
    r.registrationStatus = u"Registered"_s;
    for (int i = 0; i < locations; ++i)
        r.locations.append(
            CqcLocationSummary{u"Home %1"_s.arg(i + 1), u"AB1 2CD"_s, u"Registered"_s, u"Good"_s, u"2025-03-01"_s});
    // Late in the evening UTC on a summer day, so that UK time, one hour ahead, already falls on
    // the next date.
    r.fetchedAt = QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::UTC);
    r.cqcSourceNotice = u"From the CQC's public register."_s;
    return r;
}

TEST_F(OrganizationProfileTest, TheRegistrationSectionFollowsTheAnswersStatus)
{
    struct Case
    {
        const char *what;
        std::optional<CqcRegistration> answer; ///< none: the request fails
        std::vector<const char *> shown;
        std::vector<const char *> absent;
        QString notice;
    };
    CqcRegistration notConfigured;
    notConfigured.status = CqcRegistrationStatus::notConfigured;
    notConfigured.message = u"Not set up here."_s;
    // A provider name is given although none may appear: the status decides what is shown, not the
    // data that happens to be filled in.
    notConfigured.providerName = u"Ignored"_s;
    CqcRegistration unknown;
    // No message is set, so the notice has to fall back on the section's own sentence, whereas the
    // case above shows the message it was sent.
    unknown.status = CqcRegistrationStatus::unavailable;
    unknown.notCqcAccreditedNotice = u"Not accredited."_s;
    // The location counts sit around a limit: 9 brings no locations notice, while 10 and 12 do.
    // The stale case also shows that older details stay on view, with a notice added.
    const std::vector<Case> cases = {
        {"failed", std::nullopt, {"cqcFailed"}, {"cqcStatusNotice", "cqcProvider"}, QString()},
        {"not configured", notConfigured, {"cqcStatusNotice"}, {"cqcProvider", "cqcAsAt"}, u"Not set up here."_s},
        {"unavailable",
         unknown,
         {"cqcStatusNotice", "cqcNotAccreditedNotice"},
         {"cqcProvider", "cqcSourceNotice"},
         u"No CQC registration details are available."_s},
        {"stale",
         registrationWith(CqcRegistrationStatus::stale, 9),
         {"cqcStaleNotice", "cqcProvider", "cqcLocationsHeading", "cqcAsAt", "cqcSourceNotice"},
         {"cqcLocationsNotice", "cqcRegisteredSince"},
         QString()},
        {"available, 10",
         registrationWith(CqcRegistrationStatus::available, 10),
         {"cqcProvider", "cqcLocationsNotice"},
         {"cqcStaleNotice"},
         QString()},
        {"available, 12",
         registrationWith(CqcRegistrationStatus::available, 12),
         {"cqcLocationsNotice"},
         {},
         QString()},
        {"available, none",
         registrationWith(CqcRegistrationStatus::available, 0),
         {"cqcProvider"},
         {"cqcLocationsHeading", "cqcLocationsNotice"},
         QString()},
    };
    for (const Case &c : cases) {
        source = ProfileFakeSource();
        if (c.answer)
            source.registration = c.answer;
        else
            source.registrationError = std::make_exception_ptr(std::runtime_error("offline"));
        open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return source.registrationRequests == 1; })) << c.what;
        // The request is counted before its answer is delivered, so the section needs this further
        // moment to show the result.
        settle();
        for (const char *name : c.shown) {
            auto *w = find<QWidget>(QString::fromLatin1(name));
            EXPECT_TRUE(w && w->isVisibleTo(screen)) << c.what << ": " << name;
        }
        for (const char *name : c.absent) {
            auto *w = find<QWidget>(QString::fromLatin1(name));
            // A widget counts as absent if it was never made or if it is hidden, whereas a shown
            // one has to exist and be visible.
            EXPECT_TRUE(!w || !w->isVisibleTo(screen)) << c.what << ": " << name;
        }
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(find<QLabel>(u"cqcStatusNoticeText"_s)->text(), c.notice) << c.what;
        }
        if (c.answer && !c.answer->locations.isEmpty()) {
            EXPECT_EQ(find<QListView>(u"cqcLocations"_s)->model()->rowCount(), c.answer->locations.size()) << c.what;
        }
        if (c.answer && c.answer->fetchedAt && c.answer->status != CqcRegistrationStatus::notConfigured) {
            EXPECT_EQ(find<QLabel>(u"cqcAsAt"_s)->text(), u"As at 02 Jul 2026, 00:30"_s) << c.what;
        }
        // Polls rebuild nothing: the answer is asked for once per visit.
        source.tick();
        settle();
        EXPECT_EQ(source.registrationRequests, 1) << c.what;
        delete screen;
        screen = nullptr;
    }
}

TEST(CqcRegistrationAsAt, ReadsTheUkClockWhateverTheMachinesZone)
{
    // The time zone belongs to the whole process, so the old value is kept and put back at the end
    // for the tests that follow.
    const QByteArray before = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // Changing the variable is not enough by itself: tzset() makes the C library read it
        // again.
        tzset();
        // In July the UK is one hour ahead of UTC, so 23:30 on the 1st reads 00:30 on the 2nd. The
        // January time below stays 09:05, as UK time then equals UTC.
        EXPECT_EQ(CqcRegistrationSection::asAtText(QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::UTC)),
                  u"As at 02 Jul 2026, 00:30"_s)
            << zone;
        EXPECT_EQ(CqcRegistrationSection::asAtText(QDateTime(QDate(2026, 1, 15), QTime(9, 5), Qt::UTC)),
                  u"As at 15 Jan 2026, 09:05"_s)
            << zone;
    }
    // qgetenv() gives an empty array for an unset variable, so in that case it is removed again
    // and not set to an empty text.
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

} // namespace TAVRIN_UNIT
} // namespace
