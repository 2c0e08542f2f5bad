// Opens the candidate picker on every rota screen when a slot is tapped: the whole staff list ranked for
// the slot from the screen's state and the load's validation index, one undo step for a choice or a removal.
// The slot's other actions and the override against an agreed adjustment belong to other pieces, which
// set their handlers here; until they do, the picker says the action is not available yet.
#pragma once

#include "app/ui/screens/rota/candidate_picker_dialog.h"

#include <QString>

#include <functional>

class RotaScreen;

namespace CandidatePickerWiring {

/// Runs one of the slot's actions (the picker has closed).
using SlotActionHandler =
    std::function<void(RotaScreen *screen, CandidatePickerDialog::Action action, QString slotId, QString clientId)>;
/// Records an override against agreed adjustments; completes with true when it was recorded.
using OverrideHandler = std::function<QCoro::Task<bool>(RotaScreen *screen, CandidateEntry entry, QString slotId)>;

/// Adds the extension that opens the picker for every new rota screen.
void install();
/// The handler of one of the slot's actions; the pieces that own them register each on its own.
void setSlotActionHandler(CandidatePickerDialog::Action action, SlotActionHandler handler);
void setOverrideHandler(OverrideHandler handler);

/// The inputs of the ranking for one slot, from the screen's state.
CandidatePickerInputs inputsFor(const RotaScreen &screen, const QString &slotId, const ServiceUserModel &client);
/// "Standard (waking, paid hourly throughout)", ...; another type with every "_" a blank.
QString shiftTypeOverrideLabel(const QString &type);
/// Opens the picker for a slot of the screen (nothing when the client is unknown); answers the dialog.
CandidatePickerDialog *showCandidatePicker(RotaScreen *screen, const QString &slotId, const QString &clientId);

} // namespace CandidatePickerWiring
