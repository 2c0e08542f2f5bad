// "Leave Records": the statutory annual-leave records the server holds, by staff member or for all staff;
// the record the server would compose for one staff member now (previewed, then saved); correcting or
// withdrawing saved records; and the printed register. Opened from the navigation for all staff, or as a
// page of the leave manager for one staff member.
#pragma once

#include "app/models/employee_model.h"
#include "app/ui/screens/leave_availability/leave_records.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/screen_action.h"

#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class LeaveSource;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class ScreenLoad;
template<typename T>
class RecordListPane;

namespace leaverecords {
/// The screen's words for its failures: "Could not load the statutory leave records." when the failure
/// carries nothing for people.
rotaapi::FailureWords failureWords();
/// "£1,234.50" (pence / 100, en_GB, the sign first).
QString money(qint64 pence);
/// The list's key of a record: its id, or for a record without one its staff member, leave year and
/// computation time.
QString recordKey(const AnnualLeaveRecordModel &record);
/// "3 records · 1 with unevidenced weeks · 1 withdrawn".
QString printSubtitle(const QList<AnnualLeaveRecordModel> &visible);
/// The staff member's own type when it differs from the record's; none otherwise.
std::optional<QString> mismatchedRegimeFor(const AnnualLeaveRecordModel &record, const QList<EmployeeModel> &staff);
} // namespace leaverecords

class AnnualLeaveRecordsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnualLeaveRecordsScreen)

public:
    /// `initialStaffId`: the staff member to open on (a page of the leave manager), or none (the
    /// destination). A null source is the shared one.
    explicit AnnualLeaveRecordsScreen(std::optional<QString> initialStaffId, QWidget *parent = nullptr,
                                      LeaveSource *source = nullptr);
    ~AnnualLeaveRecordsScreen() override;

    static void registerForAnnualLeaveRecords();

    QCoro::Task<void> load();
    /// The staff drop-down's entry: a staff id or "all"; clears the preview.
    void select(const QString &selection);
    void setShowWithdrawn(bool show);
    QCoro::Task<void> runPreview();
    QCoro::Task<void> saveRecord();
    QCoro::Task<void> correct(AnnualLeaveRecordModel record);
    QCoro::Task<void> withdraw(AnnualLeaveRecordModel record);
    QCoro::Task<void> printRegister();
    /// Opens the card of the listed record of `key` (recordKey) beside the list; none when it is not shown.
    void open(const QString &key);

    std::optional<QString> selectedWorkerId() const;
    QList<AnnualLeaveRecordModel> scoped() const;
    QList<AnnualLeaveRecordModel> visible() const;
    int withdrawnCount() const;

    const std::optional<QString> &selection() const { return m_selection; }
    const std::optional<AnnualLeaveRecordModel> &previewRecord() const { return m_preview; }
    const QList<EmployeeModel> &staff() const { return m_staff; }
    bool isBusy() const { return m_busy; }
    bool isLoading() const { return m_loading; }
    ScreenLoad *screenLoad() const { return m_load; }
    QComboBox *staffFilter() const { return m_filter; }
    QPushButton *previewButton() const { return m_previewButton; }
    QLabel *chooseHint() const { return m_hint; }
    QCheckBox *withdrawnSwitch() const { return m_switch; }
    QLabel *withdrawnLine() const { return m_switchLine; }
    /// Every record as a row (a delegate paints them), the visible ones shown, in the order of `visible()`.
    RecordListPane<AnnualLeaveRecordModel> *list() const { return m_pane; }
    /// The card beside the list: the preview's, or the opened record's; null when none is open.
    QFrame *openCard() const;
    /// The key of the record whose card is open; none for the preview or no card.
    const std::optional<QString> &openKey() const { return m_openKey; }
    BusyAction *printAction() const { return m_print; }

private:
    /// Everything from the records and the choice: the drop-down, the controls, the list and the card.
    void refresh();
    /// The staff drop-down's entries, after a load.
    void refreshFilter();
    /// The buttons that follow the loading and busy flags.
    void refreshControls();
    /// The list's rows after a load: every record, latest leave year first (precise changes, never a
    /// reset). The selection and the withdrawn switch are the list's filter.
    void setRows();
    /// The list's filter and its empty page.
    void refreshList();
    /// The card beside the list: the preview when one is open, else the opened record while it is listed.
    void refreshCard();
    void setBusy(bool busy);
    /// A write's report: the screen's words, `successText` on success, the screen busy meanwhile.
    ScreenAction::Report actionReport(QString successText = {});
    QFrame *recordCard(const AnnualLeaveRecordModel &record, bool isPreview);
    QString nameFor(const AnnualLeaveRecordModel &record) const;
    /// Whether `record` belongs to the selection and is not a withdrawn one that is hidden.
    bool isShown(const AnnualLeaveRecordModel &record) const;

    LeaveSource &m_source;
    std::optional<QString> m_initialStaffId;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    QList<EmployeeModel> m_staff;
    QList<AnnualLeaveRecordModel> m_records;
    std::optional<QString> m_selection;
    bool m_showWithdrawn = false;
    std::optional<AnnualLeaveRecordModel> m_preview;
    bool m_previewOpen = false;
    std::optional<QString> m_openKey;

    ScreenLoad *m_load;
    QComboBox *m_filter;
    QPushButton *m_previewButton;
    QLabel *m_hint;
    QCheckBox *m_switch;
    QLabel *m_switchLine;
    RecordListPane<AnnualLeaveRecordModel> *m_pane;
    BusyAction *m_print;
    QAction *m_refresh;
};
