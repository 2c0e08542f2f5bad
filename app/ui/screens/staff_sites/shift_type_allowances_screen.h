// The shift allowances destination: the organisation's flat allowance per shift type with its dated
// history and any scheduled change, the server's reference table of how each type counts, and printing.
#pragma once

#include "app/models/shift_type_models.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class BusyAction;
class QLabel;
class QListView;
class QToolButton;
class ScreenLoad;
class TeamsSource;

class ShiftTypeAllowancesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftTypeAllowancesScreen)

public:
    /// A null source is the shared one.
    explicit ShiftTypeAllowancesScreen(QWidget *parent = nullptr, TeamsSource *source = nullptr);
    ~ShiftTypeAllowancesScreen() override;

    static void registerForShiftAllowances();

    /// Reads the allowances again; the list shown stays until the answer. Only the newest load's answer
    /// is applied.
    QCoro::Task<void> load();
    /// The edit of one type (a row tap); ignored while saving.
    QCoro::Task<void> editAllowance(ShiftTypeAllowance allowance);
    QCoro::Task<void> printRates();

    const std::optional<QList<ShiftTypeAllowance>> &allowances() const { return m_allowances; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const QList<ShiftTypeBehaviourRow> &behaviours() const { return m_behaviours; }
    bool isSaving() const { return m_saving; }
    ScreenLoad *screenLoad() const { return m_load; }
    QListView *list() const { return m_list; }
    BusyAction *printAction() const { return m_print; }
    QLabel *referenceText() const { return m_referenceText; }
    QToolButton *referenceToggle() const { return m_referenceToggle; }

    /// The reference lines of one behaviour row (without its label).
    static QStringList behaviourLines(const ShiftTypeBehaviourRow &row);
    /// The subtitle of the printed rates.
    static QString printSubtitle(const QList<ShiftTypeAllowance> &allowances);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> loadBehaviours();
    void showBehaviours();
    void updatePrint();
    void fitList();

    TeamsSource &m_source;
    std::optional<QList<ShiftTypeAllowance>> m_allowances;
    std::optional<QString> m_loadError;
    QList<ShiftTypeBehaviourRow> m_behaviours;
    bool m_saving = false;
    quint64 m_generation = 0;
    RecordTableModel<ShiftTypeAllowance> *m_model;
    QListView *m_list;
    QWidget *m_reference;
    QToolButton *m_referenceToggle;
    QLabel *m_referenceText;
    ScreenLoad *m_load;
    BusyAction *m_print;
};
