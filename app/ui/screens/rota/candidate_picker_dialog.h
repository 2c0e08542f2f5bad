// The candidate picker of one rota slot: "Assign — " and the slot label over the slot's actions (change
// the shift's type, offer it, its offers, awake periods or call-outs, cancel it, remove the staff member)
// and every staff member ranked for the slot, blocked last and greyed with the reason in red. Each action
// closes the picker first and is then reported; choosing a staff member blocked only by an agreed
// adjustment runs the override first and leaves the picker open unless it is recorded.
#pragma once

#include "app/ui/screens/rota/candidate_picker_entries.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class RecordTableModel;
class QListView;
class QPushButton;

/// What the slot is, as the picker's action rows need it.
struct CandidatePickerSlot
{
    QString label;                            ///< the grid's slot label
    std::optional<EmployeeModel> current;     ///< the staff member in the slot now
    std::optional<QString> shiftTypeOverride; ///< the label of the slot's one-off type, if it has one
    bool draftMode = false;                   ///< the screen edits the working copy
    /// Live mode only: no published shift stands behind the slot as loaded, so there is nothing to offer.
    bool noPublishedShift = false;
    bool hasWorkingPeriods = false; ///< the pattern is a sleep-in or on-call shift
    bool sleepIn = false;           ///< the pattern is a sleep-in
};

class CandidatePickerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CandidatePickerDialog)

public:
    enum class Action { shiftTypeOverride, offerShift, openShiftOffers, awakePeriods, cancelShift, removeStaff };
    /// Records the override of an overridable entry; true when recorded (then the entry is assigned).
    using OverrideAdjustment = std::function<QCoro::Task<bool>(CandidateEntry)>;

    CandidatePickerDialog(CandidatePickerSlot slot, QList<CandidateEntry> entries,
                          OverrideAdjustment overrideAdjustment, QWidget *parent);
    ~CandidatePickerDialog() override;

    const QList<CandidateEntry> &entries() const { return m_entries; }
    QListView *candidates() const { return m_list; }
    /// The action row with the element key, or nullptr when the slot does not offer it.
    QPushButton *actionRow(const QString &key) const;
    /// Chooses the entry at `row` as a click does (nothing for a row that cannot be chosen).
    QCoro::Task<void> choose(int row);

Q_SIGNALS:
    /// Reported after the picker has closed.
    void actionChosen(CandidatePickerDialog::Action action);
    /// The staff member to put into the slot, reported after the picker has closed.
    void assignChosen(const EmployeeModel &staff);

private:
    QPushButton *addAction(const QString &key, const QString &icon, bool danger, const QString &title,
                           const QString &subtitle, std::optional<Action> action);

    CandidatePickerSlot m_slot;
    QList<CandidateEntry> m_entries;
    OverrideAdjustment m_override;
    QListView *m_list;
    RecordTableModel<CandidateEntry> *m_model;
    bool m_choosing = false;
};
