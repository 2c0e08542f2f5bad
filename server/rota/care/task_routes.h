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

/// When a record due on (or of a shift ending at) the given time is closed on its own: two hours after
/// the end of the UK due day.
QDateTime taskAutoSubmitAt(const QDate &dueDay);

/// The occurrences from `from` to `to` as the list answers them, newest first, at most 500: one per
/// due date and assigned client of each template, else one for the organisation. `states` are the
/// stored occurrence states, `sites` the client names by id.
RotaJson taskOccurrences(const RotaJson &templates, const RotaJson &assignments, const RotaJson &states,
                         const QHash<QString, QString> &sites, const QDate &from, const QDate &to, const QDateTime &now,
                         bool *truncated = nullptr);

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

/// What tells the two template families apart: checklists, worked through on each shift they are assigned
/// to, and recurring tasks, due on the dates their schedule steps to.
struct CareTemplateFamily
{
    const char *base; ///< "/admin/checklists", "/admin/tasks"
    const RecordKind &templates;
    const RecordKind &assignments;
    const RecordKind &records;  ///< what staff record against a template: completions, occurrence states
    const char *templateKey;    ///< the key naming the template on assignments and records
    const char *assignmentName; ///< how a repeated assignment is named in its refusal
    /// The kind "{templateId}" names in the route table; none where a made-up record would not pass the
    /// template's rules.
    const RecordKind *routeKind;
    /// The values to store on a record after its template's items changed, or null.
    RotaJson (*reticked)(const RotaJson &record, const RotaJson &oldItems, const RotaJson &items, const QDateTime &now);
    /// Templates carry a schedule: they are answered with "next_due_at", and an edit of the schedule keeps
    /// the next due date where it was.
    bool scheduled;
};

const CareTemplateFamily &checklistFamily();
const CareTemplateFamily &taskFamily();

class TaskRoutes
{
public:
    explicit TaskRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse listTemplates(const RotaCall &call, const CareTemplateFamily &family);
    HttpResponse createTemplate(const RotaCall &call, const CareTemplateFamily &family);
    HttpResponse patchTemplate(const RotaCall &call, const CareTemplateFamily &family);
    HttpResponse deleteTemplate(const RotaCall &call, const CareTemplateFamily &family);
    HttpResponse createAssignment(const RotaCall &call, const CareTemplateFamily &family);
    /// The checks and the write of createAssignment(), inside its transaction.
    HttpResponse writeAssignment(const RotaCall &call, const RotaJson &body, const CareTemplateFamily &family);
    HttpResponse samples(const RotaCall &call);
    HttpResponse fromSample(const RotaCall &call);
    HttpResponse completions(const RotaCall &call);
    HttpResponse occurrences(const RotaCall &call);
    HttpResponse reopenCompletion(const RotaCall &call);
    HttpResponse reopenOccurrence(const RotaCall &call);
    HttpResponse reopens(const RotaCall &call);

    RotaJson withNextDue(const RotaJson &taskTemplate) const;
    /// A template of `family` as the routes answer it.
    RotaJson templateOut(const CareTemplateFamily &family, const RotaJson &record) const;
    /// After a schedule edit: the next due date stays, and the new schedule steps on from it.
    void keepNextDue(const QString &org, const QString &id, const RotaJson &before, RotaJson &after);
    /// Items match by position: open records lose the ticks of each position whose text changed;
    /// closed ones keep the texts they were worked against.
    void clearChangedTicks(const QString &org, const QString &id, const CareTemplateFamily &family,
                           const RotaJson &oldItems, const RotaJson &items);
    RotaJson reopenEntry(const StaffCaller &caller, const char *recordType, const QString &recordId,
                         const QString &reason, const RotaJson &previousAt, const RotaJson &previousBy);

    RotaServer &m_server;
};

} // namespace backend::rota
