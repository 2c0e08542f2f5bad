// The slots a scheduler run could not fill: one painted row per warning; a row that names a slot can be
// tapped, which closes the dialog and hands that slot to the caller to highlight on the grid.
#pragma once

#include "app/services/core/rota/conflict_report.h"

#include <QDialog>
#include <QList>

#include <functional>

class QListView;
class QStandardItemModel;

class AutoFillWarningsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoFillWarningsDialog)

public:
    using SlotLabel = std::function<QString(const QString &slotId)>;
    enum Roles { SubtitleRole = Qt::UserRole + 1, SlotIdRole };

    AutoFillWarningsDialog(const QList<SchedulerWarning> &warnings, const SlotLabel &slotLabel,
                           QWidget *parent = nullptr);
    QListView *list() const { return m_list; }

Q_SIGNALS:
    void slotChosen(const QString &slotId);

private:
    QListView *m_list;
    QStandardItemModel *m_model;
};

namespace AutoFillWarnings {
/// Opens the dialog over `screen` without waiting for it; `onSlotChosen` runs after a row with a slot was
/// tapped and the dialog has closed.
AutoFillWarningsDialog *show(QWidget *screen, const QList<SchedulerWarning> &warnings,
                             const AutoFillWarningsDialog::SlotLabel &slotLabel,
                             std::function<void(const QString &slotId)> onSlotChosen);
} // namespace AutoFillWarnings
