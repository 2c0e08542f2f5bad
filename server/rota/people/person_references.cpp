/*
 * Finds out whether records still point at a staff member or a client, and under which names. Two
 * factories turn a record kind and a field name into a check on the record store: one compares a
 * text field with the person's id, the other looks for the id inside a list field. The checks sit
 * in two static lists, one for staff and one for clients. personReferencedBy runs the list of the
 * person's kind and joins the names of the checks that hit, and personBlockedError puts that text
 * into a refusal.
 */
#include "server/rota/people/person_references.h"

#include "server/rota/leave/annual_leave_routes.h"
#include "server/rota/leave/holiday_pay_routes.h"
#include "server/rota/availability/important_date_routes.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/care/task_routes.h"
#include "server/rota/compliance/training_routes.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// A kind with an empty listKey is listed as a bare array, one with a listKey as an object holding
// the array under it. The result refers into `listed`, which must outlive it.
const RotaJson &personReferenceRows(const RotaJson &listed, const RecordKind &kind)
{
    return *kind.listKey ? listed.at(kind.listKey) : listed;
}

} // namespace

PersonReferenceCheck recordFieldCheck(const char *what, const RecordKind &kind, const char *field)
{
    // Looked up once, when the check is built, so a misspelt field stops a debug build at the
    // assert below rather than at the first delete.
    const RecordField *column = kind.field(QLatin1String(field));
    Q_ASSERT(column && column->type == FieldType::Text);
    // The lambda holds a reference to the kind and a pointer to its field, so the kind must live
    // as long as the check.
    return {what, [&kind, column](RotaServer &server, const QString &orgUid, const QString &personId) {
                RecordQuery query;
                query.conditions.push_back({column, FilterOp::Equal, {personId}});
                // One hit settles the question, so no more rows are asked for.
                query.limit = 1;
                const RotaJson listed = RecordStore(server.store().database(), kind).list(orgUid, query);
                return !personReferenceRows(listed, kind).empty();
            }};
}

PersonReferenceCheck recordListCheck(const char *what, const RecordKind &kind, const char *field)
{
    Q_ASSERT(kind.field(QLatin1String(field)) && kind.field(QLatin1String(field))->type == FieldType::List);
    // `field` is kept as a bare pointer, so callers must pass a string literal or something as
    // long-lived.
    return {what, [&kind, field](RotaServer &server, const QString &orgUid, const QString &personId) {
                // No condition is passed: the rows are read and their lists searched here. A row
                // whose field is missing or not an array counts as no reference.
                const RotaJson listed = RecordStore(server.store().database(), kind).list(orgUid);
                const std::string id = personId.toStdString();
                for (const RotaJson &row : personReferenceRows(listed, kind)) {
                    const auto it = row.find(field);
                    if (it != row.end() && it->is_array())
                        for (const RotaJson &entry : *it)
                            if (entry.is_string() && entry.get_ref<const std::string &>() == id)
                                return true;
                }
                return false;
            }};
}

// The lists. A family whose records refer to a person adds its line here, in the order a refusal
// should name them.
const std::vector<PersonReferenceCheck> &personReferenceChecks(PersonKind kind)
{
    // Built on the first call and then shared, as the function hands out a reference to it.
    static const std::vector<PersonReferenceCheck> staff{
        recordFieldCheck("rota shifts", RotaShiftStore::shiftKind(), "staff_id"),
        recordFieldCheck("timesheets", TimesheetStore::periodKind(), "staff_id"),
        recordFieldCheck("pay records", TimesheetStore::payRecordKind(), "staff_id"),
        recordFieldCheck("compliance records", complianceRecordKind(), "staff_id"),
        recordFieldCheck("right-to-work checks", rightToWorkCheckKind(), "staff_id"),
        recordFieldCheck("driving licence checks", drivingLicenceCheckKind(), "staff_id"),
        recordListCheck("trainings", trainingKind(), "assigned_staff_ids"),
        recordFieldCheck("checklist completions", checklistCompletionKind(), "staff_id"),
        recordFieldCheck("leave requests", leaveRequestKind(), "staff_id"),
        recordFieldCheck("holiday pay calculations", holidayPayKind(), "staff_id"),
        recordFieldCheck("statutory leave records", annualLeaveRecordKind(), "staff_id"),
    };
    static const std::vector<PersonReferenceCheck> clients{
        recordFieldCheck("rota shifts", RotaShiftStore::shiftKind(), "client_id"),
        recordFieldCheck("handover notes", handoverNoteKind(), "site_id"),
        recordFieldCheck("task assignments", taskAssignmentKind(), "site_id"),
        recordFieldCheck("checklist assignments", checklistAssignmentKind(), "site_id"),
        recordFieldCheck("checklist completions", checklistCompletionKind(), "site_id"),
        recordFieldCheck("important dates", importantDateKind(), "client_id"),
    };
    return kind == PersonKind::Staff ? staff : clients;
}

std::optional<QString> personReferencedBy(RotaServer &server, PersonKind kind, const QString &orgUid,
                                          const QString &personId)
{
    QStringList found;
    // The loop goes on after a hit, so that the refusal can name all the record families in list
    // order.
    for (const PersonReferenceCheck &check : personReferenceChecks(kind))
        if (check.refers(server, orgUid, personId))
            found << QString::fromLatin1(check.what);
    if (found.isEmpty())
        return std::nullopt;
    if (found.size() == 1)
        return found.front();
    // The last name is joined with "and", the others with commas: three hits a, b, c give "a, b
    // and c", two give "a and b".
    const QString last = found.takeLast();
    return found.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString personBlockedError(const QString &referencedBy)
{
    return QStringLiteral("Kept: %1 on this server still refer to them.").arg(referencedBy);
}

} // namespace backend::rota
