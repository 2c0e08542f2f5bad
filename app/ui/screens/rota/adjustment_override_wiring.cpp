/*
 * Lets the candidate picker assign a worker whom agreed adjustments block, once a reason is given
 * and recorded. install() hands the picker a handler that runs overrideAdjustment() with
 * askWithDialog() and recordOnServer() as its two steps; they are passed in as functions, so a
 * caller can supply others. The answer is true only after a non-blank reason and a successful
 * recording for each block. The same install() registers the picker's shift-type and awake-period
 * actions.
 */
#include "app/ui/screens/rota/adjustment_override_wiring.h"

#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/ui/screens/rota/adjustment_override_dialog.h"
#include "app/ui/screens/rota/awake_period_action.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/candidate_picker_entries.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/shift_type_override_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QApplication>

#include <exception>
#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace AdjustmentOverrideWiring {

QCoro::Task<std::optional<QString>> askWithDialog(QWidget *parent, QString workerName, QList<AdjustmentBlock> blocks)
{
    // Over the candidate picker, which stays open underneath, so the two never hide one another.
    QWidget *over = QApplication::activeModalWidget();
    if (!over && parent)
        over = parent->window();
    // The dialog may be destroyed while this coroutine waits, for instance along with its parent
    // window; the guarded pointer turns null then, and the result counts as declined.
    const QPointer<AdjustmentOverrideDialog> dialog(new AdjustmentOverrideDialog(workerName, blocks, over));
    AdjustmentOverrideDialog *raw = dialog.data();
    const int result = co_await DialogAwait::openAndAwait(raw);
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->reason();
}

QCoro::Task<void> recordOnServer(QString breachType, QString constraintId, QString reason)
{
    co_await RotaApiLiability::instance().recordAdjustmentBreach(std::move(breachType), std::move(constraintId),
                                                                 std::move(reason));
}

// The entry and both functions are taken by value, because the coroutine still uses them after it
// has been suspended and the caller's own copies may be gone.
QCoro::Task<bool> overrideAdjustment(QPointer<RotaScreen> screen, CandidateEntry entry, AskReason ask,
                                     RecordBreach record)
{
    if (entry.adjustmentBlocks.isEmpty() || !screen)
        co_return false;
    const std::optional<QString> given = co_await ask(screen, entry.emp.name(), entry.adjustmentBlocks);
    // No answer and a blank answer end the same way: "  " is trimmed to nothing and no breach is
    // recorded.
    const QString reason = given ? given->trimmed() : QString();
    if (reason.isEmpty())
        co_return false;
    // With three blocks and a failure at the second, the first stays recorded, the third is not
    // tried and the result is false.
    for (const AdjustmentBlock &block : entry.adjustmentBlocks) {
        // Type, id and reason are copied into the function, so it does not depend on the loop's
        // reference to the block.
        const std::function<QCoro::Task<void>()> recording = [record, type = block.constraint.constraintType(),
                                                              id = block.constraint.id(),
                                                              reason] { return record(type, id, reason); };
        // Unless the failure says more, "The override could not be recorded, so the shift was not assigned.
        // Please try again."; only on a screen still in view.
        ScreenAction::Report report{.logText = u"Could not record an adjustment override"_s,
                                    .messagePrefix =
                                        u"The override could not be recorded, so the shift was not assigned: "_s,
                                    .inBar = false};
        // Holds the guarded pointer, since the screen may be closed before a failure comes back;
        // the text is then not shown.
        report.shown = [screen](const QString &text) {
            if (screen && screen->isVisible())
                SnackBar::show(screen, text, SnackBar::Kind::error, 4000);
        };
        const bool recorded = co_await ScreenAction::run(screen, recording, std::move(report));
        if (!recorded)
            co_return false;
    }
    co_return true;
}

void install()
{
    static bool installed = false; // start-up may register the screens more than once (tests)
    // exchange() sets the flag and returns its old value, so the first call goes on and later ones
    // return here.
    if (std::exchange(installed, true))
        return;
    CandidatePickerWiring::setOverrideHandler(
        [](RotaScreen *screen, CandidateEntry entry, QString) -> QCoro::Task<bool> {
            // The raw pointer is wrapped before the first wait, so overrideAdjustment() can notice
            // that the screen has gone.
            return overrideAdjustment(QPointer<RotaScreen>(screen), entry, askWithDialog, recordOnServer);
        });
    CandidatePickerWiring::setSlotActionHandler(CandidatePickerDialog::Action::shiftTypeOverride,
                                                [](RotaScreen *screen, CandidatePickerDialog::Action, QString slotId,
                                                   QString) { ShiftTypeOverrideDialog::chooseFor(screen, slotId); });
    CandidatePickerWiring::setSlotActionHandler(
        CandidatePickerDialog::Action::awakePeriods,
        [](RotaScreen *screen, CandidatePickerDialog::Action, QString slotId, QString clientId) {
            AwakePeriodAction::open(screen, slotId, clientId);
        });
}

} // namespace AdjustmentOverrideWiring
