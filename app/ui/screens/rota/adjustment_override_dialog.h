// "Assign against an agreed adjustment": what the shift goes against for one worker, one line per block,
// and a required reason. The dialog only collects the reason; the caller records the breaches.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QPushButton;

class AdjustmentOverrideDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustmentOverrideDialog)

public:
    AdjustmentOverrideDialog(const QString &workerName, const QList<AdjustmentBlock> &blocks, QWidget *parent);
    ~AdjustmentOverrideDialog() override;

    /// The trimmed reason once "Assign and record why" was chosen; none otherwise.
    std::optional<QString> reason() const { return m_reason; }
    QPlainTextEdit *reasonField() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    /// "This shift goes against an adjustment agreed for Ann." (or "adjustments" for more than one block).
    static QString sentence(const QString &workerName, qsizetype blockCount);

private:
    QPlainTextEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    std::optional<QString> m_reason;
};
