// The profile requests queue over a scripted source: pages of 100 with "Load more", the summaries, the
// three decisions with the bodies they send ("discard_photo" only with an amendment), the emptied-field
// message, failures as the screen words them, and the current photo decoded within bounds.
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/leave_availability/profile_amend_dialog.h"
#include "app/ui/screens/leave_availability/profile_request_texts.h"
#include "app/ui/screens/leave_availability/profile_requests_screen.h"
#include "app/ui/screens/leave_availability/profile_requests_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/leave_availability/requests_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// One call to decideProfileEditRequest as the fake received it. The options are kept whole so that
// a test can turn them into the request body with decisionBody and compare the text.
struct Decision
{
    QString id, action;
    ProfileDecisionOptions options;
};

// Makes a request with no changed fields, which the tests then fill in. The staff id is the
// request id with "s-" before it, so the photo asked for can be traced to its request: r2 belongs
// to s-r2.
ProfileEditRequestModel profileRequest(const QString &id, const QString &status = u"pending"_s)
{
    ProfileEditRequestModel r;
    r.id = id;
    r.staffId = u"s-"_s + id;
    r.staffFullName = u"Ann Lee"_s;
    r.status = status;
    r.createdAt = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
    return r;
}

// Stands in for the server: it hands out scripted answers and records what the screen asked. Calls
// are recorded before an error is raised, so a failed call can be counted too. As the methods are
// coroutines, the exception is held in the task and reaches the screen when it awaits the result.
class FakeProfileRequestsSource final : public ProfileRequestsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QCoro::Task<QList<ProfileEditRequestModel>> getProfileEditRequests(QString status, int offset) override
    {
        asked.append({status, offset});
        // The error is checked before a page is taken, so a failed load uses up none of the
        // scripted pages.
        if (loadError)
            std::rethrow_exception(loadError);
        // Pages are handed out in order whatever status or offset was asked for. Once they run out
        // the answer is an empty page, which the screen takes as the end of the list.
        QList<ProfileEditRequestModel> page = pages.isEmpty() ? QList<ProfileEditRequestModel>() : pages.takeFirst();
        co_return page;
    }
    QCoro::Task<void> decideProfileEditRequest(QString id, QString action, ProfileDecisionOptions options) override
    {
        decisions.append({id, action, options});
        // The decision is already recorded here, so the decisions list holds attempts and not just
        // successes.
        if (decideError)
            std::rethrow_exception(decideError);
        co_return;
    }
    QCoro::Task<QByteArray> getStaffPhotoBytes(QString staffId) override
    {
        photosAsked.append(staffId);
        if (photoError)
            std::rethrow_exception(photoError);
        co_return photo;
    }
    QString workerLower() override { return u"carer"_s; }
    // Keeps the report in place of producing a PDF, so its title, subtitle and rows can be
    // compared as data.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append({std::move(request), std::move(fileName)});
        co_return;
    }
    QList<QPair<PdfReportRequest, QString>> printed;

    // Must be filled before the load that is to use it, since each successful load removes the
    // first entry.
    QList<QList<ProfileEditRequestModel>> pages;
    QList<QPair<QString, int>> asked;
    QList<Decision> decisions;
    QStringList photosAsked;
    QByteArray photo;
    // An error stays in force for every later call of its kind until a test sets it back to null.
    std::exception_ptr loadError, decideError, photoError;
};

// Makes requests with ids from r<from> upwards. A second page needs its own start: pageOf(99, 100)
// gives r100 to r198, which do not repeat the r0 to r99 of the first page.
QList<ProfileEditRequestModel> pageOf(int count, int from = 0)
{
    QList<ProfileEditRequestModel> out;
    for (int i = 0; i < count; ++i)
        out << profileRequest(u"r"_s + QString::number(from + i));
    return out;
}

// Encodes a plain image in memory, so the decoding tests get true PNG bytes of a chosen size
// without any file on disk.
QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing. The buffer writes straight into the
    // byte array that is returned.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProfileRequestsTest : public requeststest::RequestsScreenTest
{
protected:
    // Holds the app clock at a fixed time for as long as the fixture lives, which makes the date
    // in the printed file name predictable.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    // Shows the screen and waits until its first load has ended, whether with a list, an empty
    // page or an error. The source must be scripted before this call.
    ProfileRequestsScreen *open()
    {
        ProfileRequestsScreen *screen = show(new ProfileRequestsScreen(host.get(), &source));
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return screen->screenLoad()->state() != ScreenLoad::State::loading; }));
        return screen;
    }
    // Asks whether the button would show if the screen did. Plain isVisible would also depend on
    // the windows around the screen.
    static bool footerShows(ProfileRequestsScreen *screen) { return screen->loadMoreButton()->isVisibleTo(screen); }
    /// Opens the amend dialog for `request` and waits for it.
    ProfileAmendDialog *amend(ProfileRequestsScreen *screen, const ProfileEditRequestModel &request)
    {
        screen->amendAndApprove(request);
        return dialogNamed<ProfileAmendDialog>(u"profileAmendDialog"_s);
    }

    FakeProfileRequestsSource source;
};

TEST_F(ProfileRequestsTest, PagesOfAHundredOfferMoreUntilAShortPageAndAFailedPageKeepsTheList)
{
    // The screen learns of further pages from the length of the last one: 100 is a full page and
    // may be followed by more, 99 is short and ends the list.
    source.pages = {pageOf(100), pageOf(99, 100)};
    ProfileRequestsScreen *screen = open();
    EXPECT_EQ(screen->requests().size(), 100);
    EXPECT_TRUE(footerShows(screen)) << "a full first page may have more";
    // The next offset is the number already listed, so this asks for 100 and the list grows to 100
    // + 99 = 199.
    screen->loadMore();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->requests().size() == 199; }));
    EXPECT_FALSE(footerShows(screen)) << "a short page is the last";
    EXPECT_EQ(source.asked, (QList<QPair<QString, int>>{{u"pending"_s, 0}, {u"pending"_s, 100}}));

    // A first page of 99 has no more; a chip reloads from the first page of its status.
    source.pages = {pageOf(99)};
    // Changing the status replaces the list rather than adding to it: 199 becomes 99, and the
    // offset starts again at 0.
    screen->chip(u"amended"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->requests().size() == 99; }));
    EXPECT_FALSE(footerShows(screen));
    EXPECT_EQ(source.asked.last(), (QPair<QString, int>{u"amended"_s, 0}));
    EXPECT_TRUE(screen->chip(u"amended"_s)->isChecked());

    // A further page that fails keeps what is listed and says so.
    source.pages = {pageOf(100)};
    screen->selectStatus(u"pending"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->requests().size() == 100; }));
    source.loadError = std::make_exception_ptr(RotaApiNetworkUnavailableException());
    screen->loadMore();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not load more requests: No internet connection. Please try again."_s);
    EXPECT_EQ(screen->requests().size(), 100);
    // The button stays after the failure, so the user can try the same page again.
    EXPECT_TRUE(footerShows(screen));

    // A failed first page shows its text instead of the list.
    screen->selectStatus(u"rejected"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::failed; }));
    const QList<QLabel *> labels = screen->screenLoad()->errorPage()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text() == u"Failed to load profile requests: No internet connection. Please try again."_s;
    }));
    source.loadError = nullptr;
    // Choosing the same status again loads again. No scripted page is left, so the source answers
    // with an empty one and the screen goes from failed to empty.
    screen->selectStatus(u"rejected"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::empty; }));
}

TEST_F(ProfileRequestsTest, PrintingSaysWhenMorePagesWereNotLoaded)
{
    // One request with all the columns of the report filled: what was asked for, what was saved,
    // the outcome, its date and the note.
    ProfileEditRequestModel amended = profileRequest(u"r0"_s, u"amended"_s);
    amended.requestedAddress = u"1 Mill Lane"_s;
    amended.photoWasSubmitted = true;
    amended.finalAddress = u"1 Mill Lane, PR1"_s;
    amended.decidedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    amended.adminNote = u" postcode "_s;
    // 99 plain requests and the amended one make exactly 100, a full page. That is what brings the
    // "MORE NOT LOADED" warning into the subtitle.
    QList<ProfileEditRequestModel> full = pageOf(99, 1);
    full.prepend(amended);
    source.pages = {full, {amended}};
    ProfileRequestsScreen *screen = open();
    screen->printRequests();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 1; }));
    const PdfReportRequest &first = source.printed[0].first;
    EXPECT_EQ(first.title, u"Profile Change Requests"_s);
    EXPECT_EQ(first.subtitle,
              u"100 requests · status: pending · MORE NOT LOADED — scroll to the end before printing"_s);
    // The asked-for and the saved values have a column each. The photo is listed with what was
    // asked for but not with what was saved, because hasFinalPhoto is not set, and the note loses
    // its outer blanks.
    EXPECT_EQ(first.sections[0].rows[0],
              (QStringList{u"Ann Lee"_s, u"2 Mar 2026"_s, u"Address: 1 Mill Lane\nPhoto"_s,
                           u"Address: 1 Mill Lane, PR1"_s, u"Amended"_s, u"5 Mar 2026"_s, u"postcode"_s}));
    EXPECT_TRUE(first.landscape);
    EXPECT_EQ(source.printed[0].second,
              u"profile-requests-"_s + testsupport::fixedToday().toString(Qt::ISODate) + u".pdf"_s);
    // The second list has one request, a short page, so the subtitle drops the warning and uses
    // the singular.
    screen->selectStatus(u"amended"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->requests().size() == 1; }));
    screen->printRequests();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 2; }));
    EXPECT_EQ(source.printed[1].first.subtitle, u"1 request · status: amended"_s);
}

TEST_F(ProfileRequestsTest, SummariesNameWhatChangedAndHowItWasDecided)
{
    ProfileEditRequestModel nothing = profileRequest(u"a"_s);
    // The photo has no final version here either, but the request is still pending, so it must not
    // be called declined.
    ProfileEditRequestModel photoPending = profileRequest(u"b"_s);
    photoPending.requestedPhone = u"0770"_s;
    photoPending.photoWasSubmitted = true;
    // A decided request whose photo was submitted and has no final version is the case that adds
    // "(declined)".
    ProfileEditRequestModel declined = profileRequest(u"c"_s, u"rejected"_s);
    declined.photoWasSubmitted = true;
    declined.decidedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    declined.adminNote = u"  Blurry  "_s;
    // Here the final photo exists, so it is named without a remark. An address was asked for but
    // no final address is set, so "Saved as" lists the email alone.
    ProfileEditRequestModel amended = profileRequest(u"d"_s, u"amended"_s);
    amended.requestedEmail = u"a@b.co"_s;
    amended.requestedAddress = u"1 Mill Lane"_s;
    amended.photoWasSubmitted = true;
    amended.hasFinalPhoto = true;
    amended.finalEmail = u"ann@b.co"_s;
    amended.decidedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    const std::vector<std::pair<ProfileEditRequestModel, QString>> cases = {
        {nothing, u"No fields changed · Submitted 2 Mar 2026"_s},
        {photoPending, u"Changed: phone, photo · Submitted 2 Mar 2026"_s},
        {declined, u"Changed: photo (declined) · Submitted 2 Mar 2026 · Rejected 4 Mar 2026 · Note: Blurry"_s},
        {amended, u"Changed: email, address, photo · Submitted 2 Mar 2026 · Amended 5 Mar 2026 · Saved as email: "
                  u"ann@b.co"_s},
    };
    for (const auto &[request, summary] : cases)
        EXPECT_EQ(profilerequests::summaryFor(request), summary) << request.id.toStdString();

    // A pending row carries the three actions; a decided one its status instead.
    source.pages = {{photoPending, declined}};
    // Row 0 is the pending request and row 1 the rejected one, in the order of the scripted page.
    ProfileRequestsScreen *screen = open();
    EXPECT_EQ(screen->model()->index(0, 0).data(TileRoles::buttons).toStringList().size(), 3);
    EXPECT_EQ(screen->model()->index(0, 0).data(TileRoles::buttonTips).toStringList(),
              (QStringList{u"Approve"_s, u"Amend & Approve"_s, u"Reject"_s}));
    EXPECT_TRUE(screen->model()->index(1, 0).data(TileRoles::buttons).toStringList().isEmpty());
    EXPECT_EQ(screen->model()->index(1, 0).data(TileRoles::trailing).toString(), u"Rejected"_s);
}

TEST_F(ProfileRequestsTest, ApprovingAndRejectingSendOnlyWhatTheySayAndReload)
{
    // The request asks for an email and a photo so that the check of the approve body means
    // something: neither of them may appear in it.
    ProfileEditRequestModel request = profileRequest(u"r1"_s);
    request.requestedEmail = u"a@b.co"_s;
    request.hasRequestedPhoto = true;
    // One page for opening the screen and one for the reload after each of the two successful
    // decisions.
    source.pages = {{request}, {}, {}};
    ProfileRequestsScreen *screen = open();

    screen->approve(request);
    QDialog *confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Approve as submitted?"_s);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogText"_s)->text(),
              u"Approve Ann Lee's profile update exactly as requested?"_s);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogText"_s)->textFormat(), Qt::PlainText)
        << "a name is never read as markup";
    confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Request approved."_s; }));
    ASSERT_EQ(source.decisions.size(), 1);
    EXPECT_EQ(source.decisions[0].action, u"approve"_s);
    // Approval takes the request as it stands, so the body names the action and nothing else. Even
    // "discard_photo" is left out, not sent as false.
    EXPECT_EQ(RotaApiProfileChanges::decisionBody(u"approve"_s, source.decisions[0].options).dump(),
              R"({"action":"approve"})");
    // The first load and the reload make two. The wait is needed because the message may show
    // before the reload has reached the source.
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.asked.size() == 2; })) << "a decision reloads";

    // A reason of spaces sends no note.
    screen->reject(request);
    QDialog *rejectDialog = dialogNamed(u"profileRejectDialog"_s);
    ASSERT_TRUE(rejectDialog);
    rejectDialog->findChild<QPlainTextEdit *>(u"profileRejectReason"_s)->setPlainText(u"   "_s);
    rejectDialog->findChild<QPushButton *>(u"profileRejectConfirm"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Request rejected."_s; }));
    ASSERT_EQ(source.decisions.size(), 2);
    EXPECT_EQ(RotaApiProfileChanges::decisionBody(source.decisions[1].action, source.decisions[1].options).dump(),
              R"({"action":"reject"})");

    // A server refusal names the fields and reloads; any other failure only says so.
    source.decideError = std::make_exception_ptr(RotaApiException(
        422,
        uR"({"detail":[{"loc":["body","final_email"],"msg":"must be an e-mail address.","type":"value_error"}]})"_s));
    // Later counts are taken from this number, so they do not depend on how many loads went
    // before.
    const qsizetype loads = source.asked.size();
    // The request is handed over by the caller and not looked up in the list, so it can be decided
    // again although the reloaded pages are empty.
    screen->approve(request);
    dialogNamed(u"confirmDialog"_s)->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar().startsWith(u"Could not save: "_s); }));
    EXPECT_NE(bar().indexOf(u"must be an e-mail address."_s), -1) << bar().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.asked.size() == loads + 1; }));
    // An exception that did not come from the server's answer. Its own text, "socket closed", must
    // not show; the user gets the general sentence.
    source.decideError = std::make_exception_ptr(std::runtime_error("socket closed"));
    screen->approve(request);
    dialogNamed(u"confirmDialog"_s)->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return bar() == u"Failed to decide: Something went wrong. Please try again."_s; }));
    // There is no event to wait for when something should not happen. The short pause gives a
    // wrongly started reload the time to reach the source before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(source.asked.size(), loads + 1) << "no reload after a failure other than the server's";
}

TEST_F(ProfileRequestsTest, AmendingRefusesEmptiedBoxesAndSendsEveryRequestedFieldTrimmed)
{
    // All four text fields are asked for, so the dialog has a box for each and each can be found
    // empty.
    ProfileEditRequestModel all = profileRequest(u"r1"_s);
    all.requestedFullName = u"Ann Lee-Smith"_s;
    all.requestedEmail = u"ann@b.co"_s;
    all.requestedPhone = u"0770"_s;
    all.requestedAddress = u"1 Mill Lane"_s;
    source.pages = {{all}, {}};
    ProfileRequestsScreen *screen = open();

    struct Case
    {
        // The place in the list says which field a text belongs to, so the order must match the
        // one emptiedFieldLabels reads.
        QStringList texts; ///< full name, email, phone, address
        QString message;
    };
    // A text of blanks or a tab counts as emptied. The three rows cover the joining of the names:
    // two with "and", three with a comma and "and", and one alone.
    const std::vector<Case> cases = {
        {{u"Ann"_s, u"ann@b.co"_s, u""_s, u"  "_s},
         u"Phone and Address can be changed here but not cleared. Restore a value before approving."_s},
        {{u" "_s, u""_s, u"\t"_s, u"1 Mill Lane"_s},
         u"Full name, Email and Phone can be changed here but not cleared. Restore a value before approving."_s},
        {{u"Ann"_s, u""_s, u"0770"_s, u"1 Mill Lane"_s},
         u"Email can be changed here but not cleared. Restore a value before approving."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profilerequests::emptiedFieldMessage(profilerequests::emptiedFieldLabels(all, c.texts)), c.message);

    ProfileAmendDialog *dialog = amend(screen, all);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->findChild<QCheckBox *>(u"discard-photo-checkbox"_s)) << "no photo asked for";
    // Blanks in a requested field stop the approval inside the dialog: it stays open with the
    // message, and the source receives no decision.
    dialog->findChild<QLineEdit *>(u"amend-phone"_s)->setText(u"  "_s);
    dialog->findChild<QPushButton *>(u"amendApprove"_s)->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorText(), u"Phone can be changed here but not cleared. Restore a value before approving."_s);
    EXPECT_TRUE(source.decisions.isEmpty());
    // The same dialog can be corrected and sent. The outer blanks go, while the one inside the
    // number stays.
    dialog->findChild<QLineEdit *>(u"amend-phone"_s)->setText(u" 07700 900123 "_s);
    dialog->findChild<QPushButton *>(u"amendApprove"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.decisions.size() == 1; }));
    // The boxes that were not touched send the values they were filled with from the request. The
    // bodies are compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(RotaApiProfileChanges::decisionBody(source.decisions[0].action, source.decisions[0].options).dump(),
              R"({"action":"amend_approve","final_full_name":"Ann Lee-Smith","final_email":"ann@b.co",)"
              R"("final_phone":"07700 900123","final_address":"1 Mill Lane","discard_photo":false})");
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Request approved."_s; }));

    // Only the fields asked for have boxes; a photo brings the current photo and the discard box.
    ProfileEditRequestModel photo = profileRequest(u"r2"_s);
    photo.requestedEmail = u"ann@b.co"_s;
    photo.hasRequestedPhoto = true;
    // Must be set before the dialog opens, because the dialog fetches the current photo by itself.
    source.photo = pngOf(300, 200);
    ProfileAmendDialog *second = amend(screen, photo);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->findChild<QLineEdit *>(u"amend-phone"_s));
    EXPECT_FALSE(second->findChild<QLineEdit *>(u"amend-approve-address"_s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->photoState() == ProfileAmendDialog::PhotoState::shown; }));
    // One fetch in total, for the staff member of r2. The first dialog, whose request had no
    // photo, asked for none.
    EXPECT_EQ(source.photosAsked, QStringList{u"s-r2"_s});
    second->findChild<QCheckBox *>(u"discard-photo-checkbox"_s)->setChecked(true);
    second->findChild<QPushButton *>(u"amendApprove"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.decisions.size() == 2; }));
    // Fields that were not asked for are left out of the body and not sent as empty, so the server
    // is not told to change them.
    EXPECT_EQ(RotaApiProfileChanges::decisionBody(source.decisions[1].action, source.decisions[1].options).dump(),
              R"({"action":"amend_approve","final_email":"ann@b.co","discard_photo":true})");
}

TEST_F(ProfileRequestsTest, TheCurrentPhotoIsDecodedWithinBoundsAndAFailureShowsAPlaceholder)
{
    // The result is a square of the asked side even though the source is 300 by 120.
    const std::optional<QImage> fits = profilerequests::decodeBoundedPhoto(pngOf(300, 120), 48);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), QSize(48, 48));
    // At 7000 by 4 the picture has just 28,000 pixels, so it is the length of a side that rules it
    // out and not the area.
    EXPECT_FALSE(profilerequests::decodeBoundedPhoto(pngOf(7000, 4), 48)) << "too wide to decode";
    EXPECT_FALSE(profilerequests::decodeBoundedPhoto(QByteArray("not a picture"), 48));
    // The bytes begin with a whole, small PNG, and the zeros after it push the length past
    // maxPhotoBytes. The picture itself would pass, so this tests the limit on bytes alone.
    QByteArray huge = pngOf(10, 10);
    huge.append(QByteArray(profilerequests::maxPhotoBytes, '\0'));
    EXPECT_FALSE(profilerequests::decodeBoundedPhoto(huge, 48)) << "too many bytes";

    ProfileEditRequestModel photo = profileRequest(u"r1"_s);
    photo.hasRequestedPhoto = true;
    source.pages = {{photo}};
    ProfileRequestsScreen *screen = open();
    // A 404 says that the person has no photo, which is a normal state and shows the placeholder
    // without a tooltip. Any other failure, here a 500, must be told apart from it, so the photo
    // is marked as unavailable and the tooltip says why.
    const std::vector<std::pair<std::exception_ptr, ProfileAmendDialog::PhotoState>> cases = {
        {std::make_exception_ptr(RotaApiException(404, u"This staff member has no photo."_s)),
         ProfileAmendDialog::PhotoState::placeholder},
        {std::make_exception_ptr(RotaApiException(500, u"boom"_s)), ProfileAmendDialog::PhotoState::unavailable},
    };
    for (const auto &[error, state] : cases) {
        // Set before the dialog opens, since the fetch starts with it. Each round opens a new
        // dialog on the same request.
        source.photoError = error;
        ProfileAmendDialog *dialog = amend(screen, photo);
        ASSERT_TRUE(dialog);
        const ProfileAmendDialog::PhotoState expected = state; // a lambda may not capture a binding
        ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->photoState() == expected; }));
        const QString tip = dialog->findChild<QLabel *>(u"amendCurrentPhoto"_s)->toolTip();
        EXPECT_EQ(tip, state == ProfileAmendDialog::PhotoState::unavailable
                           ? u"Photo unavailable — could not be loaded."_s
                           : QString());
        // The dialog is closed and the event loop gets a short run, so that the next round's
        // search by name does not meet the old dialog.
        dialog->reject();
        QTest::qWait(10);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
