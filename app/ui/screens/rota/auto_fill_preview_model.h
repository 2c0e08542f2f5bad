// The proposals of one scheduler run as the preview lists them: sorted by slot id, each with its label,
// the worker, the scheduler's reason, the short-notice mark and a selection flag (all selected at first).
#pragma once

#include "app/models/employee_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

struct NoticePreviewShift;
struct ScheduleResult;

class AutoFillPreviewModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoFillPreviewModel)

public:
    enum Roles { ReasonRole = Qt::UserRole + 1, NoticeRole, SlotIdRole };
    using SlotLabel = std::function<QString(const QString &slotId)>;

    /// `notice` holds the previewed shifts by slot id; only the short-notice ones are marked.
    AutoFillPreviewModel(const ScheduleResult &result, const SlotLabel &slotLabel,
                         const QHash<QString, NoticePreviewShift> &notice, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    qsizetype selectedCount() const { return m_selected; }
    /// Selects every proposal unless all are selected, then clears every selection.
    void toggleAll();
    void toggle(int row);
    /// The selected proposals, slot id to worker.
    QMap<QString, EmployeeModel> selection() const;

Q_SIGNALS:
    void selectionChanged();

private:
    struct Row
    {
        QString slotId;
        EmployeeModel staff;
        QString title;
        QString reason;
        QString notice;
        bool selected = true;
    };
    void setSelected(int row, bool selected);

    QList<Row> m_rows;
    qsizetype m_selected = 0;
};
