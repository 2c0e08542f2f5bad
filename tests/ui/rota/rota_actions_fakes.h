// Scripted sources of the rota-settings and rota-action tests: the priority settings' store and server,
// the custom rota view's reads and hand-offs, and a rota planner's sources with a small staff and client list.
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/site_model.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/ui/screens/rota/custom_rota_view_source.h"
#include "app/ui/screens/rota/priority_settings_rules.h"
#include "app/ui/screens/rota/priority_settings_source.h"
#include "app/services/rota_publish/rota_sources.h"
#include "tests/ui/rota/rota_actions_fixture.h"
#include "tests/support/fake_org_directory.h"

#include <exception>
#include <memory>

namespace rotaactions {

using namespace Qt::StringLiterals;

// Answers the data interfaces of the rota screens from plain public fields: a test fills the
// fields, lets the screen call, then reads what was recorded. The two classes implement a source
// interface with coroutines, while Scripted builds a RotaSources of lambdas that read its own
// lists. A set exception_ptr is rethrown inside the coroutine and so reaches the caller at its
// co_await. Where a Gate is in play, the answer stays suspended until the test opens it and the
// event loop runs, because a Gate is a zero-interval timer.
class FakePrioritySource final : public PrioritySettingsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    // A save that succeeds replaces this list, so the next fetch answers with the saved order.
    QList<PriorityConfig> configs = prioritysettings::buildDefaultPriorityConfigs();
    std::exception_ptr fetchError;
    int fetches = 0;
    // The lists exactly as the screen sent them, before relevelled() renumbers them; a save that
    // fails through saveError is in here too.
    QList<QList<PriorityConfig>> saves;
    std::exception_ptr saveError;
    std::shared_ptr<Gate> saveGate; ///< holds every save until opened
    OrgFeatureToggles toggles;
    QList<bool> toggleWrites; ///< credentialExpiryBlocksRota of every update
    std::exception_ptr toggleError;
    // Runs parallel to printedNames: the same index in both belongs to one printReport() call.
    QList<PdfReportRequest> printed;
    QStringList printedNames;

    QCoro::Task<QList<PriorityConfig>> fetchPriorityConfigs() override
    {
        // Counted before the error check, so a failed fetch counts as well.
        ++fetches;
        if (fetchError)
            std::rethrow_exception(fetchError);
        co_return copyOf(configs);
    }
    QCoro::Task<void> saveRuleOrder(QList<PriorityConfig> list) override
    {
        // The local shared_ptr keeps the gate alive while the save is suspended, even if the test
        // clears or replaces saveGate meanwhile.
        if (std::shared_ptr<Gate> gate = saveGate)
            co_await gate->wait();
        // Comes after the gate and before the error: a held save is not yet listed, a failing one
        // is.
        saves.append(list);
        if (saveError)
            std::rethrow_exception(saveError);
        configs = relevelled(list);
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override { co_return copyOf(toggles); }
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles next) override
    {
        // A failing update leaves both toggleWrites and toggles as they were, unlike a failing
        // save, which is still recorded.
        if (toggleError)
            std::rethrow_exception(toggleError);
        toggleWrites.append(next.credentialExpiryBlocksRota);
        toggles = next;
        co_return copyOf(toggles);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append(request);
        printedNames.append(fileName);
        co_return;
    }

private:
    template<typename T>
    static T copyOf(const T &value)
    {
        return value;
    }
    // Renumbers by list position: a config moved from index 2 to index 0 comes out with 0 and the
    // two it passed with 1 and 2. The remaining fields are carried over. The initialisers are
    // positional, so their order has to follow the declaration of PriorityConfig::Fields.
    static QList<PriorityConfig> relevelled(const QList<PriorityConfig> &list)
    {
        QList<PriorityConfig> out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            PriorityConfig::Fields f{
                list[i].id(),    i, list[i].category(), list[i].description(), list[i].isEnabled(), list[i].ruleKey(),
                list[i].params()};
            out.append(PriorityConfig(f));
        }
        return out;
    }
};

class FakeCustomRotaSource final : public CustomRotaViewSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    // A reference into the installed directory, so a test's edit here is an edit there. Members
    // are initialised in declaration order, so directory has to stay declared above it.
    QList<EmployeeModel> &staff = directory->employees;
    QList<ServiceUserModel> &clients = directory->clients;
    QList<ShiftPattern> patterns;
    RotaAssignments rota;
    std::exception_ptr rotaError;
    // Looked at when a request comes in; switching it off does not release requests already held.
    bool holdRota = false;
    // One rota request, shared by the list and the suspended coroutine. The gate stays null unless
    // holdRota was set when the request came in.
    struct Asked
    {
        QDate from;
        QDate to;
        std::shared_ptr<Gate> gate;
        RotaAssignments answer;
        std::exception_ptr error;
    };
    QList<std::shared_ptr<Asked>> asked;
    QList<RotaPrintInput> printed;
    struct Export
    {
        QList<MyShift> shifts;
        QString staffId;
        QString staffName;
        QString subject;
    };
    QList<Export> exports;

    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return copyOf(patterns); }
    QCoro::Task<RotaAssignments> getRotaForAllSites(QList<ServiceUserModel>, QDate from, QList<EmployeeModel>,
                                                    QDate to) override
    {
        // Answer and error are copied at the time of asking, so changing rota or rotaError
        // afterwards affects later requests and not this one.
        auto entry = std::make_shared<Asked>();
        entry->from = from;
        entry->to = to;
        entry->answer = rota;
        entry->error = rotaError;
        // Listed before the wait, so the test can find a pending request and its gate. With a gate
        // for each request, two held answers can be released in either order.
        asked.append(entry);
        if (holdRota) {
            entry->gate = std::make_shared<Gate>();
            co_await entry->gate->wait();
        }
        // Read after the gate, so a test may still change the entry's error or answer while the
        // request is held.
        if (entry->error)
            std::rethrow_exception(entry->error);
        co_return copyOf(entry->answer);
    }
    QCoro::Task<void> printList(RotaPrintInput input) override
    {
        printed.append(input);
        co_return;
    }
    QCoro::Task<bool> exportCalendar(QList<MyShift> shifts, QString staffId, QString staffName,
                                     QString subject) override
    {
        // An empty list answers false, yet the call is recorded in exports all the same.
        const bool any = !shifts.isEmpty();
        exports.append(makeExport(shifts, staffId, staffName, subject));
        co_return any;
    }

private:
    template<typename T>
    static T copyOf(const T &value)
    {
        return value;
    }
    static Export makeExport(const QList<MyShift> &shifts, const QString &id, const QString &name, const QString &s)
    {
        Export e;
        e.shifts = shifts;
        e.staffId = id;
        e.staffName = name;
        e.subject = s;
        return e;
    }
};

/// The planner's clock in the scripted sources.
inline const QDateTime rotaClock(QDate(2026, 6, 10), QTime(9, 0));

struct Scripted
{
    // Ann takes worker()'s defaults of 37.5 contracted hours and a maximum of 48. Bob has 20
    // contracted and a maximum of 24, figures the wiring test expects to read in his sidebar row.
    QList<EmployeeModel> staff{worker(u"ann"_s, u"Ann"_s), worker(u"bob"_s, u"Bob"_s, 20, 0, 24)};
    QList<ServiceUserModel> clients{careClient(u"c1"_s, u"Elm House"_s)};
    // From 08:00 to 20:00 is 12 hours, so one assigned slot shows as 12.0h.
    QList<ShiftPattern> patterns{shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"20:00"_s)};

    RotaAssignments published; ///< what every client's rota read answers, by slot id

    // Picks a client's entries by key prefix. The underscore belongs to the prefix:
    // "c1_2026-06-08_long" matches client c1, while a key starting "c10_" does not. Entries
    // without a person are left out, which also guards the dereference below.
    RotaClientRead readFor(const QString &clientId) const
    {
        RotaClientRead read;
        for (auto it = published.cbegin(); it != published.cend(); ++it)
            if (it.key().startsWith(clientId + u'_') && it.value())
                read.assignments.insert(it.key(), *it.value());
        return read;
    }

    // The lambdas that capture this read the lists when called, so an edit made between two loads
    // shows in the second. This object must therefore stay in place for as long as the returned
    // sources are called.
    RotaSources sources()
    {
        RotaSources s;
        s.staff = [this]() -> QCoro::Task<QList<EmployeeModel>> { co_return QList<EmployeeModel>(staff); };
        s.clients = [this]() -> QCoro::Task<QList<ServiceUserModel>> { co_return QList<ServiceUserModel>(clients); };
        s.organization = []() -> QCoro::Task<OrganizationModel> { co_return OrganizationModel::empty(); };
        s.priorityConfigs = []() -> QCoro::Task<QList<PriorityConfig>> { co_return QList<PriorityConfig>(); };
        s.teamLeaderAssignments = [](QDate, QDate) -> QCoro::Task<QList<TeamLeaderAssignment>> {
            co_return QList<TeamLeaderAssignment>();
        };
        s.shiftPatterns = [this]() -> QCoro::Task<QList<ShiftPattern>> { co_return QList<ShiftPattern>(patterns); };
        s.resolveIds = [](QList<EmployeeModel>, QList<ServiceUserModel>) -> QCoro::Task<void> { co_return; };
        s.trainings = []() -> QCoro::Task<QList<TrainingModel>> { co_return QList<TrainingModel>(); };
        s.complianceRecords = []() -> QCoro::Task<QList<ComplianceRecordModel>> {
            co_return QList<ComplianceRecordModel>();
        };
        // Hands back the list it was given, so staff come through with nothing added.
        s.withAvailability = [](QList<EmployeeModel> list, QStringList) -> QCoro::Task<QList<EmployeeModel>> {
            co_return list;
        };
        s.approvedLeaveDays = []() -> QCoro::Task<QMap<QString, QList<QDate>>> {
            co_return QMap<QString, QList<QDate>>();
        };
        s.withImportantDates = [](QList<ServiceUserModel> list, QDate, QDate) -> QCoro::Task<QList<ServiceUserModel>> {
            co_return list;
        };
        // The dates are ignored: whatever published holds for the client is returned, inside the
        // asked range or not.
        s.clientRota = [this](ServiceUserModel client, QDate, QDate, QList<EmployeeModel>,
                              bool) -> QCoro::Task<RotaClientRead> { co_return readFor(client.id()); };
        s.clientSlotTimes = [](ServiceUserModel, QDate, QDate, bool) -> QCoro::Task<RotaSlotMap<RotaSlotTimes>> {
            co_return RotaSlotMap<RotaSlotTimes>();
        };
        s.liveInDailyMinutes = [](QDate) -> QCoro::Task<QHash<QString, qint64>> { co_return QHash<QString, qint64>(); };
        s.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> { co_return RotaRightToWorkFacts(); };
        s.adjustmentConstraints = []() -> QCoro::Task<QList<AdjustmentConstraint>> {
            co_return QList<AdjustmentConstraint>();
        };
        s.sponsorships = []() -> QCoro::Task<RotaSponsorshipFacts> { co_return RotaSponsorshipFacts(); };
        s.sites = []() -> QCoro::Task<QList<SiteModel>> { co_return QList<SiteModel>(); };
        s.clientBranchIds = []() -> QCoro::Task<QHash<QString, QString>> { co_return QHash<QString, QString>(); };
        s.staffBranchIds = [] { return QHash<QString, QString>(); };
        s.brokerClientId = [](const QString &id) { return std::optional<QString>(id); };
        s.knowsStaff = [](const QString &) { return true; };
        // A fixed Wednesday, two days after the fixture's monday, so results do not depend on the
        // day the tests run.
        s.now = [] { return rotaClock; };
        return s;
    }
};

} // namespace rotaactions
