/*
 * Carries out the assigning, removing and printing that a template screen offers, as free
 * functions working on the screen's widget, its source and an AssignmentTargets cache. The cache
 * is filled early by prefetchAssignmentTargets() or on demand by ensureAssignmentTargets(), and
 * then feeds the assign dialog and describeAssignment(). The owner can be destroyed during an
 * await, so coroutines that go on to use the cache or report success check a QPointer first. The
 * source is held by reference and must outlive each call.
 */
#include "app/ui/screens/care_tasks/template_assignments.h"

#include "app/models/organization_model.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace caretasks {

// Returns true once the targets can be used, at once if they are loaded already. A failed read or
// a vanished owner gives false and leaves targets as it was.
QCoro::Task<bool> ensureAssignmentTargets(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets)
{
    if (targets.loaded)
        co_return true;
    QPointer<QWidget> self(owner);
    // Both lists are read into locals first, so a failure of the second read cannot leave targets
    // half filled.
    QList<ShiftPattern> patterns;
    QList<ServiceUserModel> clients;
    // The closure is kept in a named variable because its coroutine reads the captures from it
    // after each suspension; it has to live until run() has finished.
    const std::function<QCoro::Task<void>()> load = [&source, &patterns, &clients]() -> QCoro::Task<void> {
        patterns = co_await source.getShiftPatterns();
        clients = co_await OrgDirectory::instance().fetchResolvedClients();
    };
    const bool loaded = co_await ScreenAction::run(owner, load, caretasks::changeReport());
    if (!loaded || !self)
        co_return false;
    targets.patterns = patterns;
    targets.clients = clients;
    targets.loaded = true;
    co_return true;
}

namespace {

/// The shift types and the clients (taken across the id bridge), read in one go.
QCoro::Task<AssignmentTargets> readAssignmentTargets(TasksChecklistsSource &source)
{
    AssignmentTargets read;
    read.patterns = co_await source.getShiftPatterns();
    read.clients = co_await OrgDirectory::instance().fetchResolvedClients();
    co_return read;
}

} // namespace

// Returns true only when this call filled the cache, so false also covers "already loaded" and
// "already being read". The prefetching flag stops a second background read from starting beside
// the first.
QCoro::Task<bool> prefetchAssignmentTargets(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets)
{
    if (targets.loaded || targets.prefetching)
        co_return false;
    QPointer<QWidget> self(owner);
    targets.prefetching = true;
    // A failure is only logged: the assign dialog reads again, and says why.
    const QString log = u"Could not read the shift types and clients"_s;
    const Partial<AssignmentTargets> read = co_await attempt(readAssignmentTargets(source), log);
    // Checked before targets is touched, since the cache may have gone together with its owner.
    if (!self)
        co_return false;
    targets.prefetching = false;
    // The flag is cleared before this test so that a failed read can be tried again. If
    // ensureAssignmentTargets() filled the cache in the meantime, its data stays and this result
    // is dropped.
    const AssignmentTargets *got = read.get();
    if (!got || targets.loaded)
        co_return false;
    targets.patterns = got->patterns;
    targets.clients = got->clients;
    targets.loaded = true;
    co_return true;
}

// An assignment stores a server site id while the client list uses document-store ids, so the id
// is translated before the lookup. A missing site stays missing and is not translated.
QString describeAssignment(TasksChecklistsSource &source, const AssignmentTargets &targets,
                           const std::optional<QString> &siteId, const std::optional<QString> &shiftPatternId)
{
    const std::optional<QString> client =
        siteId ? std::optional<QString>(source.firestoreClientId(*siteId)) : std::nullopt;
    return describeTarget(client, targets.clients, shiftPatternId, targets.patterns);
}

QCoro::Task<bool> assignTemplate(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets,
                                 QString templateId, TargetAssignDialog::Options texts, CreateAssignment create)
{
    QPointer<QWidget> self(owner);
    const bool ready = co_await ensureAssignmentTargets(owner, source, targets);
    if (!ready || !self)
        co_return false;
    // Runs when the dialog submits. The client is translated first, and brokerClientId() throws
    // for one that was never resolved, so in that case no assignment is created.
    const TargetAssignDialog::Assign assign = [&source, templateId,
                                               create](std::optional<QString> pattern,
                                                       std::optional<QString> client) -> QCoro::Task<void> {
        std::optional<QString> site;
        if (client)
            site = source.brokerClientId(*client);
        co_await (source.*create)(templateId, pattern, site);
    };
    auto *dialog = new TargetAssignDialog(texts, targets.patterns, targets.clients, assign, owner);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // A destroyed owner counts as not assigned, so the caller does not go on to refresh a screen
    // that is gone.
    co_return result == QDialog::Accepted &&self;
}

QCoro::Task<bool> removeById(QWidget *owner, TasksChecklistsSource &source, RemoveById remove, QString id)
{
    QPointer<QWidget> self(owner);
    const std::function<QCoro::Task<void>()> work = [&source, remove, id]() { return (source.*remove)(id); };
    const bool done = co_await ScreenAction::run(owner, work, caretasks::changeReport());
    co_return done &&self;
}

// Returns true when printing must not go on, after telling the user why. The dated tab is refused
// during a reload too, even if an earlier list had loaded; the templates tab only needs to have
// received its list once.
bool refusePrint(QWidget *owner, bool templatesTab, bool templatesReceived, bool datedLoading, bool datedLoaded,
                 const QString &templatesNotLoaded)
{
    if (templatesTab && !templatesReceived) {
        SnackBar::show(owner, templatesNotLoaded, SnackBar::Kind::neutral, 4000);
        return true;
    }
    if (!templatesTab && (datedLoading || !datedLoaded)) {
        SnackBar::show(owner, u"Cannot print - these dates could not be loaded. Retry first."_s,
                       SnackBar::Kind::neutral, 4000);
        return true;
    }
    return false;
}

QCoro::Task<void> printWithOrganisation(QWidget *owner, TasksChecklistsSource &source, PdfReportRequest request,
                                        QString fileName, QToolButton *button)
{
    // The lambda is mutable because it writes the organisation into its own copy of the request.
    // That has to be awaited before printReport(), which takes the request by value and would not
    // see a later change.
    const std::function<QCoro::Task<void>()> print = [&source, request, fileName]() mutable -> QCoro::Task<void> {
        request.organization = co_await OrgDirectory::instance().fetchOrganization();
        co_await source.printReport(request, fileName);
    };
    co_await ScreenAction::run(owner, print, u"Error generating PDF"_s, button);
}

} // namespace caretasks
