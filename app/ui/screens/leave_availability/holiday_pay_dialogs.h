// The holiday pay of one leave request: the panel inside the approval dialog (a preview of both figures,
// the method to apply and whether to record it with the leave), the record dialog listing every
// calculation of the request with withdraw and correct, and the correction dialog. A paid amount typed
// after a preview makes that preview stale: nothing is recorded until it is previewed again.
#pragma once

#include "app/models/leave/holiday_pay_calculation.h"
#include "app/models/staff_request_models.h"

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class LeaveSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

/// What the panel chose, read by the approval after the leave is saved.
struct HolidayPayChoice
{
    std::optional<HolidayPayMethod> method; ///< none: the server's suggestion
    bool record = true;
    bool canRecord = false; ///< the last preview has a figure for the amount now in the field
};

namespace holidaypay {
/// The sentence on the difference of the two figures; empty when one is missing or they are equal.
QString differenceText(const HolidayPayCalculation &preview);
} // namespace holidaypay

class HolidayPayPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayPayPanel)

public:
    /// Fetches a preview at once. `paidAmount` gives the amount in the dialog's field (none when not a number).
    HolidayPayPanel(QString requestId, QDate first, QDate last, std::function<std::optional<double>()> paidAmount,
                    std::shared_ptr<HolidayPayChoice> choice, LeaveSource &source, QWidget *parent);
    ~HolidayPayPanel() override;

    QCoro::Task<void> fetch();
    /// The dialog's paid amount changed: a preview for another amount cannot be recorded.
    void paidAmountChanged();
    bool isStale() const;

    const std::optional<HolidayPayCalculation> &preview() const { return m_preview; }
    bool isLoading() const { return m_loading; }
    QPushButton *recalculateButton() const { return m_recalculate; }
    QComboBox *methodBox() const { return m_method; }
    QCheckBox *recordBox() const { return m_record; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *differenceLabel() const { return m_difference; }
    QLabel *suggestionLabel() const { return m_suggestion; }
    QLabel *recordLine() const { return m_recordLine; }
    QLabel *averagedAmount() const { return m_averaged; }
    QLabel *contractedAmount() const { return m_contracted; }

private:
    void refresh();

    QString m_requestId;
    QDate m_first;
    QDate m_last;
    std::function<std::optional<double>()> m_paidAmount;
    std::shared_ptr<HolidayPayChoice> m_choice;
    LeaveSource &m_source;
    std::optional<HolidayPayCalculation> m_preview;
    std::optional<double> m_previewedAmount;
    std::optional<QString> m_failureText;
    bool m_loading = false;
    quint64 m_generation = 0;

    QPushButton *m_recalculate;
    QProgressBar *m_progress;
    QLabel *m_failure;
    QWidget *m_result;
    QLabel *m_averagedLabel;
    QLabel *m_averaged;
    QLabel *m_contractedLabel;
    QLabel *m_contracted;
    QLabel *m_difference;
    QLabel *m_summary;
    QLabel *m_suggestion;
    QComboBox *m_method;
    QCheckBox *m_record;
    QLabel *m_recordLine;
    QLabel *m_stale;
};

class HolidayPayRecordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayPayRecordDialog)

public:
    /// Loads at once. "Close" accepts; `changedFlag` then tells whether a withdrawal or correction succeeded.
    HolidayPayRecordDialog(TimeOffRequestModel request, QString staffName, LeaveSource &source, QWidget *parent);
    ~HolidayPayRecordDialog() override;

    QCoro::Task<void> load();
    QCoro::Task<void> withdraw();
    QCoro::Task<void> correct();

    std::shared_ptr<bool> changedFlag() const { return m_changed; }
    const std::optional<QList<HolidayPayCalculation>> &chain() const { return m_chain; }
    std::optional<HolidayPayCalculation> operative() const;
    QWidget *entries() const { return m_entries; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *footLabel() const { return m_foot; }
    QPushButton *correctButton() const { return m_correct; }
    QPushButton *withdrawButton() const { return m_withdraw; }
    QPushButton *closeButton() const { return m_close; }

private:
    void refresh();

    TimeOffRequestModel m_request;
    QString m_staffName;
    LeaveSource &m_source;
    std::optional<QList<HolidayPayCalculation>> m_chain;
    std::optional<QString> m_failureText;
    bool m_loading = true;
    bool m_busy = false;
    std::shared_ptr<bool> m_changed;

    QProgressBar *m_progress;
    QLabel *m_failure;
    QWidget *m_entries;
    QVBoxLayout *m_entryLayout;
    QLabel *m_foot;
    QProgressBar *m_busyBar;
    QPushButton *m_correct;
    QPushButton *m_withdraw;
    QPushButton *m_close;
};

class HolidayPayCorrectionDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayPayCorrectionDialog)

public:
    HolidayPayCorrectionDialog(TimeOffRequestModel request, HolidayPayCalculation current, LeaveSource &source,
                               QWidget *parent);
    ~HolidayPayCorrectionDialog() override;

    QCoro::Task<void> preview();
    QCoro::Task<void> submit();
    /// Outlives the dialog: the recorded correction.
    std::shared_ptr<std::optional<HolidayPayCalculation>> result() const { return m_result; }

    QLabel *correctedLabel() const { return m_corrected; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *submitErrorLabel() const { return m_submitError; }
    QComboBox *methodBox() const { return m_method; }
    QPushButton *recordButton() const { return m_record; }

private:
    void refresh();

    TimeOffRequestModel m_request;
    HolidayPayCalculation m_current;
    LeaveSource &m_source;
    std::optional<HolidayPayCalculation> m_preview;
    std::optional<QString> m_failureText;
    QString m_submitErrorText;
    bool m_previewing = true;
    bool m_submitting = false;
    std::optional<HolidayPayMethod> m_chosen;
    std::shared_ptr<std::optional<HolidayPayCalculation>> m_result;

    QProgressBar *m_progress;
    QLabel *m_failure;
    QLabel *m_corrected;
    QLabel *m_summary;
    QLabel *m_noFigure;
    QWidget *m_methodRow;
    QComboBox *m_method;
    QLabel *m_submitError;
    QPushButton *m_cancel;
    QPushButton *m_record;
};
