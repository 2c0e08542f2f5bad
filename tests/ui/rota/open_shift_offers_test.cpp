// Offering a published shift: who may be offered it, the sheet's filters, selection and send, the offers
// list with its withdrawal, and the flows on a rota screen over scripted scheduling-service answers.
#include "app/models/shift_pattern.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "tests/support/wait_until.h"
#include "tests/ui/rota/rota_actions_fakes.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

EmployeeModel person(const QString &id, const QString &name, const QString &role, const QString &place,
                     QStringList groups = {}, double contracted = 37.5)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    f.placeOfService = place;
    f.assignedGroups = std::move(groups);
    f.contractHours = contracted;
    return EmployeeModel(f);
}

// Room is contract hours minus the hours already worked that week, and it goes negative when
// someone is over: 37.5 less 40 is -2.5.
OfferCandidate candidate(const EmployeeModel &e, double weekly = 0)
{
    return OfferCandidate{e, weekly, e.contractHours() - weekly};
}

TEST(OpenShiftOfferCandidates, StaffWorkingThatDayAnywhereAreLeftOutAndHoursCountEveryShownSlot)
{
    const QList<ShiftPattern> patterns{shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"18:00"_s)};
    const QList<EmployeeModel> staff{person(u"ann"_s, u"Ann"_s, u"Carer"_s, u"Leeds"_s),
                                     person(u"bob"_s, u"Bob"_s, u"Carer"_s, u""_s),
                                     person(u"cat"_s, u"Cat"_s, u"Nurse"_s, u"York"_s)};
    RotaAssignments a;
    // Ann holds the offered slot itself and Bob works for another client on the same day, so both
    // are left out whatever hours they have free. Cat works on the four days after it and stays
    // in.
    const QString offered = slotOn(monday, u"long"_s);
    a.insert(offered, staff[0]);                            // the slot's own staff member
    a.insert(slotOn(monday, u"long"_s, u"c2"_s), staff[1]); // same day, another client
    for (int d = 1; d <= 4; ++d)                            // other days: 4 x 10h
        a.insert(slotOn(monday.addDays(d), u"long"_s), staff[2]);
    a.insert(slotOn(monday.addDays(5), u"long"_s), std::nullopt); // explicitly empty

    const QList<OfferCandidate> out = OpenShiftOffers::offerCandidates(offered, staff, a, patterns, {});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].employee.id(), u"cat"_s);
    // Four shifts of ten hours, 08:00 to 18:00, make 40. Against 37.5 contracted that leaves -2.5,
    // which the line for the user words as 2.5h over instead of showing a negative number.
    EXPECT_DOUBLE_EQ(out[0].weeklyHours, 40.0);
    EXPECT_DOUBLE_EQ(out[0].room, -2.5);
    EXPECT_EQ(OpenShiftOffers::candidateLine(out[0]), u"Nurse · York · 40.0/37.5h · 2.5h over"_s);

    // A key without a date cannot say which day is offered, so nobody is a candidate. Month 13 and
    // day 40 have the shape of a date but yield none either.
    EXPECT_TRUE(OpenShiftOffers::offerCandidates(u"c1"_s, staff, a, patterns, {}).isEmpty());
    EXPECT_FALSE(OpenShiftOffers::slotDateOf(u"c1_2026-13-40_long"_s));
    EXPECT_EQ(OpenShiftOffers::slotDateOf(offered), monday);
}

TEST(OpenShiftOfferCandidates, TheLocationNotSetOptionOnlyWhenSomeHaveAPlaceAndSomeNone)
{
    const EmployeeModel leeds = person(u"a"_s, u"A"_s, u"carer"_s, u"Leeds"_s, {u"b"_s, u"A"_s});
    const EmployeeModel york = person(u"b"_s, u"B"_s, u"Carer"_s, u"York"_s, {u"A"_s});
    const EmployeeModel none = person(u"c"_s, u"C"_s, u""_s, u""_s);
    struct Case
    {
        QList<OfferCandidate> in;
        QStringList locations;
    };
    // The candidates arrive as York, none, Leeds and the places come out sorted, with the not-set
    // marker last. When everyone has a place the marker would select nobody, and when no one has a
    // place the list stays empty because no choice would separate the staff.
    const QList<Case> cases{
        {{candidate(york), candidate(none), candidate(leeds)}, {u"Leeds"_s, u"York"_s, u"__no_location__"_s}},
        {{candidate(york), candidate(leeds)}, {u"Leeds"_s, u"York"_s}},
        {{candidate(none)}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenShiftOffers::filterOptions(c.in).locations, c.locations);
    // Group A is shared by two people but listed once. Carer and carer remain two roles, since the
    // comparison keeps case.
    const auto options = OpenShiftOffers::filterOptions({candidate(york), candidate(none), candidate(leeds)});
    EXPECT_EQ(options.groups, (QStringList{u"A"_s, u"b"_s}));               // ordinal: upper case first
    EXPECT_EQ(options.roles, (QStringList{u""_s, u"Carer"_s, u"carer"_s})); // the empty role included
}

TEST(OpenShiftOfferCandidates, FiltersAndSortsPickAndOrderTheShownCandidates)
{
    // The last two numbers are contract and weekly hours: Zoe has 20 - 5 = 15 hours of room, Amy
    // 40 - 38 = 2 and Max 30 - 0 = 30. Most room therefore gives Max, Zoe, Amy. Contract hours
    // give Amy, Max, Zoe, which is also the order by name.
    const QList<OfferCandidate> all{candidate(person(u"a"_s, u"Zoe"_s, u"Carer"_s, u"Leeds"_s, {u"G1"_s}, 20), 5),
                                    candidate(person(u"b"_s, u"Amy"_s, u"Carer"_s, u""_s, {u"G2"_s}, 40), 38),
                                    candidate(person(u"c"_s, u"Max"_s, u"Nurse"_s, u"York"_s, {u"G1"_s}, 30), 0)};
    using F = OpenShiftOffers::Filters;
    struct Case
    {
        F filters;
        QStringList ids;
    };
    // The filters are given as group, role and location, followed by the sort; this value in one
    // of the three places turns that filter off.
    const QString all_ = OpenShiftOffers::allValue;
    const QList<Case> cases{
        {F{all_, all_, all_, OfferSort::mostRoom}, {u"c"_s, u"a"_s, u"b"_s}},
        {F{all_, all_, all_, OfferSort::leastRoom}, {u"b"_s, u"a"_s, u"c"_s}},
        {F{all_, all_, all_, OfferSort::contractHours}, {u"b"_s, u"c"_s, u"a"_s}},
        {F{all_, all_, all_, OfferSort::name}, {u"b"_s, u"c"_s, u"a"_s}},
        {F{u"G1"_s, all_, all_, OfferSort::name}, {u"c"_s, u"a"_s}},
        {F{all_, u"Carer"_s, all_, OfferSort::name}, {u"b"_s, u"a"_s}},
        {F{all_, all_, u"__no_location__"_s, OfferSort::name}, {u"b"_s}},
        {F{all_, all_, u"York"_s, OfferSort::name}, {u"c"_s}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const OfferCandidate &o : OpenShiftOffers::shownCandidates(all, c.filters))
            ids << o.employee.id();
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(OpenShiftOfferStatus, EveryStatusHasItsLine)
{
    // Builds an offer with the fields its line depends on. An empty staff list means the offer is
    // open to everyone, so it must not read as offered to 0 staff.
    const auto offer = [](OpenShiftStatus s, QStringList to) {
        OpenShiftModel o;
        o.id = u"o1"_s;
        o.status = s;
        o.offeredToStaffIds = std::move(to);
        return o;
    };
    const QList<std::pair<OpenShiftModel, QString>> cases{
        {offer(OpenShiftStatus::open, {u"1"_s, u"2"_s, u"3"_s}),
         u"Open — offered to 3 staff, any of whom can still claim it."_s},
        {offer(OpenShiftStatus::open, {}), u"Open — anyone in your organisation can still claim this shift."_s},
        {offer(OpenShiftStatus::filled, {}), u"Claimed — a member of staff has already accepted this shift."_s},
        {offer(OpenShiftStatus::withdrawn, {}), u"Withdrawn — no longer claimable. The record of the offer is kept."_s},
        {offer(OpenShiftStatus::unknown, {}),
         u"This offer has a status that this version of Tavrin does not recognise."_s},
    };
    for (const auto &[o, line] : cases)
        EXPECT_EQ(OpenShiftOffers::statusLine(o), line);
}

// Opens a sheet over three candidates and reaches its widgets by object name and type. Those names
// are a contract with the sheet: findChild returns null on a mismatch, and the helpers use the
// result directly.
class OfferShiftSheetTest : public ::testing::Test
{
protected:
    OfferShiftSheet *open(OfferShiftSheet::OfferCallback cb)
    {
        sheet = std::make_unique<OfferShiftSheet>(
            u"Elm House · Mon 08 Jun · Long"_s,
            QList<OfferCandidate>{candidate(person(u"a"_s, u"Ann"_s, u"Carer"_s, u"Leeds"_s)),
                                  candidate(person(u"b"_s, u"Bob"_s, u"Nurse"_s, u""_s)),
                                  candidate(person(u"c"_s, u"Cat"_s, u"Carer"_s, u"York"_s))},
            std::move(cb));
        sheet->show();
        return sheet.get();
    }
    template<typename T>
    T *child(const QString &name) const
    {
        return sheet->findChild<T *>(name);
    }
    // Chooses by item data and not by label. A value that is not in the box gives index -1, which
    // leaves no item chosen.
    void chooseIn(const QString &combo, const QString &value) const
    {
        auto *box = child<QComboBox>(combo);
        box->setCurrentIndex(box->findData(value));
    }
    // Ticks through the model and not by a click. The row counts in the list as it is filtered and
    // sorted now, so row 0 can be a different person after a filter change.
    void tick(int row) const
    {
        QAbstractItemModel *rows = child<QListView>(u"offerCandidates"_s)->model();
        rows->setData(rows->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    std::unique_ptr<OfferShiftSheet> sheet;
};

TEST_F(OfferShiftSheetTest, SelectionsSurviveFiltersAndTheButtonsCountWhatIsShownAndChosen)
{
    open([](QStringList, std::optional<QString>) -> QCoro::Task<QString> { co_return u"x"_s; });
    auto *selectAll = child<QPushButton>(u"offerSelectAll"_s);
    auto *send = child<QPushButton>(u"offerSend"_s);
    EXPECT_EQ(child<QComboBox>(u"offerFilterLocation"_s)->itemText(3), u"Location: Not set"_s);
    EXPECT_EQ(selectAll->text(), u"Select all (3)"_s);
    EXPECT_EQ(send->text(), u"Offer shift"_s);
    EXPECT_FALSE(send->isEnabled());

    chooseIn(u"offerFilterRole"_s, u"Nurse"_s);
    tick(0); // Bob
    // The one person shown is ticked, so the button offers to clear. Its wording and count follow
    // the shown rows, not the whole selection.
    EXPECT_EQ(selectAll->text(), u"Clear all (1)"_s);
    chooseIn(u"offerFilterRole"_s, u"Carer"_s);
    EXPECT_EQ(selectAll->text(), u"Select all (2)"_s);
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(selectAll->text(), u"Clear all (2)"_s);
    // Ann and Cat from the click plus Bob, who is hidden by the role filter but still chosen.
    EXPECT_EQ(child<QLabel>(u"offerSelectedCount"_s)->text(), u"3 selected"_s);
    EXPECT_EQ(send->text(), u"Offer to 3"_s);
    QTest::mouseClick(selectAll, Qt::LeftButton); // clears the shown two; Bob stays
    EXPECT_EQ(sheet->selected(), QStringList{u"b"_s});

    // Cat is in York but a carer, and Bob is a nurse without a place, so the two filters together
    // match no one.
    chooseIn(u"offerFilterLocation"_s, u"York"_s);
    chooseIn(u"offerFilterRole"_s, u"Nurse"_s);
    EXPECT_TRUE(child<QLabel>(u"offerEmpty"_s)->isVisible());
    EXPECT_EQ(child<QLabel>(u"offerEmpty"_s)->text(), u"No free staff match these filters."_s);
    EXPECT_FALSE(selectAll->isEnabled());
    // With no rows shown, it is trivially true that all of them are chosen; the button must still
    // not say Clear all.
    EXPECT_EQ(selectAll->text(), u"Select all (0)"_s);
}

TEST_F(OfferShiftSheetTest, SendingPassesTheChoiceInOrderAndATrimmedNoteAndAFailureKeepsTheSheetOpen)
{
    struct Case
    {
        QString note;
        std::optional<QString> sent;
        bool fail;
    };
    for (const Case &c : QList<Case>{{u"   "_s, std::nullopt, false},
                                     {u"  Cover please "_s, u"Cover please"_s, false},
                                     {u""_s, std::nullopt, true}}) {
        QStringList gotIds;
        // Starts with a value no case expects, so an absent note is proved by the callback's
        // argument and not by the initial state.
        std::optional<QString> gotNote = u"unset"_s;
        int calls = 0;
        // Apart from the fail flag, the captures refer to locals of this pass, so the waits below
        // must see the send finish before the pass ends.
        open([&, fail = c.fail](QStringList ids, std::optional<QString> note) -> QCoro::Task<QString> {
            ++calls;
            gotIds = ids;
            gotNote = note;
            if (fail)
                throw RotaApiException(409, u"Shift already offered"_s);
            co_return u"offer-9"_s;
        });
        // The third row is ticked before the first, so the ids must arrive as c, a: the order of
        // choosing, not that of the list.
        tick(2);
        tick(0);
        child<QPlainTextEdit>(u"offerNote"_s)->setPlainText(c.note);
        QTest::mouseClick(child<QPushButton>(u"offerSend"_s), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return calls == 1; }));
        EXPECT_EQ(gotIds, (QStringList{u"c"_s, u"a"_s}));
        EXPECT_EQ(gotNote, c.sent);
        // After a refusal the sheet stays usable: the service's detail is shown without its 409,
        // no outcome is set and the button is enabled again for a retry.
        if (c.fail) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return SnackBar::current(sheet.get()) != nullptr; }));
            EXPECT_EQ(SnackBar::current(sheet.get())->text(), u"Could not offer shift: Shift already offered"_s);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_FALSE(sheet->outcome());
            EXPECT_TRUE(child<QPushButton>(u"offerSend"_s)->isEnabled());
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->outcome().has_value(); }));
            EXPECT_EQ(sheet->outcome()->offerId, u"offer-9"_s);
            EXPECT_EQ(sheet->outcome()->count, 2);
            EXPECT_FALSE(sheet->isVisible());
        }
    }
}

TEST(OpenShiftOffersDialogTest, WithdrawingReplacesTheOfferAndMarksAChangeAndAFailureShowsTheDetail)
{
    OpenShiftModel open;
    open.id = u"o1"_s;
    open.status = OpenShiftStatus::open;
    open.note = u"Short notice"_s;
    OpenShiftModel filled;
    filled.id = u"o2"_s;
    filled.status = OpenShiftStatus::filled;
    // Captured by reference and switched off halfway, so the same dialog meets first a failure and
    // then a success.
    bool fail = true;
    OpenShiftOffersDialog dialog(u"Slot"_s, {open, filled}, [&](QString id) -> QCoro::Task<OpenShiftModel> {
        if (fail)
            throw RotaApiException(500, u"Server down"_s);
        OpenShiftModel done;
        done.id = id;
        done.status = OpenShiftStatus::withdrawn;
        co_return done;
    });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Offers — Slot"_s);
    EXPECT_NE(dialog.findChild<QLabel *>(u"filled-explainer-o2"_s), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton *>(u"withdraw-offer-o2"_s), nullptr);

    QTest::mouseClick(dialog.findChild<QPushButton *>(u"withdraw-offer-o1"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.findChild<QLabel *>(u"withdraw-offer-error"_s); }));
    EXPECT_EQ(dialog.findChild<QLabel *>(u"withdraw-offer-error"_s)->text(), u"Server down"_s);
    EXPECT_FALSE(dialog.changed());

    fail = false;
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"withdraw-offer-o1"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog.changed(); }));
    EXPECT_EQ(dialog.offers()[0].status, OpenShiftStatus::withdrawn);
    // Waited for, because the button may leave the widget tree later than changed() turns true.
    // The error label of the first try has to be gone by then too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog.findChild<QPushButton *>(u"withdraw-offer-o1"_s); }));
    EXPECT_EQ(dialog.findChild<QLabel *>(u"withdraw-offer-error"_s), nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
