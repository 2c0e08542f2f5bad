// The review of one leave request: the dialog in which an administrator approves a pending request or
// amends a booked one (dates within the picker's span, paid amount, response note, the daily cover
// warning and, under dual holiday pay, the holiday pay panel), the shift-conflict check with its dialog,
// and the calls that follow. On approval the chosen values are sent first as an amendment without a
// notification, so the conflict check, the shifts the server releases and the staff member's notice all
// follow the dates the administrator chose; then the conflicts are confirmed and the request approved.
#pragma once

#include "app/models/employee_model.h"
#include "app/ui/screens/leave_availability/leave_records.h"
#include "app/models/staff_request_models.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class HolidayPayPanel;
class LeaveSource;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
struct HolidayPayChoice;

/// The outcome of the shift-conflict check: the server's answer, or the failure's text; never both.
struct LeaveConflictPreview
{
    std::optional<LeaveShiftConflicts> answer;
    std::optional<QString> failure;

    bool hasAnything() const;
    QList<LeaveShiftConflict> releasable() const;
    QList<LeaveShiftConflict> nonReleasable() const;
};

namespace leavereview {

/// What the review reads of the leave manager.
struct ReviewContext
{
    QWidget *anchor = nullptr;
    LeaveSource &source;
    TimeOffRequestModel request;
    bool isAmendment = false;
    QString unit;
    double minimumHours = 4;
    QList<EmployeeModel> allStaff;
    bool recordsHolidayPay = false;
    /// What the holiday balance holds before this request is counted; none when it is not known.
    std::optional<double> balanceLeft;
};

/// The whole review; true when something reached the server (the manager then reloads).
QCoro::Task<bool> runReview(ReviewContext context);
/// Never fails: a failed check becomes a preview holding the failure's text (and is logged).
QCoro::Task<LeaveConflictPreview> fetchLeaveConflictPreview(QString requestId, LeaveSource &source);
/// "Thu 5 Mar, 07:00-15:00 at Rose House" (local time; no " at" part without a site name).
QString shiftLine(const LeaveShiftConflict &shift);
/// "Leave amended." / "Request approved." without released shifts; otherwise the released-shifts message.
QString successMessage(bool isAmendment, const QList<LeaveShiftConflict> &released);
/// How long the success message stays: 8 seconds when it names released shifts, else 4.
int successDurationMs(const QList<LeaveShiftConflict> &released);

} // namespace leavereview

class LeaveReviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveReviewDialog)

public:
    /// What the dialog holds; outlives it.
    struct Values
    {
        QDate start;
        QDate end;
        QString paidText;
        std::optional<QString> autoFilled;
        QString responseNote;
        std::shared_ptr<HolidayPayChoice> choice;
    };

    LeaveReviewDialog(const leavereview::ReviewContext &context, QWidget *parent);
    ~LeaveReviewDialog() override;

    std::shared_ptr<Values> values() const { return m_values; }
    /// A picked range: replaces the current one, follows with the paid amount when it should, and gives the
    /// holiday pay panel a fresh preview.
    void setRange(const QDate &start, const QDate &end);
    /// "Change": the picker over the current range.
    void changeDates();
    /// The confirm button's checks; accepts when they pass.
    void confirm();

    QLabel *titleLabel() const { return m_title; }
    QLabel *datesLabel() const { return m_dates; }
    QPushButton *changeButton() const { return m_change; }
    QFrame *coverBox() const { return m_cover; }
    QLabel *coverText() const { return m_coverText; }
    QLineEdit *paidField() const { return m_paid; }
    QLabel *trackedOnly() const { return m_trackedOnly; }
    QFrame *balanceWarning() const { return m_balanceWarning; }
    QLabel *balanceWarningText() const { return m_balanceText; }
    HolidayPayPanel *panel() const { return m_panel; }
    QPlainTextEdit *noteField() const { return m_note; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    void refresh();
    void refreshBalanceWarning();
    void replacePanel();

    leavereview::ReviewContext m_context;
    bool m_annual;
    std::shared_ptr<Values> m_values;
    QLabel *m_title;
    QLabel *m_dates;
    QPushButton *m_change;
    QFrame *m_cover;
    QLabel *m_coverText;
    QLineEdit *m_paid = nullptr;
    QLabel *m_trackedOnly = nullptr;
    QFrame *m_balanceWarning = nullptr;
    QLabel *m_balanceText = nullptr;
    QVBoxLayout *m_panelSlot;
    QPointer<HolidayPayPanel> m_panel;
    QPlainTextEdit *m_note;
    QPushButton *m_confirm;
};

/// "Before you approve": the shifts approving releases, those it leaves, or that nothing is known.
class LeaveConflictDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveConflictDialog)

public:
    LeaveConflictDialog(const LeaveConflictPreview &preview, QWidget *parent);
    QPushButton *backButton() const { return m_back; }
    QPushButton *continueButton() const { return m_continue; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_back;
    QPushButton *m_continue;
};
