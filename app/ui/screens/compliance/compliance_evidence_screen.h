// The evidence registers behind the compliance centre's working-time cards, on a page of their own over
// the centre: shift offers with the notice summary, cancellations, and guaranteed-hours assessments with
// the offers after them. The two period registers cover a date range the user can change; an office user
// can run an assessment, record an offer event after a qualifying one, and print the tab on screen.
#pragma once

#include "app/models/compliance/evidence_register_records.h"
#include "app/models/employee_model.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class ComplianceEvidenceSource;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class ScreenLoad;
template<typename T>
class RecordTableModel;

/// The label of a guaranteed-hours offer event; an unknown key with each "_" as a space.
QString guaranteedHoursOfferEventLabel(const QString &event);
/// How a shift offer was delivered, in words: the stored code with each "_" as a space ("not delivered").
QString offerChannelLabel(const QString &channel);

class ComplianceEvidenceScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceEvidenceScreen)

public:
    ComplianceEvidenceScreen(ComplianceEvidenceTab tab, QList<EmployeeModel> staff, QWidget *parent = nullptr,
                             ComplianceEvidenceSource *source = nullptr);
    ~ComplianceEvidenceScreen() override;

    /// Opens the page over `host` with a way back; completes once it closed.
    static QCoro::Task<void> openOver(QWidget *host, ComplianceEvidenceTab tab, QList<EmployeeModel> staff);

    /// "7h 30m cancelled", or "7h 30m shortened to 4h 0m" when revised.
    static QString durationLabelFor(const CancellationRegisterEntry &entry);

    QCoro::Task<void> load();
    QCoro::Task<void> pickRange();
    QCoro::Task<void> printCurrentTab();
    QCoro::Task<void> pickStaffAndAssess();
    QCoro::Task<void> runAssessment(EmployeeModel member);
    QCoro::Task<void> recordOffer(GuaranteedHoursAssessment assessment);

    ComplianceEvidenceTab currentTab() const;
    void setCurrentTab(ComplianceEvidenceTab tab);
    QPair<QDate, QDate> range() const { return m_range; }
    bool isLoading() const { return m_loading; }
    bool isAssessing() const { return m_assessing; }
    bool isRecordingOffer() const { return m_recordingOffer; }
    bool isPrinting() const { return m_printing; }
    ScreenLoad *screenLoad() const { return m_load; }
    QAction *printAction() const { return m_print; }
    QAction *rangeAction() const { return m_rangeAction; }
    QAction *refreshAction() const { return m_refresh; }
    QPushButton *assessButton() const { return m_assess; }
    QListView *offersList() const { return m_offerList; }
    QListView *cancellationsList() const { return m_cancellationList; }
    QListView *assessmentsList() const { return m_assessmentList; }
    QListView *offerEventsList() const { return m_eventList; }
    /// Every text the current pages show outside the lists, in order.
    QStringList shownTexts() const;

    /// The staff member's name for a server staff id, through the id bridge; none when not in the list.
    std::optional<QString> nameForBrokerStaffId(const QString &staffId) const;
    QString staffLabel(const QString &staffId) const;
    std::optional<QString> employeeIdForStaffId(const QString &staffId) const;

private:
    void setLoading(bool loading);
    void setAssessing(bool assessing);
    void setRecordingOffer(bool recording);
    void setPrinting(bool printing);
    void showData();
    void showRange();

    ComplianceEvidenceSource *m_source;
    QList<EmployeeModel> m_staff;
    QHash<QString, qsizetype> m_staffIndex; ///< document-store id to its place in m_staff
    QPair<QDate, QDate> m_range;
    bool m_loading = true;
    bool m_assessing = false;
    bool m_recordingOffer = false;
    bool m_printing = false;

    std::optional<NoticeSummary> m_summary;
    std::optional<OfferLedgerReport> m_ledger;
    std::optional<CancellationRegisterReport> m_register;
    std::optional<GuaranteedHoursReport> m_report;
    QList<GuaranteedHoursOffer> m_offers;

    QAction *m_print;
    QAction *m_rangeAction;
    QAction *m_refresh;
    ScreenLoad *m_load;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    QLabel *m_rangeLabel;
    QLabel *m_summaryHeadline;
    QLabel *m_summaryCounts;
    QLabel *m_summaryDelivery;
    QWidget *m_summaryCard;
    QLabel *m_offersEmpty;
    QLabel *m_offersDisclaimer;
    QLabel *m_cancellationsEmpty;
    QLabel *m_cancellationsDisclaimer;
    QLabel *m_noStaff;
    QLabel *m_assessmentsEmpty;
    QLabel *m_eventsEmpty;
    QLabel *m_reportDisclaimer;
    QPushButton *m_assess;
    QListView *m_offerList;
    QListView *m_cancellationList;
    QListView *m_assessmentList;
    QListView *m_eventList;
    RecordTableModel<OfferLedgerEntry> *m_offerModel;
    RecordTableModel<CancellationRegisterEntry> *m_cancellationModel;
    RecordTableModel<GuaranteedHoursAssessment> *m_assessmentModel;
    RecordTableModel<GuaranteedHoursOffer> *m_eventModel;
};

/// What the offer dialog hands back.
struct GuaranteedHoursOfferInput
{
    QString event;
    std::optional<double> hours;
    QString recordedBy;
    QString note;
};

/// Records one event of a guaranteed-hours offer: what happened, the weekly hours, who recorded it and a
/// note. Hours that are not blank must be valid weekly hours, and an offer needs them.
class GuaranteedHoursOfferDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuaranteedHoursOfferDialog)

public:
    GuaranteedHoursOfferDialog(const QString &staffLabel, const QString &hoursText, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<GuaranteedHoursOfferInput>> ask(QWidget *parent, const QString &staffLabel,
                                                                     const QString &hoursText);

    GuaranteedHoursOfferInput input() const;
    QComboBox *eventBox() const { return m_event; }
    QLineEdit *hoursField() const { return m_hours; }
    QLineEdit *recordedByField() const { return m_recordedBy; }
    QPlainTextEdit *noteField() const { return m_note; }
    QLabel *hoursError() const { return m_hoursError; }
    QPushButton *recordButton() const { return m_record; }

private:
    void tryRecord();

    QComboBox *m_event;
    QLineEdit *m_hours;
    QLabel *m_hoursError;
    QLineEdit *m_recordedBy;
    QPlainTextEdit *m_note;
    QPushButton *m_record;
};
