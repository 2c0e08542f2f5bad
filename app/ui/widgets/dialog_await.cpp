/*
 * Opens a dialog, suspends until its finished signal, then schedules its deletion through a
 * guarded pointer that turns null if the dialog has already gone.
 */
#include "app/ui/widgets/dialog_await.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

QCoro::Task<int> DialogAwait::openAndAwait(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QPointer<QDialog> guard(dialog);
    if (!dialog->isVisible())
        dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard)
        guard->deleteLater();
    co_return result;
}
