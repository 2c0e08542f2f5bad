// One tab of the tasks and checklists screen, over a `CareTemplateFamily`: the templates (their items and
// where they apply, followed by polling; created, edited, assigned and deleted) and the records staff
// worked through in a date range (with a filter of the family's own, the 500 cut, sign-off, reopening
// and the sign-off history), and the print of either. The derived screen gives its family, its filter,
// the dated list's query and the prints, and calls `build()` from its constructor.
//
// The members are defined in care_template_screen_impl.h, which only the two screens' sources include
// (each instantiates its own family there).
#pragma once

#include "app/ui/screens/care_tasks/care_template_family.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class PollStream;
template<typename T>
class RecordListPane;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
struct PdfReportRequest;

template<typename Family>
class CareTemplateScreen : public QWidget
{
public:
    using Template = typename Family::Template;
    using Assignment = typename Family::Assignment;
    using Dated = typename Family::Dated;

    ~CareTemplateScreen() override;

    QTabBar *tabs() const { return m_tabs; }
    RecordListPane<Template> *templatesPane() const { return m_templates; }
    RecordListPane<Dated> *datedPane() const { return m_dated; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    QLabel *truncationBanner() const { return m_truncated; }
    QFrame *assignmentsWarning() const { return m_assignmentsWarning; }
    std::pair<QDate, QDate> datedRange() const { return m_range; }
    const QList<Assignment> &assignments() const { return m_assignmentList; }

    /// The actions, as their buttons run them (tests await them).
    QCoro::Task<void> showTemplateDialog(std::optional<Template> record);
    QCoro::Task<void> confirmDeleteTemplate(Template record);
    QCoro::Task<void> showAssignDialog(Template record);
    QCoro::Task<void> deleteAssignment(Assignment assignment);
    QCoro::Task<void> reloadAssignments();
    /// Only the newest load applies, so the list, its range and filter and the print always agree.
    QCoro::Task<void> loadDated();
    /// A picked range: refused with its message, or taken and loaded.
    QCoro::Task<void> applyRange(QDate start, QDate end);
    QCoro::Task<void> reopenDated(Dated record);
    QCoro::Task<void> printReport();
    /// Opens the detail of a template or a dated record, as a click on its row does.
    void openTemplate(const QString &id);
    void openDated(const QString &id);

protected:
    CareTemplateScreen(const Family &family, TasksChecklistsSource &source, const QString &objectName, QWidget *parent);
    /// Lays the screen out and starts it; the derived constructor calls it last.
    void build();

    /// The family's filter beside the range (its changes call `loadDated()`).
    virtual QWidget *buildFilter(QWidget *page) = 0;
    /// The dated list for `range` under the filter as it is now; the filter is noted as pending.
    virtual QCoro::Task<QList<Dated>> queryDated(std::pair<QDate, QDate> range) = 0;
    /// The pending filter's list is shown (`empty` when it has no rows).
    virtual void datedShown(bool empty) { (void)empty; }
    /// While a dated load runs.
    virtual void datedLoading(bool loading) { (void)loading; }
    /// Buttons left of Print, and left of "New …" under the templates.
    virtual void addTopActions(QHBoxLayout *top) { (void)top; }
    virtual void addTemplateActions(QHBoxLayout *actions, QWidget *page) { (void)actions, (void)page; }
    /// The prints of the two tabs: the rows held now.
    virtual void templatesPrint(const QList<Template> &list, PdfReportRequest &request, QString &fileName) = 0;
    virtual void datedPrint(const QList<Dated> &list, PdfReportRequest &request, QString &fileName) = 0;

    qint64 assignmentCount(const QString &templateId) const;
    std::pair<QDate, QDate> shownRange() const { return m_shownRange; }
    TasksChecklistsSource &source() const { return m_source; }

private:
    QWidget *buildTemplatesPage();
    QWidget *buildDatedPage();
    void onTabChanged(int index);
    void refreshTemplateDetail();
    void refreshDatedDetail();
    QCoro::Task<void> pickRange();
    std::function<QCoro::Task<void>()> reopening(QString id, QString reason);

    const Family &m_family;
    TasksChecklistsSource &m_source;
    std::unique_ptr<PollStream<QList<Template>>> m_stream;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolButton *m_print = nullptr;
    QPushButton *m_new = nullptr;
    RecordListPane<Template> *m_templates = nullptr;
    QFrame *m_assignmentsWarning = nullptr;
    QList<Template> m_lastTemplates;
    bool m_templatesReceived = false;
    QList<Assignment> m_assignmentList;
    bool m_assignmentsFailed = false;
    quint64 m_assignmentGeneration = 0;
    caretasks::AssignmentTargets m_targets;
    std::optional<QString> m_openTemplate;
    QPointer<QObject> m_templatesLive;

    RecordListPane<Dated> *m_dated = nullptr;
    QPushButton *m_rangeButton = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_truncated = nullptr;
    std::pair<QDate, QDate> m_range;
    std::pair<QDate, QDate> m_shownRange;
    bool m_datedLoading = false;
    bool m_datedLoaded = false;
    std::optional<QString> m_openDated;
};
