/*
 * Lets a published shift be offered to staff who are free that day, and lets its offers be read
 * and withdrawn. Both dialogs start from a slot id: its date is parsed, the server's shift ids for
 * that day are read, and the slot's shift id is used for the requests that follow. Requests go
 * through calls(), which setCalls can redirect, and run under ScreenAction::run, which yields
 * success or failure. Where a screen or dialog is used after an await, its QPointer is tested
 * again, since it may have closed meanwhile. install() ties the two entry points to the candidate
 * picker.
 */
#include "app/ui/screens/rota/open_shift_offers.h"

#include "app/ui/widgets/record_table_model.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/weekly_hours.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_task_answers.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace OpenShiftOffers {

namespace {

// The calls used unless setCalls has put others in place. It holds no state and looks the shared
// service up at each call; most methods just pass the service's task on.
class ServiceCalls final : public Calls
{
public:
    QString siteIdOf(const QString &clientId) override { return OrgDirectory::instance().brokerClientId(clientId); }
    QCoro::Task<QMap<QString, QString>> shiftIds(QString clientId, QString siteId, QDate day) override
    {
        // The same day is given as start and end, so the range covers that one day.
        const RotaSlotMap<QString> ids =
            co_await RotaApiRota::instance().getRotaShiftIds(std::move(clientId), std::move(siteId), day, day);
        // Callers look slots up with contains and value on a QMap, so the service's map is copied
        // into one.
        QMap<QString, QString> out;
        for (const auto &[slot, id] : ids)
            out.insert(slot, id);
        co_return out;
    }
    QCoro::Task<OpenShiftModel> createOffer(QString note, QStringList employeeIds, QString shiftId) override
    {
        return RotaApiShiftChanges::instance().createOpenShiftOffer(std::move(note), std::move(employeeIds),
                                                                    std::move(shiftId));
    }
    QCoro::Task<OpenShiftModel> withdraw(QString offerId) override
    {
        return RotaApiShiftChanges::instance().withdrawOpenShiftOffer(std::move(offerId));
    }
    QCoro::Task<QList<OpenShiftModel>> offers(QString shiftId) override
    {
        return RotaApiShiftChanges::instance().getOpenShiftOffers(std::move(shiftId));
    }
    QCoro::Task<CancelShiftResult> cancelShift(QString kind, std::optional<QDateTime> newStart,
                                               std::optional<QDateTime> newEnd, QString reason,
                                               QString shiftId) override
    {
        return RotaApiShiftChanges::instance().cancelShift(std::move(kind), std::move(newStart), std::move(newEnd),
                                                           std::move(reason), std::move(shiftId));
    }
};

// Returns a reference to the pointer itself, so setCalls can assign through it and calls() can
// read it. Null means the real services are used.
Calls *&currentCalls()
{
    static Calls *calls = nullptr;
    return calls;
}

// One decimal throughout, so 37.5 stays "37.5" and 40 becomes "40.0".
QString hours(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// Draws a disc in the staff member's own colour with the first letter of the name on it, or "?"
// when the name is empty. The letter's colour is chosen from the disc's by inkOn.
QPixmap avatarOf(const EmployeeModel &e)
{
    QPixmap pix(28, 28);
    // A new pixmap has undefined content, so the corners outside the disc must be cleared first.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor own = QColor::fromRgba(QRgb(e.colorValue()));
    p.setBrush(own);
    p.drawEllipse(pix.rect());
    const QString letter = e.name().isEmpty() ? u"?"_s : e.name().left(1).toUpper();
    paintInkText(&p, pix.rect(), Qt::AlignCenter, letter, inkOn(own));
    return pix;
}

namespace {

QStringList sortedUnique(QStringList values)
{
    // Duplicates go first because the same role or location usually comes from several candidates,
    // and a filter should list it once.
    values.removeDuplicates();
    std::sort(values.begin(), values.end()); // ordinal: upper case before lower case
    return values;
}

} // namespace

// The replacement is looked up at every call, so a change through setCalls takes effect from the
// next request on.
Calls &calls()
{
    static ServiceCalls service;
    return currentCalls() ? *currentCalls() : service;
}

// Only the pointer is kept and ownership stays with the caller: the object must outlive its use
// here, or be taken out again with setCalls(nullptr).
void setCalls(Calls *calls)
{
    currentCalls() = calls;
}

// The date is the second part of a slot id split at underscores, in ISO form: "a_2030-01-07_b"
// gives 7 January 2030. An id without a second part, or with one that is no real date such as
// 2030-02-30, gives nullopt.
std::optional<QDate> slotDateOf(const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 2)
        return std::nullopt;
    const QDate date = QDate::fromString(parts[1], Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Lists who could take the slot, in the order of `staff`: people already working that day are left
// out, then those the check rules out. The date is compared as text, so it isn't validated here;
// the callers that open a dialog have done that through slotDateOf.
QList<OfferCandidate> offerCandidates(const QString &slotId, const QList<EmployeeModel> &staff,
                                      const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                                      const QMap<QString, int> &breakMinutesByPattern, const OfferCheck &check)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 2)
        return {};
    const QString datePart = parts[1];
    // Holds everyone with a slot on this date, whatever the rest of the slot id says, so someone
    // booked with another client that day is not offered a second shift.
    QSet<QString> busy;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        if (!it.value())
            continue;
        const QStringList p = it.key().split(u'_');
        if (p.size() >= 2 && p[1] == datePart)
            busy.insert(it.value()->id());
    }
    QList<OfferCandidate> out;
    for (const EmployeeModel &e : staff) {
        if (busy.contains(e.id()))
            continue;
        // The check is optional; without one only the busy test applies.
        if (check) {
            const ValidationResult result = check(e);
            // Severity alone doesn't exclude anybody: only a block whose message starts with "P1
            // Block: " does. The match is on the text, so rewording that prefix where the message
            // is made would let these people back into the list.
            if (result.severity == ValidationSeverity::block && result.message.startsWith(u"P1 Block: "_s))
                continue;
        }
        OfferCandidate c{e, 0, 0};
        c.weeklyHours =
            RotaRulesEngine::calculateWeeklyHours(breakMinutesByPattern, e.id(), assignments, shiftPatterns);
        // Room is what is left of the contract and goes negative beyond it: a 37.5-hour contract
        // with 40 hours in the rota gives -2.5.
        c.room = e.contractHours() - c.weeklyHours;
        out.append(std::move(c));
    }
    return out;
}

// Collects the values present among the candidates, so each entry offered matches at least one
// person while the other filters stand at All.
FilterOptions filterOptions(const QList<OfferCandidate> &candidates)
{
    QStringList groups, roles, locations;
    bool someUnset = false;
    for (const OfferCandidate &c : candidates) {
        groups << c.employee.assignedGroups();
        roles << c.employee.role();
        if (c.employee.placeOfService().isEmpty())
            someUnset = true;
        else
            locations << c.employee.placeOfService();
    }
    FilterOptions out{sortedUnique(groups), sortedUnique(roles), sortedUnique(locations)};
    // The "not set" entry is added after sorting, so it stays last. It is left out when nobody has
    // a location, since it would then select the same people as All.
    if (someUnset && !out.locations.isEmpty())
        out.locations << noLocationValue;
    return out;
}

// Applies the three filters together, then sorts. The input list is left as it is, so relaxing a
// filter brings people back.
QList<OfferCandidate> shownCandidates(const QList<OfferCandidate> &candidates, const Filters &f)
{
    QList<OfferCandidate> out;
    for (const OfferCandidate &c : candidates) {
        const EmployeeModel &e = c.employee;
        if (f.group != allValue && !e.assignedGroups().contains(f.group))
            continue;
        if (f.role != allValue && e.role() != f.role)
            continue;
        // noLocationValue is a marker and not a place: it has to be turned into a test for an
        // empty location, as comparing it with the stored text would not find those people.
        if (f.location != allValue
            && !(f.location == noLocationValue ? e.placeOfService().isEmpty() : e.placeOfService() == f.location))
            continue;
        out.append(c);
    }
    const auto key = [&f](const OfferCandidate &a, const OfferCandidate &b) {
        // Each case is a strict comparison, as the sort requires: two equal candidates must not
        // each come before the other. Names compare by character code, so "Zoe" comes before
        // "adam".
        switch (f.sort) {
        case OfferSort::mostRoom:
            return a.room > b.room;
        case OfferSort::leastRoom:
            return a.room < b.room;
        case OfferSort::contractHours:
            return a.employee.contractHours() > b.employee.contractHours();
        case OfferSort::name:
            return a.employee.name() < b.employee.name();
        }
        return false;
    };
    // The stable sort keeps people with equal keys in the order they came in, so the list doesn't
    // shuffle when it is refreshed.
    std::stable_sort(out.begin(), out.end(), key);
    return out;
}

QString candidateLine(const OfferCandidate &c)
{
    // The sign is dropped and said in words: a room of -2.5 reads "2.5h over", 4 reads "4.0h room"
    // and exactly 0 reads "0.0h room".
    const QString roomText =
        (std::isnan(c.room) || c.room < 0) ? hours(-c.room) + u"h over"_s : hours(c.room) + u"h room"_s;
    return c.employee.role() + u" · "_s + c.employee.placeOfService() + u" · "_s + hours(c.weeklyHours) + u"/"_s
           + hours(c.employee.contractHours()) + u"h · "_s + roomText;
}

// Says "Clear all" only when everyone shown is selected. The sheet's click handler reads this
// wording to decide what to do, so the text must keep starting with "Clear". With nobody shown it
// is "Select all (0)", because all_of would be true for an empty list.
QString selectAllText(const QList<OfferCandidate> &shown, const QStringList &selected)
{
    const bool all = !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](const OfferCandidate &c) {
        return selected.contains(c.employee.id());
    });
    return (all ? u"Clear all ("_s : u"Select all ("_s) + QString::number(shown.size()) + u")"_s;
}

QString statusLine(const OpenShiftModel &offer)
{
    switch (offer.status) {
    case OpenShiftStatus::open:
        // A targeted offer can be claimed only by the people it was sent to, so their number is
        // given.
        if (offer.isTargeted())
            return u"Open — offered to "_s + QString::number(offer.offeredToStaffIds.size())
                   + u" staff, any of whom can still claim it."_s;
        return u"Open — anyone in your organisation can still claim this shift."_s;
    case OpenShiftStatus::filled:
        return u"Claimed — a member of staff has already accepted this shift."_s;
    case OpenShiftStatus::withdrawn:
        return u"Withdrawn — no longer claimable. The record of the offer is kept."_s;
    case OpenShiftStatus::unknown:
        // Leaves the switch for the fallback sentence below, which also covers a value outside the
        // enum.
        break;
    }
    return u"This offer has a status that this version of Tavrin does not recognise."_s;
}

void showProblem(RotaScreen *screen, const QString &message)
{
    // Takes a null screen and then shows nothing, so reports arriving after the screen has closed
    // need no test of their own.
    if (screen)
        SnackBar::show(screen, message, SnackBar::Kind::error, 6000);
}

// Describes a failure for ScreenAction::run and sends its text to showProblem. The callback holds
// a QPointer, because it may be called when the screen no longer exists.
ScreenAction::Report problemReport(QPointer<RotaScreen> screen, const QString &logText, const QString &prefix)
{
    return {.logText = logText,
            .messagePrefix = prefix,
            .shown = [screen](const QString &text) { showProblem(screen, text); },
            .inBar = false};
}

// Reads which slots of one client and day the server has a shift for, by slot id. nullopt means
// the read failed and has been reported; an empty map means it worked and nothing is published.
// Callers have to keep the two apart, as only the second deserves a message of its own.
QCoro::Task<std::optional<QMap<QString, QString>>> publishedShiftIds(QPointer<RotaScreen> screen, QString clientId,
                                                                     QDate day)
{
    // Shared between this coroutine and the action, as the action returns no value: rotatask::keep
    // puts the result here and it is read once run has reported success.
    auto ids = std::make_shared<QMap<QString, QString>>();
    const std::function<QCoro::Task<void>()> read = [ids, clientId, day] {
        return rotatask::keep(ids, calls().shiftIds(clientId, calls().siteIdOf(clientId), day));
    };
    const bool ok = co_await ScreenAction::run(screen, read,
                                               problemReport(screen, u"Could not read the day's published shifts"_s,
                                                             u"Could not reach the scheduling service: "_s));
    if (!ok)
        co_return std::nullopt;
    co_return *ids;
}

namespace {

/// Why a slot the server has no published shift for cannot be offered. A draft was never published; a live
/// slot someone holds on screen was put there since the last save; a live slot left empty lost its shift
/// (cancelled, which withdraws its offers, or taken off) or never had one.
QString notPublishedOfferText(const RotaScreen &screen, const QString &slotId)
{
    // The draft case is tested first, because in a draft a held slot says nothing about what has
    // been published.
    const RotaScreenState &s = screen.state();
    if (s.isDraftMode)
        return u"This shift isn't published yet, so it can't be offered to other staff. Publish the rota first."_s;
    const auto held = s.assignments.constFind(slotId);
    if (held != s.assignments.cend() && held->has_value())
        return u"This shift isn't on the published rota yet, so it can't be offered to other staff. Save the rota "
               u"to publish it first."_s;
    return u"This shift is no longer on the published rota — it has been cancelled or removed, or was never "
           u"filled — so it can't be offered to other staff."_s;
}

} // namespace

// Opens the offer sheet for one slot. Each step that can fail ends the call: an unreadable date
// and an unpublished slot are explained here, a failed read already was by publishedShiftIds.
QCoro::Task<void> showOfferShiftSheet(QPointer<RotaScreen> screen, QString slotId, QString clientId)
{
    if (!screen)
        co_return;
    const std::optional<QDate> day = slotDateOf(slotId);
    if (!day) {
        showProblem(screen, u"This slot's date couldn't be read, so the shift can't be identified to the scheduling "
                            "service."_s);
        co_return;
    }
    const std::optional<QMap<QString, QString>> published = co_await publishedShiftIds(screen, clientId, *day);
    // The screen may have closed during the read, so it is tested before its state is used.
    if (!screen || !published)
        co_return;
    if (!published->contains(slotId)) {
        showProblem(screen, notPublishedOfferText(*screen, slotId));
        co_return;
    }
    // The server knows the shift by this id and not by the slot id, so the offer is made against
    // it.
    const QString shiftId = published->value(slotId);
    // The state is taken after the await, so the candidates reflect the rota as it stands now and
    // not as it was at the click.
    const RotaScreenState &s = screen->state();
    const QPointer<RotaScreen> checking = screen;
    QList<OfferCandidate> candidates =
        offerCandidates(slotId, s.staff, s.assignments, s.shiftPatterns, s.breakMinutesByPattern(),
                        [checking, slotId](const EmployeeModel &e) { return checking->checkAssignment(e, slotId); });
    // The sheet gets its candidates once and does not follow later changes to the rota. It knows
    // nothing of the shift either: the callback holds the shift id and returns the new offer's id.
    auto *sheet = new OfferShiftSheet(
        screen->slotLabel(slotId), std::move(candidates),
        [shiftId](QStringList ids, std::optional<QString> note) -> QCoro::Task<QString> {
            const OpenShiftModel offer = co_await calls().createOffer(note.value_or(QString()), ids, shiftId);
            co_return offer.id;
        },
        screen->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // An outcome exists only after a successful send, so closing or cancelling the sheet shows no
    // message. The screen is the context object, which drops the connection when it is destroyed.
    QObject::connect(sheet, &QDialog::finished, screen, [screen, sheet](int) {
        if (!screen || !sheet->outcome())
            return;
        // Copied out, since the snack bar's Withdraw action can be used long after the sheet has
        // deleted itself.
        const OfferShiftOutcome outcome = *sheet->outcome();
        SnackBar::showWithAction(screen, u"Shift offered to "_s + QString::number(outcome.count) + u" staff."_s,
                                 u"Withdraw"_s, [screen, id = outcome.offerId] { withdrawOffer(screen, id); });
    });
    // open() returns at once, so this coroutine ends while the sheet is still up; the handler
    // above does the rest.
    sheet->open();
}

// Withdraws an offer straight from the snack bar, with no dialog to update. The offer the server
// returns is dropped, and success and failure are both told on the screen.
QCoro::Task<void> withdrawOffer(QPointer<RotaScreen> screen, QString offerId)
{
    const std::function<QCoro::Task<void>()> withdrawal = [offerId] {
        return rotatask::drop(calls().withdraw(offerId));
    };
    ScreenAction::Report report =
        problemReport(screen, u"Could not withdraw the offer"_s, u"Could not withdraw the offer: "_s);
    report.successText = u"Offer withdrawn — the shift is no longer claimable. Staff who were already notified are "
                         u"not told."_s;
    co_await ScreenAction::run(screen, withdrawal, std::move(report));
}

// Takes the same path as showOfferShiftSheet up to the shift id, then needs a second read for the
// offers themselves. The dialog opens only when both reads have worked.
QCoro::Task<void> showOffersDialog(QPointer<RotaScreen> screen, QString slotId, QString clientId)
{
    if (!screen)
        co_return;
    const std::optional<QDate> day = slotDateOf(slotId);
    if (!day) {
        showProblem(screen, u"This slot's date couldn't be read, so the shift can't be identified to the scheduling "
                            "service."_s);
        co_return;
    }
    const std::optional<QMap<QString, QString>> ids = co_await publishedShiftIds(screen, clientId, *day);
    if (!screen || !ids)
        co_return;
    if (!ids->contains(slotId)) {
        // A live rota shows published shifts only: one the server no longer has was cancelled (which
        // withdraws its offers) or taken off since.
        showProblem(screen, screen->state().isDraftMode
                                ? u"This shift isn't published yet, so it can't have been offered to other staff."_s
                                : u"This shift is no longer on the published rota — it has been cancelled or "
                                  u"removed, and a cancelled shift's offers are withdrawn with it."_s);
        co_return;
    }
    // Filled by the action and copied into the dialog, which from then on changes its own list.
    auto offers = std::make_shared<QList<OpenShiftModel>>();
    const std::function<QCoro::Task<void>()> read = [offers, shiftId = ids->value(slotId)] {
        return rotatask::keep(offers, calls().offers(shiftId));
    };
    const bool readOk = co_await ScreenAction::run(
        screen, read,
        problemReport(screen, u"Could not read the shift's offers"_s, u"Could not reach the scheduling service: "_s));
    // This second await is another chance for the screen to close, hence the second test.
    if (!screen || !readOk)
        co_return;
    auto *dialog = new OpenShiftOffersDialog(
        screen->slotLabel(slotId), *offers,
        [](QString id) -> QCoro::Task<OpenShiftModel> { return calls().withdraw(std::move(id)); }, screen->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reloads the rota only when the dialog was accepted and an offer was really withdrawn in it;
    // a dialog that was merely looked at costs no reload.
    QObject::connect(dialog, &QDialog::finished, screen, [screen, dialog](int result) {
        if (!screen || result != QDialog::Accepted || !dialog->changed())
            return;
        // The screen is passed as a parameter and not captured: parameters are copied into the
        // coroutine, while the captures of this temporary lambda would be gone after its first
        // suspension. It is tested again after the question, as the screen can close while that is
        // open, and a refusal leaves the unsaved edits alone.
        [](QPointer<RotaScreen> s) -> QCoro::Task<void> {
            if (s && co_await s->askDiscardUnsaved() && s)
                co_await s->reload();
        }(screen);
    });
    dialog->open();
}

// Registers one handler for each of the two picker actions. The handlers start a coroutine and
// drop its task, so the picker doesn't wait; the raw screen pointer becomes a QPointer on the way
// in.
void install()
{
    using Action = CandidatePickerDialog::Action;
    CandidatePickerWiring::setSlotActionHandler(Action::offerShift,
                                                [](RotaScreen *screen, Action, QString slotId, QString clientId) {
                                                    showOfferShiftSheet(screen, slotId, clientId);
                                                });
    CandidatePickerWiring::setSlotActionHandler(Action::openShiftOffers,
                                                [](RotaScreen *screen, Action, QString slotId, QString clientId) {
                                                    showOffersDialog(screen, slotId, clientId);
                                                });
}

} // namespace OpenShiftOffers

// --- the offer sheet ---

OfferShiftSheet::OfferShiftSheet(const QString &slotLabel, QList<OfferCandidate> candidates, OfferCallback offer,
                                 QWidget *parent)
    : QDialog(parent)
    , m_candidates(std::move(candidates))
    , m_offer(std::move(offer))
{
    setObjectName(u"offerShiftSheet"_s);
    setWindowTitle(u"Offer this shift"_s);
    // Sized from the window when there is one, at least 480 wide: a window of 1200 by 800 gives
    // 600 by 680, one 800 wide still gives 480.
    if (parent)
        resize(qMax(480, parent->width() / 2), int(parent->height() * 0.85));
    auto *col = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Offer this shift"_s, this);
    title->setProperty("role", u"title"_s);
    auto *label = new QLabel(slotLabel, this);
    label->setProperty("role", u"muted"_s);
    titles->addWidget(title);
    titles->addWidget(label);
    header->addLayout(titles, 1);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"offerSheetClose"_s);
    close->setProperty("variant", u"text"_s);
    header->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(header);

    auto *filters = new QHBoxLayout;
    // Makes one box and adds it to the row, so the order of the calls below is the order on
    // screen.
    const auto combo = [this, filters](const QString &name) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setMaximumWidth(220);
        filters->addWidget(box);
        return box;
    };
    m_group = combo(u"offerFilterGroup"_s);
    m_role = combo(u"offerFilterRole"_s);
    m_location = combo(u"offerFilterLocation"_s);
    m_sort = combo(u"offerSort"_s);
    // The enum value is stored as item data and cast back in onFilter, so the labels can change
    // freely. These items are added before the signals are connected and cause no refresh.
    m_sort->addItem(u"Sort: Most room"_s, int(OfferSort::mostRoom));
    m_sort->addItem(u"Sort: Least room"_s, int(OfferSort::leastRoom));
    m_sort->addItem(u"Sort: Contract hrs"_s, int(OfferSort::contractHours));
    m_sort->addItem(u"Sort: Name"_s, int(OfferSort::name));
    filters->addStretch(1);
    col->addLayout(filters);

    auto *selectRow = new QHBoxLayout;
    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(u"offerSelectAll"_s);
    m_selectAll->setProperty("variant", u"text"_s);
    m_selectedCount = new QLabel(this);
    m_selectedCount->setObjectName(u"offerSelectedCount"_s);
    selectRow->addWidget(m_selectAll);
    selectRow->addStretch(1);
    selectRow->addWidget(m_selectedCount);
    col->addLayout(selectRow);

    // Rows are identified by employee id, the same key the selection uses. The single column shows
    // the name with the candidate's figures on a second line.
    m_model = new RecordTableModel<OfferCandidate>([](const OfferCandidate &c) { return c.employee.id(); },
                                                   {{u"Name"_s,
                                                     [](const OfferCandidate &c) {
                                                         return QVariant(c.employee.name() + u"\n"_s
                                                                         + OpenShiftOffers::candidateLine(c));
                                                     }}},
                                                   this);
    m_model->setRoleData(Qt::DecorationRole, [](const OfferCandidate &c) {
        return QVariant(QIcon(OpenShiftOffers::avatarOf(c.employee)));
    });
    // The tick is not stored in the model: it is read from m_selected and written back there, so
    // it survives filtering and sorting.
    m_model->setCheckable([this](const OfferCandidate &c) { return m_selected.contains(c.employee.id()); },
                          [this](const OfferCandidate &c, bool on) {
                              const QString id = c.employee.id();
                              // The membership test keeps each id in the list once, which the
                              // count on the send button and the ids sent both rely on.
                              if (!on)
                                  m_selected.removeAll(id);
                              else if (!m_selected.contains(id))
                                  m_selected.append(id);
                              refreshButtons();
                          });
    m_list = new QListView(this);
    m_list->setObjectName(u"offerCandidates"_s);
    m_list->setIconSize(QSize(28, 28));
    m_list->setModel(m_model);
    // The list and the empty message have the same stretch and refreshList shows one of them at a
    // time, so the message takes the list's place.
    col->addWidget(m_list, 1);
    m_empty = new QLabel(u"No free staff match these filters."_s, this);
    m_empty->setObjectName(u"offerEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    col->addWidget(m_empty, 1);

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(u"offerNote"_s);
    m_note->setPlaceholderText(u"Note (optional)"_s);
    m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    col->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"offerCancel"_s);
    m_send = new QPushButton(this);
    m_send->setObjectName(u"offerSend"_s);
    m_send->setProperty("variant", u"primary"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(m_send);
    col->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto onFilter = [this] {
        // Refilling the boxes fires their change signals while some of them are empty; without
        // this test half-filled boxes would overwrite the filters.
        if (m_filling)
            return;
        m_filters.group = m_group->currentData().toString();
        m_filters.role = m_role->currentData().toString();
        m_filters.location = m_location->currentData().toString();
        m_filters.sort = OfferSort(m_sort->currentData().toInt());
        refreshList();
    };
    for (QComboBox *box : {m_group, m_role, m_location, m_sort})
        connect(box, &QComboBox::currentIndexChanged, this, onFilter);
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        // The direction comes from the button's own text, which refreshButtons has kept in step
        // with the list. Only the people shown are touched, so a selection made under another
        // filter stays.
        const bool clear = m_selectAll->text().startsWith(u"Clear"_s);
        for (const OfferCandidate &c : m_shown) {
            if (clear)
                m_selected.removeAll(c.employee.id());
            else if (!m_selected.contains(c.employee.id()))
                m_selected.append(c.employee.id());
        }
        refreshList();
    });
    connect(m_send, &QPushButton::clicked, this, [this] { confirm(); });

    // The filters must be filled before the first refresh, and both need the widgets and model
    // created above.
    rebuildFilters();
    refreshList();
}

OfferShiftSheet::~OfferShiftSheet() = default;

// Fills the three filter boxes from all candidates, not just those shown, so choosing one filter
// doesn't shrink the choices of the others.
void OfferShiftSheet::rebuildFilters()
{
    const OpenShiftOffers::FilterOptions options = OpenShiftOffers::filterOptions(m_candidates);
    m_filling = true;
    const auto fill = [](QComboBox *box, const QString &label, const QStringList &values) {
        box->clear();
        // "All" is added first and so becomes the current item. The label is only for display; the
        // item data carries the value that shownCandidates compares.
        box->addItem(label + u": All"_s, OpenShiftOffers::allValue);
        for (const QString &v : values)
            box->addItem(label + u": "_s + (v == OpenShiftOffers::noLocationValue ? u"Not set"_s : v), v);
    };
    fill(m_group, u"Group"_s, options.groups);
    fill(m_role, u"Role"_s, options.roles);
    fill(m_location, u"Location"_s, options.locations);
    m_filling = false;
}

// Brings the list in line with the filters and the selection. The rows are set first, then their
// ticks, then the buttons, whose texts depend on m_shown.
void OfferShiftSheet::refreshList()
{
    m_shown = OpenShiftOffers::shownCandidates(m_candidates, m_filters);
    m_model->setRecords(m_shown);
    m_model->refreshTicks();
    m_list->setVisible(!m_shown.isEmpty());
    m_empty->setVisible(m_shown.isEmpty());
    refreshButtons();
}

// Works the button texts and states out from the selection. The count covers everyone selected,
// also those a filter hides: with 3 selected and 2 of them hidden it still reads "Offer to 3",
// which is the number the offer goes to.
void OfferShiftSheet::refreshButtons()
{
    m_selectAll->setText(OpenShiftOffers::selectAllText(m_shown, m_selected));
    m_selectAll->setEnabled(!m_shown.isEmpty());
    m_selectedCount->setText(QString::number(m_selected.size()) + u" selected"_s);
    m_send->setText(m_selected.isEmpty() ? u"Offer shift"_s : u"Offer to "_s + QString::number(m_selected.size()));
    m_send->setEnabled(!m_selected.isEmpty() && !m_sending);
}

// Sends the offer to the selected staff. On success the sheet records the outcome and closes; on
// failure it stays open with selection and note intact, so the user can try again.
QCoro::Task<void> OfferShiftSheet::confirm()
{
    // The button is disabled in both cases too, but the test holds for every caller; a second run
    // during the first would make a second offer.
    if (m_selected.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    refreshButtons();
    // The selection can still be changed while the request runs, so the ids are copied here and
    // the outcome counts these and not m_selected.
    const QStringList ids = m_selected;
    const QString trimmed = m_note->toPlainText().trimmed();
    // A note of spaces only counts as no note.
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const QPointer<OfferShiftSheet> self(this);
    auto offerId = std::make_shared<QString>();
    const std::function<QCoro::Task<void>()> offer = [this, offerId, ids, note] {
        return rotatask::keep(offerId, m_offer(ids, note));
    };
    const bool sent = co_await ScreenAction::run(this, offer, u"Could not offer shift"_s);
    // The sheet may have been destroyed during the request; its members must not be touched before
    // this test.
    if (!self)
        co_return;
    if (sent) {
        // Set before accept(), because accept() emits finished and the handler there reads the
        // outcome.
        m_outcome = OfferShiftOutcome{*offerId, int(ids.size())};
        accept();
        co_return;
    }
    m_sending = false;
    refreshButtons();
}

// --- the offers dialog ---

OpenShiftOffersDialog::OpenShiftOffersDialog(const QString &slotLabel, QList<OpenShiftModel> offers,
                                             WithdrawCallback withdraw, QWidget *parent)
    : QDialog(parent)
    , m_offers(std::move(offers))
    , m_withdraw(std::move(withdraw))
{
    setObjectName(u"openShiftOffersDialog"_s);
    setWindowTitle(u"Offers — "_s + slotLabel);
    auto *col = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_body->setFixedWidth(420);
    m_bodyLayout = new QVBoxLayout(m_body);
    scroll->setWidget(m_body);
    col->addWidget(scroll, 1);
    auto *box = new QDialogButtonBox(this);
    auto *close = box->addButton(u"Close"_s, QDialogButtonBox::AcceptRole);
    close->setObjectName(u"offersClose"_s);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    col->addWidget(box);
    resize(460, 420);
    // Needs m_body and its layout, so it comes last.
    rebuild();
}

OpenShiftOffersDialog::~OpenShiftOffersDialog() = default;

// Throws the content away and builds it again from m_offers, m_withdrawing and m_error, so a
// change to any of these shows only after a call to this method.
void OpenShiftOffersDialog::rebuild()
{
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) { // may be the button being clicked: deleted later, renamed now
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // Taking an item out of a layout passes it to the caller. Deleting it doesn't delete its
        // widget, which is handled above; the stretch at the end has no widget.
        delete item;
    }
    const auto text = [this](const QString &t, const QString &name = {}) {
        auto *l = new QLabel(t, m_body);
        l->setWordWrap(true);
        // Notes are free text, and a label left to detect the format by itself would render tags
        // in them as markup.
        l->setTextFormat(Qt::PlainText);
        if (!name.isEmpty())
            l->setObjectName(name);
        m_bodyLayout->addWidget(l);
        return l;
    };
    if (m_offers.isEmpty())
        text(u"No offer has been made on this shift. Use \"Offer this shift\" to make one."_s, u"offersEmpty"_s);
    for (const OpenShiftModel &offer : m_offers) {
        // The offer's id is part of the object name, so the widgets of several offers can be told
        // apart.
        text(OpenShiftOffers::statusLine(offer), u"offer-status-"_s + offer.id);
        if (!offer.note.isEmpty()) {
            QLabel *note = text(u"“"_s + offer.note + u"”"_s);
            QFont f = note->font();
            f.setItalic(true);
            note->setFont(f);
        }
        // Only an open offer gets a button. A filled one gets an explanation instead, and the
        // other states show just their status line and note.
        if (offer.status == OpenShiftStatus::open) {
            QLabel *explainer = text(u"Withdrawing stops this shift being claimable. It does not delete the record of "
                                     "the offer, and it does not notify the staff who were already told about it — "
                                     "the shift simply stops appearing in their available shifts."_s,
                                     u"withdraw-explainer-"_s + offer.id);
            explainer->setProperty("role", u"muted"_s);
            // An empty m_withdrawing equals no id, so with no request running every button is
            // enabled.
            const bool busy = m_withdrawing == offer.id;
            auto *button = new QPushButton(busy ? u"Withdrawing…"_s : u"Withdraw this offer"_s, m_body);
            button->setObjectName(u"withdraw-offer-"_s + offer.id);
            button->setEnabled(!busy);
            // The id is captured by value, since the loop's offer belongs to a list that changes
            // after a withdrawal.
            connect(button, &QPushButton::clicked, this, [this, id = offer.id] { withdraw(id); });
            m_bodyLayout->addWidget(button, 0, Qt::AlignLeft);
        } else if (offer.status == OpenShiftStatus::filled) {
            text(u"You cannot recall a shift somebody has already accepted. Cancel or reassign the shift instead, "
                 "which records the notice given."_s,
                 u"filled-explainer-"_s + offer.id);
        }
    }
    if (m_error) {
        QLabel *error = text(*m_error, u"withdraw-offer-error"_s);
        error->setProperty("role", u"error"_s);
    }
    m_bodyLayout->addStretch(1);
}

// Withdraws one offer and shows the progress in place. The list is rebuilt twice: once to mark the
// button as busy, once with the result.
QCoro::Task<void> OpenShiftOffersDialog::withdraw(QString offerId)
{
    // One request at a time: a click on another offer's button meanwhile does nothing.
    if (m_withdrawing)
        co_return;
    m_withdrawing = offerId;
    // The last failure is cleared before the rebuild, so an old message doesn't stand beside a new
    // attempt.
    m_error.reset();
    rebuild();
    const QPointer<OpenShiftOffersDialog> self(this);
    auto updated = std::make_shared<OpenShiftModel>();
    const std::function<QCoro::Task<void>()> withdrawal = [this, updated, offerId] {
        return rotatask::keep(updated, m_withdraw(offerId));
    };
    // The failure is said on the dialog itself, above its list.
    auto failure = std::make_shared<std::optional<QString>>();
    ScreenAction::Report report{.logText = u"Could not withdraw the offer"_s, .inBar = false};
    // The text is kept in a shared holder instead of in the dialog, so the callback can run even
    // if the dialog is gone.
    report.shown = [failure](const QString &text) { *failure = text; };
    const bool done = co_await ScreenAction::run(this, withdrawal, std::move(report));
    // A closed dialog may still exist until its deferred deletion, so being hidden also ends the
    // work here.
    if (!self || !isVisible())
        co_return;
    m_withdrawing.reset();
    if (done) {
        // The server's answer replaces the old entry, so the new status decides what rebuild()
        // shows for it.
        for (OpenShiftModel &o : m_offers)
            if (o.id == offerId)
                o = *updated;
        // Read by the finished handler in showOffersDialog to decide on a reload. It is not reset,
        // so a later failure doesn't hide an earlier success.
        m_changed = true;
    } else {
        m_error = *failure;
    }
    rebuild();
}
