/*
 * Opens the candidate picker when a rota slot is tapped and carries the choice back to the screen.
 * The screen's state is copied into the picker's inputs, and the dialog's signals are then routed:
 * assigning and removing staff go straight to the screen, while the other actions and the
 * adjustment override go to handlers registered in process-wide tables. Where no handler is
 * registered, a snack bar message answers instead.
 */
#include "app/ui/screens/rota/candidate_picker_wiring.h"

#include "app/services/core/shift_type_vocabulary.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/snack_bar.h"

#include <QHash>
#include <QPointer>

#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Keyed by the integer value of the action. Being a function-local static, the table is built on
// first use, so handlers can be registered at any point of start-up.
QHash<int, CandidatePickerWiring::SlotActionHandler> &slotActionHandlers()
{
    static QHash<int, CandidatePickerWiring::SlotActionHandler> handlers;
    return handlers;
}

CandidatePickerWiring::OverrideHandler &overrideHandler()
{
    static CandidatePickerWiring::OverrideHandler handler;
    return handler;
}

// An id without a branch is left out instead of stored as an empty string, so a lookup can tell
// "no branch" by absence.
QHash<QString, QString> branchMap(const QList<std::pair<QString, std::optional<QString>>> &pairs)
{
    QHash<QString, QString> out;
    for (const auto &[id, branch] : pairs)
        if (branch)
            out.insert(id, *branch);
    return out;
}

// An id with fewer than three parts gives an empty type, which matches neither sleep-in nor
// on-call; an unknown pattern id gives whatever resolveShiftType returns for no type.
QString patternTypeOf(const RotaScreenState &s, const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 3)
        return {};
    for (const ShiftPattern &p : s.shiftPatterns)
        if (p.id() == parts[2])
            return resolveShiftType(p.shiftType());
    return resolveShiftType(std::nullopt);
}

// The false result means "not recorded", so the picker makes no assignment. The pointer is tested
// first because the screen may already be gone.
QCoro::Task<bool> notAvailableOverride(QPointer<RotaScreen> screen)
{
    if (screen)
        SnackBar::show(screen,
                       u"Assigning against an agreed adjustment needs the override record, which is not available "
                       "here yet."_s,
                       SnackBar::Kind::warning, 4000);
    co_return false;
}

} // namespace

namespace CandidatePickerWiring {

void install()
{
    static bool installed = false; // start-up may register the screens more than once (tests)
    // A second run would add the extension again, and each tap would then open two pickers.
    if (std::exchange(installed, true))
        return;
    RotaScreen::addExtension([](RotaScreen *screen) {
        // With the screen as context object the connection ends when the screen is destroyed,
        // which keeps the raw captured pointer valid.
        QObject::connect(screen, &RotaScreen::slotTapped, screen,
                         [screen](const QString &slotId, const QString &clientId) {
                             showCandidatePicker(screen, slotId, clientId);
                         });
    });
}

void setSlotActionHandler(CandidatePickerDialog::Action action, SlotActionHandler handler)
{
    // A later registration for the same action replaces the earlier one.
    slotActionHandlers().insert(int(action), std::move(handler));
}

void setOverrideHandler(OverrideHandler handler)
{
    overrideHandler() = std::move(handler);
}

QString shiftTypeOverrideLabel(const QString &type)
{
    if (type == u"standard"_s)
        return u"Standard (waking, paid hourly throughout)"_s;
    if (type == u"sleep_in"_s)
        return u"Sleep-in (allowance, plus any time recorded awake)"_s;
    if (type == u"on_call"_s)
        return u"On call (paid for time actually called out)"_s;
    // An unlisted type is shown with spaces for underscores, so "long_day" reads "long day". The
    // copy is needed because replace() edits the string in place.
    QString label = type;
    return label.replace(u'_', u' ');
}

CandidatePickerInputs inputsFor(const RotaScreen &screen, const QString &slotId, const ServiceUserModel &client)
{
    const RotaScreenState &s = screen.state();
    CandidatePickerInputs in;
    in.slotId = slotId;
    in.client = client;
    in.staff = s.staff;
    in.assignments = s.assignments;
    in.contextAssignments = s.contextAssignments;
    in.shiftPatterns = s.shiftPatterns;
    in.breakMinutesByPattern = s.breakMinutesByPattern();
    in.trainings = s.trainings;
    in.teamLeaderAssignments = s.teamLeaderAssignments;
    in.priorityConfigs = s.priorityConfigs;
    in.complianceRecords = s.complianceRecords;
    in.rightToWorkStatuses = s.rightToWorkStatuses;
    in.sponsorshipStatuses = s.sponsorshipStatuses;
    in.adjustmentConstraints = s.adjustmentConstraints;
    in.weekStart = s.weekStart;
    if (s.organization)
        in.defaultOvertimeThresholdHours = s.organization->defaultOvertimeThresholdHours();
    in.staffBranchIds = branchMap(screen.schedulerStaffBranchIds());
    in.clientBranchIds = branchMap(screen.schedulerClientBranchIds());
    return in;
}

CandidatePickerDialog *showCandidatePicker(RotaScreen *screen, const QString &slotId, const QString &clientId)
{
    if (!screen || !screen->isVisible())
        return nullptr;
    const RotaScreenState &s = screen->state();
    const ServiceUserModel *client = nullptr;
    // The loop runs to the end, so the last match would win if an id occurred twice.
    for (const ServiceUserModel &c : s.clients)
        if (c.id() == clientId)
            client = &c;
    if (!client)
        return nullptr;

    CandidatePickerSlot slot;
    slot.label = screen->slotLabel(slotId);
    if (const auto it = s.assignments.constFind(slotId); it != s.assignments.cend())
        slot.current = it.value();
    if (const auto it = s.shiftTypeOverrides.constFind(slotId); it != s.shiftTypeOverrides.cend())
        slot.shiftTypeOverride = shiftTypeOverrideLabel(it.value());
    slot.draftMode = s.isDraftMode;
    slot.noPublishedShift = !s.isDraftMode && !s.shiftSlots.contains(slotId);
    // Taken from the shift pattern, not from the slot's one-off type. A sleep-in sets both flags
    // below, an on-call shift only `hasWorkingPeriods`.
    const QString type = patternTypeOf(s, slotId);
    slot.sleepIn = type == u"sleep_in"_s;
    slot.hasWorkingPeriods = slot.sleepIn || type == u"on_call"_s;

    // The dialog's parent is the screen's window, so the dialog can outlive the screen; the
    // guarded pointer then turns null and the callbacks can notice.
    const QPointer<RotaScreen> guarded(screen);
    auto *dialog = new CandidatePickerDialog(
        slot, buildCandidatePickerEntries(inputsFor(*screen, slotId, *client), screen->validationIndex()),
        [guarded, slotId](CandidateEntry entry) -> QCoro::Task<bool> {
            if (!guarded)
                return notAvailableOverride(guarded);
            if (const OverrideHandler &handler = overrideHandler())
                return handler(guarded, std::move(entry), slotId);
            return notAvailableOverride(guarded);
        },
        screen->window());
    // The dialog deletes itself once closed, so the returned pointer must not be kept beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &CandidatePickerDialog::assignChosen, screen,
                     [guarded, slotId](const EmployeeModel &staff) {
                         if (guarded)
                             guarded->assignFromDrop(slotId, staff); // one undo step; the slot's Auto-Fill reason goes
                     });
    QObject::connect(dialog, &CandidatePickerDialog::actionChosen, screen,
                     [guarded, slotId, clientId](CandidatePickerDialog::Action action) {
                         if (!guarded)
                             return;
                         // Handled before the table lookup, so a handler registered for
                         // removeStaff would not be called.
                         if (action == CandidatePickerDialog::Action::removeStaff) {
                             guarded->clearSlot(slotId);
                             return;
                         }
                         // Taken by value, so the handler stays alive while it runs even if it
                         // changes the table; an action with no entry gives an empty handler and
                         // falls through to the message.
                         if (const SlotActionHandler handler = slotActionHandlers().value(int(action))) {
                             handler(guarded, action, slotId, clientId);
                             return;
                         }
                         SnackBar::show(guarded, u"This action is not available here yet."_s);
                     });
    // However the picker closes, the keyboard goes back to the grid it was opened from.
    QObject::connect(dialog, &QDialog::finished, screen, [guarded] {
        if (guarded)
            guarded->focusGrid();
    });
    // open() returns at once, without waiting for a choice, so the connections above have to be in
    // place first.
    dialog->open();
    return dialog;
}

} // namespace CandidatePickerWiring
