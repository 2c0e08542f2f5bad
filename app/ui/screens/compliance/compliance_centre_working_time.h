// The centre's "Working time and shift notice" section: shift-offer notice, cancellations, guaranteed hours,
// the 48-hour average and the register of 48-hour opt-outs, with the dialog that records an opt-out or its
// withdrawal. The server computes every figure; the cards show them and derive one list (workers opted out
// and over the limit).
#pragma once

#include "app/ui/screens/compliance/compliance_centre_cards.h"

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

/// The tabs of the compliance evidence page, in their order.
enum class ComplianceEvidenceTab { offers, cancellations, guaranteedHours };

/// Not in breach, opted out, and strictly over the limit.
bool isOptedOutAndOverLimit(const WtrStaffAssessment &row);

/// The first three cards: each carries a button that opens the evidence page on its tab.
class WorkingTimeCard final : public CentreCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkingTimeCard)

public:
    enum class Kind { notice, cancellations, guaranteedHours, average };
    WorkingTimeCard(Kind kind, std::function<void(ComplianceEvidenceTab)> openEvidence, QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state);
    QPushButton *viewButton() const { return m_view; }
    CardLines *lines() const { return m_lines; }

private:
    void updateNotice(const ComplianceDashboard &dashboard);
    void updateCancellations(const ComplianceDashboard &dashboard);
    void updateGuaranteedHours(const ComplianceDashboard &dashboard);
    void updateAverage(const ComplianceCentreState &state);

    Kind m_kind;
    CardLines *m_lines;
    QPushButton *m_view = nullptr;
};

/// What the opt-out dialog hands back: the staff member's document-store id, whether the opt-out stands,
/// and the signed date (standing) or the end date (withdrawn); none records today's date.
struct OptOutDecision
{
    QString employeeId;
    bool optedOut = true;
    std::optional<QDate> date;
};

class OptOutRegisterCard final : public CentreCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptOutRegisterCard)

public:
    /// `openDialog` gets the entry of the row pressed, or none for "Record an opt-out".
    explicit OptOutRegisterCard(std::function<void(std::optional<WtrOptOutEntry>)> openDialog,
                                QWidget *parent = nullptr);
    void update(const ComplianceCentreState &state, bool saving);
    QPushButton *recordButton() const { return m_record; }
    /// The Amend and Re-open buttons, in the order shown.
    QList<QPushButton *> rowButtons() const { return m_rowButtons; }

private:
    std::function<void(std::optional<WtrOptOutEntry>)> m_openDialog;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
    QList<QPushButton *> m_rowButtons;
    QPushButton *m_record;
    QLabel *m_noStaff;
};

class WtrOptOutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WtrOptOutDialog)

public:
    WtrOptOutDialog(const QList<EmployeeModel> &staff, const std::optional<QString> &preselect, bool optedOut,
                    std::optional<QDate> signedDate, std::optional<QDate> endDate, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<OptOutDecision>> ask(QWidget *parent, const QList<EmployeeModel> &staff,
                                                          std::optional<QString> preselect, bool optedOut,
                                                          std::optional<QDate> signedDate,
                                                          std::optional<QDate> endDate);

    OptOutDecision decision() const;
    /// The date picker's span: 1 January ten years back to 1 January two years on, widened to hold `date`.
    static QPair<QDate, QDate> pickBounds(const QDate &today, const std::optional<QDate> &date);
    void setChosenDate(std::optional<QDate> date);
    void setOptedOut(bool optedOut);

    QComboBox *employeeBox() const { return m_employee; }
    QRadioButton *optedOutButton() const { return m_optedOut; }
    QRadioButton *withdrawnButton() const { return m_withdrawn; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *recordButton() const { return m_record; }
    QLabel *dateTitle() const { return m_dateTitle; }
    QLabel *dateValue() const { return m_dateValue; }
    QLabel *explanation() const { return m_explanation; }

private:
    void refresh();
    QCoro::Task<void> pickDate();

    bool m_isOptedOut;
    std::optional<QDate> m_date;
    QComboBox *m_employee;
    QRadioButton *m_optedOut;
    QRadioButton *m_withdrawn;
    QLabel *m_dateTitle;
    QLabel *m_dateValue;
    QPushButton *m_choose;
    QLabel *m_explanation;
    QPushButton *m_record;
};

/// Picks the first and last day of an evidence period between `earliest` and `latest`; none when
/// cancelled. A last day before the first is taken as the range the other way round.
class EvidenceRangeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EvidenceRangeDialog)

public:
    EvidenceRangeDialog(QPair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<QPair<QDate, QDate>>> ask(QWidget *parent, QPair<QDate, QDate> range,
                                                               QDate earliest, QDate latest);
    QPair<QDate, QDate> range() const;
    void setRange(const QDate &first, const QDate &last);

private:
    class QDateEdit *m_first;
    class QDateEdit *m_last;
};
