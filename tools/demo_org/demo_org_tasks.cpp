// The demo organisation's recurring tasks and shift checklists: a task of every frequency, assignments
// to a shift type, to a client and to both, a copied sample checklist and one of its own, and the last
// month of what staff did with them: occurrences ticked and signed off, left to auto-submit, unfinished,
// and one of each kind reopened with a reason. Runs after the clients and shift patterns exist.
#include "tools/demo_org/demo_org.h"

#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/shift_pattern.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "server/rota/care/task_routes.h"
#include "server/rota/rota_server.h"

#include <QDate>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

// One row of the task table: seedTasksAndChecklists turns each row into a task template, with its
// anchor date counted back from the context's today.
struct DemoTask
{
    QString name;
    QStringList items;
    QString frequency;
    // Set only for the "custom" frequency, where the row gives 10; the named frequencies pass
    // nullopt.
    std::optional<qint64> days;
    // Every row uses more than 28, so each task is anchored before the four-week window whose
    // occurrences are read and ticked later.
    int anchorDaysAgo;
};

// The order of the rows matters: the assignments pick tasks by position (0, 1 and 5), so add new
// rows at the end. The list is built once and the reference stays valid.
const QList<DemoTask> &demoTasks()
{
    static const QList<DemoTask> tasks = {
        {u"Fridge temperatures"_s,
         {u"Read the fridge thermometer"_s, u"Record the reading on the chart"_s, u"Report anything above 8°C"_s},
         u"daily"_s,
         std::nullopt,
         40},
        {u"Fire extinguisher check"_s,
         {u"Check the pin and seal are in place"_s, u"Check the gauge reads in the green"_s,
          u"Sign the extinguisher tag"_s},
         u"weekly"_s,
         std::nullopt,
         45},
        {u"Deep clean of the office kitchen"_s,
         {u"Empty and clean the fridge"_s, u"Descale the kettle"_s, u"Mop behind the units"_s},
         u"monthly"_s,
         std::nullopt,
         70},
        {u"Fire drill"_s,
         {u"Sound the alarm"_s, u"Time the evacuation"_s, u"Record who took part"_s},
         u"quarterly"_s,
         std::nullopt,
         80},
        {u"Gas safety certificate"_s,
         {u"Book the engineer"_s, u"File the certificate"_s},
         u"yearly"_s,
         std::nullopt,
         200},
        {u"Flush unused taps"_s,
         {u"Run each unused tap for two minutes"_s, u"Record the flush"_s},
         u"custom"_s,
         10,
         35},
    };
    return tasks;
}

// Takes the day and time as local time and writes them in UTC with milliseconds. Where local time
// is one hour ahead, 07:00 becomes 06:00:00.000Z.
QString instant(const QDate &day, const QTime &time)
{
    return QDateTime(day, time).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Needs a rota server, at least three clients and at least ten staff in the context, because the
// completions below reach client index 2 and staff index 9. Templates come first, then
// assignments, then ticks and completions, since each step uses ids returned by the one before.
QCoro::Task<void> seedTasksAndChecklists(DemoContext &ctx)
{
    RotaApiTasks &api = RotaApiTasks::instance();
    RotaApiService &server = RotaApiService::instance();
    const QList<ShiftPattern> patterns = co_await RotaApiSites::instance().getShiftPatterns();
    // Shift types are taken by position in the list, not by name. With a single pattern both
    // variables hold the same id; with none, both are empty strings.
    const QString early = patterns.isEmpty() ? QString() : patterns.first().id();
    const QString late = patterns.size() > 1 ? patterns.at(1).id() : early;
    const QString firstClient = server.brokerClientId(ctx.clients.at(0).id());
    const QString secondClient = server.brokerClientId(ctx.clients.at(1).id());

    QList<TaskTemplateModel> tasks;
    // Templates are created one after another, so tasks.at(i) matches row i of demoTasks().
    for (const DemoTask &t : demoTasks()) {
        const QDate anchor = ctx.today.addDays(-t.anchorDaysAgo);
        tasks << co_await api.createTaskTemplate(t.name, t.items, t.frequency, anchor, t.days);
    }
    // A shift type, a client, and both.
    co_await api.createTaskAssignment(std::nullopt, std::optional<QString>(early), tasks.at(0).id);
    co_await api.createTaskAssignment(std::optional<QString>(firstClient), std::nullopt, tasks.at(1).id);
    co_await api.createTaskAssignment(std::optional<QString>(secondClient), std::optional<QString>(late),
                                      tasks.at(1).id);
    // Row 5 is the custom ten-day task. The monthly, quarterly and yearly tasks get a template but
    // no assignment here.
    co_await api.createTaskAssignment(std::nullopt, std::optional<QString>(late), tasks.at(5).id);

    const QList<SampleChecklistModel> samples = co_await api.getSampleChecklists();
    // Needs at least one sample. The copy has its own id, which the assignment and the completions
    // refer to.
    const ChecklistTemplateModel medication = co_await api.createChecklistTemplateFromSample(samples.first().key());
    const QStringList nightItems = {u"Check every external door is locked"_s, u"Check on each person at 2am"_s,
                                    u"Empty the bins"_s, u"Write the night notes"_s};
    const ChecklistTemplateModel night = co_await api.createChecklistTemplate(u"Night check"_s, nightItems);
    co_await api.createChecklistAssignment(std::nullopt, medication.id, std::optional<QString>(early));
    co_await api.createChecklistAssignment(std::optional<QString>(firstClient), night.id, std::optional<QString>(late));

    // What staff did on their phones over the last month.
    const backend::rota::StaffCaller caller{ctx.orgUid, server.brokerStaffId(ctx.staff.at(0).id()), false, u"Carer"_s};
    // The window runs from local midnight 28 days ago to local midnight today; the same start and
    // end are used again when looking for an occurrence to reopen.
    const QDateTime from = ctx.today.addDays(-28).startOfDay();
    const QDateTime to = ctx.today.startOfDay();
    const QList<TaskOccurrenceModel> due = co_await api.getTaskOccurrences(from, std::nullopt, to);
    int n = 0;
    for (const TaskOccurrenceModel &o : due) {
        // Counted before the skip, so the choices below depend on the position in the whole list:
        // 3, 7 and 11 are left alone.
        ++n;
        // The date test also leaves out whatever was due yesterday.
        if (o.dueAt.date() >= ctx.today.addDays(-1) || n % 4 == 3)
            continue; // today's are open; some were never touched and closed on their own
        std::vector<bool> ticks(size_t(o.totalItems), true);
        // Every fifth occurrence keeps its last item unticked, for example 5, 10 and 20; 15 has
        // already been skipped. The empty check matters because back() on an empty vector is
        // undefined.
        const bool partly = n % 5 == 0;
        if (partly && !ticks.empty())
            ticks.back() = false;
        // Calls the server's function directly instead of going through the API client. The flag
        // is false on every seventh occurrence, first at 14 because 7 is skipped above. The name
        // rotates through the staff while the caller stays the first one.
        backend::rota::taskTickOccurrence(*ctx.rotaServer, caller, o.id, ticks, n % 7 != 0,
                                          ctx.staff.at(n % ctx.staff.size()).name());
    }

    struct DemoCompletion
    {
        // Counts back to the day the shift starts; a night shift ends the day after.
        int daysAgo;
        // Staff and client are indexes into the context's lists.
        int staff;
        int client;
        // Points at one of the two local templates above, and the address itself later decides
        // between day and night hours.
        const ChecklistTemplateModel *checklist;
        // How many items are ticked, counted from the top of the checklist.
        int ticked;
        bool signedOff;
    };
    // Keep the seventh row a signed-off medication round: it is reopened below by index 6 with a
    // reason about a medication chart.
    const QList<DemoCompletion> completions = {
        {1, 2, 0, &medication, 5, true}, {1, 3, 1, &night, 2, false},      {2, 4, 0, &medication, 5, true},
        {3, 5, 0, &night, 4, true},      {4, 6, 2, &medication, 3, false}, {6, 7, 0, &night, 0, false},
        {8, 8, 1, &medication, 5, true}, {11, 9, 0, &night, 4, true},
    };
    QStringList made;
    for (const DemoCompletion &d : completions) {
        const QDate day = ctx.today.addDays(-d.daysAgo);
        const bool nightShift = d.checklist == &night;
        const QTime start = nightShift ? QTime(21, 0) : QTime(7, 0);
        const QDate endDay = nightShift ? day.addDays(1) : day;
        const QTime end = nightShift ? QTime(7, 0) : QTime(15, 0);
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (qsizetype i = 0; i < d.checklist->items.size(); ++i) {
            const bool on = i < d.ticked;
            // Ticks are 40 minutes apart: on a day shift the first is at 07:40 and the fifth at
            // 10:20. The fourth night tick is at 23:40; a fifth would wrap to 00:20 but keep the
            // starting date, so night rows must stay at four or fewer. Unticked items carry a null
            // time.
            items.push_back({{"text", d.checklist->items.at(i).toStdString()},
                             {"ticked", on},
                             {"ticked_at", on ? nlohmann::ordered_json(
                                               instant(day, start.addSecs(int(40 * 60 * (i + 1)))).toStdString())
                                              : nlohmann::ordered_json()}});
        }
        const EmployeeModel &who = ctx.staff.at(d.staff);
        const ServiceUserModel &client = ctx.clients.at(d.client);
        // The shift id comes from the number of completions made so far, so it is unique within
        // this run: demo-shift-0, demo-shift-1 and so on.
        nlohmann::ordered_json record{{"shift_id", u"demo-shift-%1"_s.arg(made.size()).toStdString()},
                                      {"staff_id", server.brokerStaffId(who.id()).toStdString()},
                                      {"checklist_template_id", d.checklist->id.toStdString()},
                                      {"checklist_name", d.checklist->name.toStdString()},
                                      {"shift_starts_at", instant(day, start).toStdString()},
                                      {"shift_ends_at", instant(endDay, end).toStdString()},
                                      {"site_id", server.brokerClientId(client.id()).toStdString()},
                                      {"site_name", client.name().toStdString()},
                                      {"staff_name", who.name().toStdString()},
                                      {"items", items}};
        if (d.signedOff) {
            // Ten minutes before the shift ends: 14:50 for a day, 06:50 the next morning for a
            // night. Without a sign-off both submitted keys are left out.
            record["submitted_at"] = instant(endDay, end.addSecs(-600)).toStdString();
            record["submitted_by_name"] = who.name().toStdString();
        }
        made << backend::rota::taskRecordCompletion(*ctx.rotaServer, caller, record);
    }
    // One of each kind corrected after it was signed off.
    const QString reason = u"The wrong resident's medication chart was ticked; reopened for the carer to correct."_s;
    co_await api.reopenChecklistCompletion(made.at(6), reason);
    // Read again because the list fetched earlier predates the ticks. The first occurrence
    // submitted by a person and due more than seven days ago is reopened; if none matches, nothing
    // is.
    const QList<TaskOccurrenceModel> after = co_await api.getTaskOccurrences(from, std::nullopt, to);
    for (const TaskOccurrenceModel &o : after)
        if (o.submittedAt && !o.autoSubmitted && o.dueAt.date() < ctx.today.addDays(-7)) {
            const QString why = u"Ticked before the check was actually done."_s;
            co_await api.reopenTaskOccurrence(o.id, why);
            break;
        }
    say(u"Tasks and checklists: %1 tasks, 2 checklists, %2 completions"_s.arg(tasks.size()).arg(made.size()));
}

} // namespace demoorg
