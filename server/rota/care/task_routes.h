// The checklist and recurring-task routes below "/v1/ostrail/admin": templates and their assignments to
// shift patterns and clients, the built-in sample checklists, the checklist completions and task
// occurrences staff produce on shift (auto-submitted once their time is past), reopening a submitted
// one (admins only) and the log of reopenings.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;
struct StaffCaller;

const RecordKind &checklistTemplateKind();
const RecordKind &checklistAssignmentKind();
const RecordKind &checklistCompletionKind();
const RecordKind &taskTemplateKind();
const RecordKind &taskAssignmentKind();
const RecordKind &taskOccurrenceStateKind();
const RecordKind &recordReopenKind();

/// The due dates of a task template from `from` to `to` (both included): the anchor stepped by the
/// frequency (months and years counted from the anchor, so the 31st falls on each month's last day).
std::vector<QDate> taskDueDates(const RotaJson &taskTemplate, const QDate &from, const QDate &to);
/// The first due date on or after `day`; none past the year 9999.
std::optional<QDate> taskNextDue(const RotaJson &taskTemplate, const QDate &day);
/// When a record due on (or of a shift ending at) the given time is closed on its own: two hours after
/// the end of the UK due day.
QDateTime taskAutoSubmitAt(const QDate &dueDay);

/// The occurrences from `from` to `to` as the list answers them, newest first, at most 500: one per
/// due date and assigned client of each template, else one for the organisation. `states` are the
/// stored occurrence states, `sites` the client names by id.
RotaJson taskOccurrences(const RotaJson &templates, const RotaJson &assignments, const RotaJson &states,
                         const QHash<QString, QString> &sites, const QDate &from, const QDate &to, const QDateTime &now,
                         bool *truncated = nullptr);

/// After an edit of a template's schedule on `today`: the server fields that keep its next due date
/// where it was ({"schedule_from", "past_schedules"}), or an empty object when it has none.
RotaJson taskRescheduled(const RotaJson &before, const QDate &today);
/// Items match by position. The values to store on an occurrence state after a template's items went
/// from `oldItems` to `items` (open: the changed positions unticked; closed: its texts kept), or null.
RotaJson taskRetickedState(const RotaJson &state, const RotaJson &oldItems, const RotaJson &items,
                           const QDateTime &now);
/// The same for a checklist completion, which holds its own item texts: open ones take the new list.
RotaJson taskRetickedCompletion(const RotaJson &completion, const RotaJson &oldItems, const RotaJson &items,
                                const QDateTime &now);

/// Staff-app side (the phone app's routes are not served here): ticks items of an occurrence or a
/// completion and submits it as the staff app does. For tests and seeding.
void taskTickOccurrence(RotaServer &server, const StaffCaller &caller, const QString &occurrenceId,
                        const std::vector<bool> &ticks, bool submit, const QString &submittedByName);
/// Stores a checklist completion of a shift (items as {"text", "ticked", "ticked_at"}); gives its id.
QString taskRecordCompletion(RotaServer &server, const StaffCaller &caller, const RotaJson &completion);

class TaskRoutes
{
public:
    explicit TaskRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse listTemplates(const RotaCall &call, bool tasks);
    HttpResponse createTemplate(const RotaCall &call, bool tasks);
    HttpResponse patchTemplate(const RotaCall &call, bool tasks);
    HttpResponse deleteTemplate(const RotaCall &call, bool tasks);
    HttpResponse createAssignment(const RotaCall &call, bool tasks);
    /// The checks and the write of createAssignment(), inside its transaction.
    HttpResponse writeAssignment(const RotaCall &call, const RotaJson &body, bool tasks);
    HttpResponse samples(const RotaCall &call);
    HttpResponse fromSample(const RotaCall &call);
    HttpResponse completions(const RotaCall &call);
    HttpResponse occurrences(const RotaCall &call);
    HttpResponse reopenCompletion(const RotaCall &call);
    HttpResponse reopenOccurrence(const RotaCall &call);
    HttpResponse reopens(const RotaCall &call);

    RotaJson withNextDue(const RotaJson &taskTemplate) const;
    /// After a schedule edit: the next due date stays, and the new schedule steps on from it.
    void keepNextDue(const QString &org, const QString &id, const RotaJson &before, RotaJson &after);
    /// Items match by position: open records lose the ticks of each position whose text changed;
    /// closed ones keep the texts they were worked against.
    void clearChangedTicks(const QString &org, const QString &id, bool tasks, const RotaJson &oldItems,
                           const RotaJson &items);
    RotaJson reopenEntry(const StaffCaller &caller, const char *recordType, const QString &recordId,
                         const QString &reason, const RotaJson &previousAt, const RotaJson &previousBy);

    RotaServer &m_server;
};

} // namespace backend::rota
