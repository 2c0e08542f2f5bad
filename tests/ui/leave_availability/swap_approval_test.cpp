// The swap approval queue over a scripted source: cards of grouped offers, the decision rules, slot
// labels, approving with a chosen coverer, rejecting a group where one decision fails, and the policy
// switch that changes the policy alone and waits for the profile.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/leave_availability/swap_approval_rules.h"
#include "app/ui/screens/leave_availability/swap_approval_screen.h"
#include "app/ui/screens/leave_availability/swap_approval_source.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/leave_availability/requests_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace swapapproval;

// Keeps the arguments of one decideSwap call exactly as the screen passed them, so a test can
// follow a click from the screen to the source. The fake adds an entry before it decides whether
// to fail, so refused decisions are listed too. Coverer and note stay optional because a missing
// value and an empty string are different outcomes here.
struct SentDecision
{
    QString id, decision;
    std::optional<QString> coverer, note;
};

// Builds a request with just the fields the queue's tests need. The shift date stays 2026-01-05
// whatever slot id is passed, so a request given a slot on 6 January still reads "Mon, 05 Jan
// 2026" on its card.
SwapRequestModel swapOf(const QString &id, const QString &requester, SwapType type, SwapStatus status,
                        std::optional<QString> colleague = std::nullopt, const QString &slot = u"c1_2026-01-05_p1"_s)
{
    SwapRequestModel r;
    r.id = id;
    r.requesterEmployeeId = requester;
    r.type = type;
    r.status = status;
    // The colleague goes into a different field by type: the named partner of a direct swap, or
    // whoever took up a give-away. A give-away may therefore carry a colleague while its status is
    // still pending.
    if (type == SwapType::direct)
        r.directPartnerEmployeeId = colleague;
    else
        r.acceptedByEmployeeId = colleague;
    r.shiftDate = u"2026-01-05"_s;
    r.shiftSlotId = slot;
    return r;
}

EmployeeModel person(const QString &id, const QString &name)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    return EmployeeModel(f);
}

// Answers the screen from plain fields that a test may change between loads, and records what the
// screen sends back. Decisions and policy changes do not alter the scripted data, so a later load
// returns whatever the test last put there.
class FakeSwapApprovalSource final : public SwapApprovalSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;

    FakeSwapApprovalSource()
    {
        // The lower-case "bob" is deliberate data: the coverer list test relies on it to tell a
        // case-blind sort from a plain one.
        directory->employees = {person(u"e1"_s, u"Ann Lee"_s), person(u"e2"_s, u"bob Hart"_s),
                                person(u"e3"_s, u"Cara Diaz"_s)};
        ServiceUserModel::Fields f;
        f.id = u"c1"_s;
        f.name = u"Rose House"_s;
        directory->clients = {ServiceUserModel(f)};
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        co_return QList<ShiftPattern>{ShiftPattern({.id = u"p1"_s, .name = u"Early"_s})};
    }
    QCoro::Task<OrganisationModel> getOrganisation() override
    {
        // Thrown inside a coroutine, the error reaches whoever awaits the task and not the line
        // that calls the method. Clearing profileError lets the next load succeed.
        if (profileError)
            std::rethrow_exception(profileError);
        OrganisationModel o;
        o.name = u"Lune Care"_s;
        o.swapsRequireAdminApproval = policy;
        co_return o;
    }
    QCoro::Task<QList<SwapRequestModel>> getOpenSwapRequests() override
    {
        // Counted when the request is made, before the screen has the answer, so a test that needs
        // the finished load must also wait for isLoading to turn false.
        ++loads;
        co_return QList<SwapRequestModel>(swaps);
    }
    QCoro::Task<void> decideSwap(QString id, QString decision, std::optional<QString> coverer,
                                 std::optional<QString> note) override
    {
        // Recorded before the failure check, which lets the group test count the attempt that was
        // refused as well as those that went through.
        sent.append({id, decision, coverer, note});
        if (failing.contains(id))
            throw RotaApiException(409, u"This request has already been decided."_s);
        co_return;
    }
    QCoro::Task<void> setSwapsRequireAdminApproval(bool on) override
    {
        // A refused change is recorded too, and the policy field is left as it was. What the
        // switch shows afterwards comes from the screen, not from this fake.
        policySent.append(on);
        if (policyError)
            std::rethrow_exception(policyError);
        co_return;
    }

    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append({std::move(request), std::move(fileName)});
        co_return;
    }
    QList<QPair<PdfReportRequest, QString>> printed;

    // Another name for the installed directory's employee list, so assigning to it changes what
    // the directory holds. It must stay declared after directory, because members are initialised
    // in declaration order and the reference needs something to bind to.
    QList<EmployeeModel> &staff = directory->employees;
    QList<SwapRequestModel> swaps;
    QStringList failing;
    QList<SentDecision> sent;
    QList<bool> policySent;
    bool policy = true;
    std::exception_ptr profileError, policyError;
    int loads = 0;
};

// Ties the fixed clock, the scripted source and the screen together. A test fills the source
// first, then calls open, since the first load reads whatever is scripted at that moment.
class SwapApprovalTest : public requeststest::RequestsScreenTest
{
protected:
    // A member, not a local in each test, so the fixed time is in place before the source is built
    // and lasts through the test body. Expiry dates and the printed file name are compared against
    // the same time.
    const ScopedAppClock m_clock{testsupport::fixedNow()};

    // Calling this again in one test builds a further screen on the same source, so counters such
    // as loads carry on from the earlier screen.
    SwapApprovalScreen *open()
    {
        SwapApprovalScreen *screen = show(new SwapApprovalScreen(host.get(), &source));
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Reads column 0 of each row for one role. A row with no data for that role gives an empty
    // string, so positions in the result still match the model's rows.
    static QStringList rows(SwapApprovalScreen *screen, int role = Qt::DisplayRole)
    {
        QStringList out;
        for (int row = 0; row < screen->model()->rowCount(); ++row)
            out << screen->model()->index(row, 0).data(role).toString();
        return out;
    }
    // Fills in and confirms the open reject dialog, and returns its title. Without a dialog it
    // returns an empty string, so the caller's comparison of the title fails instead of the test
    // crashing.
    static QString confirmReject(const QString &reason)
    {
        QDialog *dialog = dialogNamed(u"swapRejectDialog"_s);
        if (!dialog)
            return {};
        // The title is copied before the click, since confirming may close the dialog and take its
        // labels with it.
        const QString title = dialog->findChild<QLabel *>(u"swapRejectTitle"_s)->text();
        dialog->findChild<QPlainTextEdit *>(u"swapRejectReason"_s)->setPlainText(reason);
        dialog->findChild<QPushButton *>(u"swapRejectConfirm"_s)->click();
        return title;
    }

    FakeSwapApprovalSource source;
};

TEST_F(SwapApprovalTest, TheDecisionRulesFollowAcceptanceAndTheColleague)
{
    // The three answers are separate: whether approval is allowed now, whether a decision can be
    // made without choosing a coverer, and whether rejection is still possible.
    struct Case
    {
        const char *what;
        SwapRequestModel request;
        bool approveNow, plainApprove, rejectable;
    };
    // In these cases a plain approval exists wherever a colleague is set, even for a cancelled
    // request, so approveDecisionFor alone does not say that approving is allowed. The open
    // give-away is the reverse: it may be approved now, but has no decision until a coverer is
    // picked.
    const std::vector<Case> cases = {
        {"direct, waiting", swapOf(u"a"_s, u"e1"_s, SwapType::direct, SwapStatus::pending, u"e2"_s), false, true, true},
        {"direct, accepted", swapOf(u"b"_s, u"e1"_s, SwapType::direct, SwapStatus::peerAccepted, u"e2"_s), true, true,
         true},
        {"open give-away", swapOf(u"c"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending), true, false, true},
        {"approved", swapOf(u"d"_s, u"e1"_s, SwapType::giveAway, SwapStatus::approved, u"e2"_s), false, true, false},
        {"cancelled", swapOf(u"e"_s, u"e1"_s, SwapType::direct, SwapStatus::cancelled, u"e2"_s), false, true, false},
        {"unknown", swapOf(u"f"_s, u"e1"_s, SwapType::giveAway, SwapStatus::unknown, u"e2"_s), false, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canApproveNow(c.request), c.approveNow) << c.what;
        EXPECT_EQ(approveDecisionFor(c.request).has_value(), c.plainApprove) << c.what;
        EXPECT_EQ(canReject(c.request), c.rejectable) << c.what;
    }
    // The accepted direct swap with e2. Naming e2 again changes nothing and gives an empty
    // decision, while naming e3 gives an approval that carries e3.
    const SwapRequestModel taken = cases[1].request;
    EXPECT_EQ(amendDecisionFor(taken, u"e2"_s), SwapDecision{}) << "the colleague is no amendment";
    EXPECT_EQ(amendDecisionFor(taken, u"e3"_s), (SwapDecision{u"approve"_s, u"e3"_s}));

    // Slot labels: the date, then names given or found through the slot id, then the times.
    SlotNames names;
    names.patterns.insert(u"p1"_s, u"Early"_s);
    names.clients.insert(u"c1"_s, u"Rose House"_s);
    const std::optional<QString> none;
    // The slot id supplies both names when none are given: c1 finds the client and p1 the pattern.
    // The pattern is written before the client.
    EXPECT_EQ(slotLabel(u"2026-01-05"_s, u"c1_2026-01-05_p1"_s, none, none, u"08:00"_s, u"14:00"_s, names),
              u"Mon, 05 Jan 2026 · Early · Rose House · 08:00–14:00"_s);
    EXPECT_EQ(slotLabel(u"2026-01-05"_s, u"c9_2026-01-05_p9"_s, none, none, u"08:00"_s, u""_s, names),
              u"Mon, 05 Jan 2026"_s)
        << "unknown ids and half a time range are left out";
    // A date that cannot be parsed is shown as it came, and names given outright win over the slot
    // id: "Late" appears although p1 is known as "Early".
    EXPECT_EQ(slotLabel(u"next week"_s, u"c1_2026-01-05_p1"_s, u"Late"_s, u"Town"_s, none, none, names),
              u"next week · Late · Town"_s);
    // No id at all reads "Unassigned", whereas an id with no known name is shown as the id itself.
    EXPECT_EQ(nameFor(std::nullopt, {}), u"Unassigned"_s);
    EXPECT_EQ(nameFor(u"zz"_s, {}), u"zz"_s);
}

TEST_F(SwapApprovalTest, OffersOfOneShiftShareACardWithTheAcceptedFirst)
{
    SwapApprovalScreen *empty = open();
    EXPECT_TRUE(empty->emptyLabel()->isVisibleTo(empty));
    EXPECT_EQ(empty->emptyLabel()->text(), u"No open swap requests."_s);
    EXPECT_TRUE(empty->policySwitch()->isVisibleTo(empty));

    // A different requester and slot from the two give-aways below, so this request gets a card of
    // its own.
    SwapRequestModel direct =
        swapOf(u"s1"_s, u"e3"_s, SwapType::direct, SwapStatus::pending, u"e1"_s, u"c1_2026-01-06_p1"_s);
    direct.offeredShift.slotId = u"c1_2026-01-07_p1"_s;
    direct.offeredShift.date = u"2026-01-07"_s;
    direct.note = u"Dentist"_s;
    // The pending offer is listed before the accepted one on purpose. The rows must then come out
    // the other way round, which shows that the card orders its offers and does not keep the
    // source's order.
    source.swaps = {swapOf(u"g1"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending, u"e2"_s), direct,
                    swapOf(u"g2"_s, u"e1"_s, SwapType::giveAway, SwapStatus::peerAccepted, u"e3"_s)};
    SwapApprovalScreen *screen = open();
    EXPECT_FALSE(screen->emptyLabel()->isVisibleTo(screen));
    // Two offers make a heading and two rows, named after the colleague who would cover: Cara Diaz
    // from g2, then bob Hart from g1. The single direct swap takes one row, which gives four.
    EXPECT_EQ(rows(screen), (QStringList{u"Swap — 2 offers"_s, u"Cara Diaz"_s, u"bob Hart"_s, u"Direct swap"_s}));
    // The heading takes its status from the accepted offer although the other is still pending.
    // The offer rows leave this role empty.
    EXPECT_EQ(rows(screen, TileRoles::trailing),
              (QStringList{u"Accepted — needs approval"_s, QString(), QString(), u"Awaiting a colleague"_s}));
    EXPECT_EQ(rows(screen, TileRoles::subtitle)[1], u"Accepted — ready to approve"_s);
    // The day given up comes from shiftDate and the day offered from offeredShift. No times were
    // set on either, so both labels end at the client.
    EXPECT_EQ(rows(screen, TileRoles::subtitle)[3],
              u"Cara Diaz wants to give up:\nMon, 05 Jan 2026 · Early · Rose House\nIn exchange for Ann Lee's:\n"
              u"Wed, 07 Jan 2026 · Early · Rose House\n“Dentist”"_s);
    EXPECT_EQ(rows(screen, TileRoles::accent)[3], u"Coverer: Ann Lee"_s);
    EXPECT_EQ(
        screen->model()->index(3, 0).data(TileRoles::buttonTips).toStringList(),
        (QStringList{u"Reject this swap"_s, u"Waiting for this colleague to accept — you can't approve it yet."_s}));
    // The second tip belongs to the approve button. Row 2 is bob Hart's pending offer, which stays
    // blocked even though another offer on the same card is ready.
    EXPECT_EQ(screen->model()->index(2, 0).data(TileRoles::buttonTips).toStringList()[1],
              u"Waiting for this colleague to accept — you can't approve it yet."_s);

    // A group id groups across requesters and slots; an expired request says so whatever its status.
    SwapRequestModel a = swapOf(u"x1"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending, u"e2"_s);
    SwapRequestModel b =
        swapOf(u"x2"_s, u"e2"_s, SwapType::giveAway, SwapStatus::peerAccepted, u"e3"_s, u"c1_2026-02-01_p1"_s);
    a.swapGroupId = b.swapGroupId = u"grp"_s;
    SwapRequestModel old = swapOf(u"x3"_s, u"e3"_s, SwapType::giveAway, SwapStatus::peerAccepted, u"e1"_s);
    // One day before the fixed clock, on a request whose status is still accepted. The expiry has
    // to win over "Accepted — needs approval".
    old.expiresAt = testsupport::fixedNow().addDays(-1);
    source.swaps = {a, b, old};
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->model()->rowCount() == 4; }));
    EXPECT_EQ(rows(screen)[0], u"Swap — 2 offers"_s);
    EXPECT_EQ(rows(screen, TileRoles::trailing)[3], u"Expired — nobody answered"_s);
}

TEST_F(SwapApprovalTest, AnOpenGiveAwayIsApprovedWithACovererChosenFromTheOtherStaff)
{
    // No colleague is set, which is the case where approve has to ask for a coverer before it can
    // send anything.
    const SwapRequestModel open_ = swapOf(u"s1"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending);
    source.swaps = {open_};
    SwapApprovalScreen *screen = open();
    screen->approve(open_);
    QDialog *dialog = dialogNamed(u"swapCovererDialog"_s);
    ASSERT_TRUE(dialog);
    auto *list = dialog->findChild<QListView *>(u"swapCovererList"_s);
    QAbstractItemModel *rows = list->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // A plain character comparison would put "Cara" before "bob", because capitals sort ahead of
    // small letters.
    EXPECT_EQ(rows->index(0, 0).data().toString(), u"bob Hart"_s)
        << "sorted without regard to case, the requester left out";
    EXPECT_EQ(rows->index(1, 0).data().toString(), u"Cara Diaz"_s);
    // Emits the list's own signal in place of a mouse event, so the choice does not depend on
    // where the row is drawn. Row 1 is Cara Diaz, hence the coverer e3 below.
    Q_EMIT list->clicked(rows->index(1, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Swap approved."_s; }));
    ASSERT_EQ(source.sent.size(), 1);
    EXPECT_EQ(source.sent[0].decision, u"approve"_s);
    EXPECT_EQ(source.sent[0].coverer, u"e3"_s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.loads == 2; })) << "an approval reloads";

    // An accepted offer is approved as it stands, with no coverer.
    const SwapRequestModel taken = swapOf(u"s2"_s, u"e1"_s, SwapType::giveAway, SwapStatus::peerAccepted, u"e2"_s);
    screen->approve(taken);
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.sent.size() == 2; }));
    EXPECT_FALSE(source.sent[1].coverer);

    // With the requester the only staff member, nobody is asked and nothing is sent.
    source.staff = {person(u"e1"_s, u"Ann Lee"_s)};
    screen->load();
    // The fourth load follows the opening and the two approvals. The count rises as soon as the
    // request is made, so the loading flag is needed as well to know that the new staff list is in
    // use.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.loads == 4 && !screen->isLoading(); }));
    screen->approve(open_);
    // Checked without waiting, so the message has to be up by the time approve returns.
    EXPECT_EQ(bar(), u"There is no other member of staff to cover this shift."_s);
    EXPECT_EQ(source.sent.size(), 2);
}

TEST_F(SwapApprovalTest, RejectingAGroupTriesEveryOfferAndSaysWhenOneFailed)
{
    // The types are mixed because rejectGroup works on the list it is handed; the direct swap
    // counts towards the three in the title like the give-aways.
    const QList<SwapRequestModel> offers = {swapOf(u"o1"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending, u"e2"_s),
                                            swapOf(u"o2"_s, u"e1"_s, SwapType::giveAway, SwapStatus::pending, u"e3"_s),
                                            swapOf(u"o3"_s, u"e1"_s, SwapType::direct, SwapStatus::pending, u"e2"_s)};
    source.swaps = offers;
    // The middle offer fails, so a loop that stopped at the first error would leave o3 unsent and
    // the count at two.
    source.failing = {u"o2"_s};
    SwapApprovalScreen *screen = open();
    screen->rejectGroup(offers);
    EXPECT_EQ(confirmReject(u"Covered by agency"_s), u"Reject all 3 offers?"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Some offers could not be rejected."_s; }));
    ASSERT_EQ(source.sent.size(), 3) << "the third is still sent after the second failed";
    for (const SentDecision &d : source.sent) {
        EXPECT_EQ(d.decision, u"reject"_s);
        EXPECT_EQ(d.note, u"Covered by agency"_s);
    }
    // Opening is the first load and the end of the group the second. A reload after each of the
    // three decisions would push the count past two.
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.loads == 2; })) << "a group rejection reloads at its end";

    // One rejection sends the reason as typed, an empty one included.
    source.failing.clear();
    screen->reject(offers[0]);
    EXPECT_EQ(confirmReject(QString()), u"Reject swap?"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Swap rejected."_s; }));
    // Comparing with an empty string passes just when the note holds a value. A note left out
    // altogether would be unequal and fail here.
    EXPECT_EQ(source.sent.last().note, QString());
}

TEST_F(SwapApprovalTest, ThePolicySwitchWaitsForTheProfileAndChangesThePolicyAlone)
{
    // The text "offline" must not reach the user: the message bar shows the general wording for an
    // error of an unknown kind.
    source.profileError = std::make_exception_ptr(std::runtime_error("offline"));
    SwapApprovalScreen *failed = open();
    EXPECT_EQ(bar(), u"Failed to load the swap approval queue: Something went wrong. Please try again."_s);
    EXPECT_FALSE(failed->policySwitch()->isEnabled()) << "nothing to change before the profile has loaded";
    EXPECT_TRUE(source.policySent.isEmpty());

    source.profileError = nullptr;
    // The opposite of the fake's default, so the click below turns the policy on and the value
    // sent can be told apart from the one loaded.
    source.policy = false;
    SwapApprovalScreen *screen = open();
    QCheckBox *policy = screen->policySwitch();
    ASSERT_TRUE(policy->isEnabled());
    EXPECT_FALSE(policy->isChecked());
    policy->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.policySent.size() == 1; }));
    EXPECT_EQ(source.policySent, QList<bool>{true});
    EXPECT_TRUE(policy->isChecked());

    source.policyError = std::make_exception_ptr(RotaApiException(500, u"down"_s));
    // The click turns the box off at once, before the source has answered. The refusal then has to
    // turn it on again, and the fake still holds false, so a reload could not explain the tick.
    policy->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar().startsWith(u"Could not update the policy: "_s); }));
    EXPECT_TRUE(policy->isChecked()) << "a refused change switches back";
}

TEST_F(SwapApprovalTest, PrintingCountsTheRequestsAndThoseStillWaiting)
{
    SwapRequestModel approved = swapOf(u"s1"_s, u"e1"_s, SwapType::giveAway, SwapStatus::approved, u"e2"_s);
    approved.coveringEmployeeId = u"e2"_s;
    approved.note = u"Wedding"_s;
    source.swaps = {approved};
    SwapApprovalScreen *screen = open();
    screen->printRegister();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 1; }));
    // With nothing waiting, the second half of the subtitle is dropped, and one request is written
    // in the singular.
    EXPECT_EQ(source.printed[0].first.subtitle, u"1 request"_s);
    // The register writes the client before the pattern, the reverse of the slot labels on the
    // cards, and gives the date in ISO form.
    EXPECT_EQ(source.printed[0].first.sections[0].rows[0],
              (QStringList{u"2026-01-05"_s, u"Rose House · Early"_s, u"Ann Lee"_s, u"Give-away"_s,
                           u"Nothing — given away"_s, u"Approved"_s, u"bob Hart"_s, u"Wedding"_s, u"-"_s}));
    EXPECT_EQ(source.printed[0].second,
              u"shift-swaps-"_s + testsupport::fixedToday().toString(Qt::ISODate) + u".pdf"_s);

    source.swaps = {approved, swapOf(u"s2"_s, u"e3"_s, SwapType::giveAway, SwapStatus::pending)};
    screen->load();
    // The earlier load left one request in place, so the wait asks for two of them as well as for
    // loading to end before it prints again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading() && screen->requests().size() == 2; }));
    screen->printRegister();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 2; }));
    EXPECT_EQ(source.printed[1].first.subtitle, u"2 requests · 1 still awaiting a decision"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
