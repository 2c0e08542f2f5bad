// The clients of one shift pattern: which clients use it and how many staff each needs on it. The
// dialog lists every client with a tick and, while ticked, a "Staff" count; the screen saves it.
#pragma once

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/staff_records/client_staffing.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class BusySpinner;
class QPushButton;
class QTableView;
class ClientAssignmentsModel;

/// One client's line of the dialog.
struct ClientAssignmentRow
{
    ServiceUserModel client; ///< as read, legacy figures brought into the requirements
    bool selected = false;
    QString countText; ///< the "Staff" box
};

namespace clientassignments {
/// The dialog's rows for `pattern`: ticked when the migrated requirements hold the pattern, with the
/// stored count, or "1".
QList<ClientAssignmentRow> rowsFor(const ShiftPattern &pattern, const QList<ServiceUserModel> &clients,
                                   const QList<ShiftPattern> &patterns);
/// The names, in list order, of the ticked clients whose count is not a whole number of at least 1.
QStringList invalidCountNames(const QList<ClientAssignmentRow> &rows);
/// The clients whose entry for the pattern changed, in list order, with their new requirements map.
QList<ClientAssignmentWrite> writesFor(const QString &patternId, const QList<ClientAssignmentRow> &rows,
                                       const QList<ShiftPattern> &patterns);
} // namespace clientassignments

/// Column 0: the client's name with its tick; column 1: the "Staff" count, editable while ticked.
class ClientAssignmentsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientAssignmentsModel)

public:
    ClientAssignmentsModel(QList<ClientAssignmentRow> rows, QObject *parent);
    ~ClientAssignmentsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<ClientAssignmentRow> &rows() const { return m_rows; }
    void setLocked(bool locked);

private:
    QList<ClientAssignmentRow> m_rows;
    bool m_locked = false;
};

class ClientAssignmentsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientAssignmentsDialog)

public:
    ClientAssignmentsDialog(const ShiftPattern &pattern, QList<ClientAssignmentRow> rows, QWidget *parent);
    ~ClientAssignmentsDialog() override;

    QList<ClientAssignmentRow> rows() const;
    /// Disables the ticks, counts and buttons; "Save" shows a progress circle. Never cleared.
    void setSaving();
    QTableView *table() const { return m_table; }
    ClientAssignmentsModel *model() const { return m_model; }

Q_SIGNALS:
    void saveRequested();

private:
    ClientAssignmentsModel *m_model;
    QTableView *m_table = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_save;
    BusySpinner *m_spinner;
};
