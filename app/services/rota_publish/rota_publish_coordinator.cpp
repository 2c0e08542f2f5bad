/*
 * Saves, publishes and previews notice for many clients at once, keeping one client's failure from
 * stopping the others. The public functions only forward to coroutines in the anonymous namespace.
 * Both kinds of save go through saveEachSite, which turns the collected failures into one
 * RotaSaveFailed; publishing starts only after that has passed and the confirm callback has said
 * yes, and it reports failures in a PublishOutcome instead of throwing them. Each fan-out here
 * keeps its state behind a shared_ptr, in lists indexed to match its jobs.
 */
#include "app/services/rota_publish/rota_publish_coordinator.h"

#include "app/models/employee_model.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/auto_fill_review.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/bounded_fan_out.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace RotaPublish {

namespace {

// Shared by every fan-out in this namespace and read whenever one is started. It is a plain int
// without a lock, so it belongs to the thread that runs the fan-outs. The range publish calls
// api.publishRotas, which is not handed this value.
int g_requestCap = RotaApiRota::maxRequestsInFlight;

// GCC 12 destroys a lambda temporary twice when it is converted inside a co_await expression: jobs are
// always named before they are awaited.
using Job = FanOutJob;
using SaveOne = std::function<QCoro::Task<void>(const ServiceUserModel &, QString siteId)>;

// Every client's job, a few at once; the jobs catch their own failures.
QCoro::Task<void> fanOut(qsizetype count, Job job)
{
    // Hands the task straight back, so this is a plain function without a coroutine frame of its
    // own.
    return boundedFanOut(count, g_requestCap, std::move(job), FanOutStop::never);
}

// What the user reads about one client's failure (the log has the developer's text).
QString clientFailureText(const std::exception_ptr &error)
{
    return rotaapi::userText(error);
}

// Saves every client with `saveOne`; throws RotaSaveFailed when any failed.
QCoro::Task<void> saveEachSite(RotaApiService &service, QList<ServiceUserModel> clients, SaveOne saveOne)
{
    // `failures` runs parallel to `clients`; a null entry after the fan-out means that client was
    // saved.
    struct State
    {
        QList<ServiceUserModel> clients;
        QList<std::exception_ptr> failures;
    };
    auto state = std::make_shared<State>();
    state->clients = std::move(clients);
    state->failures.resize(state->clients.size());
    // `service` is captured by reference and has to outlive the fan-out, while `state` is shared
    // and `saveOne` is copied into the job.
    Job job = [&service, state, saveOne](qsizetype i) -> QCoro::Task<void> {
        const ServiceUserModel &client = state->clients[i];
        try {
            // The id lookup sits inside the try, so a client whose lookup throws is counted as
            // failed like one whose save fails, and the others still run.
            const QString siteId = service.brokerClientId(client.id());
            co_await saveOne(client, siteId);
        } catch (...) {
            state->failures[i] = std::current_exception();
            LoggerService::error(u"Rota save failed for "_s + client.id(), state->failures[i]);
        }
    };
    co_await fanOut(state->clients.size(), std::move(job));
    QStringList saved;
    QList<RotaSaveFailed::Failure> failed;
    // Walks the clients in their given order, so both lists follow that order and not the order in
    // which the requests finished.
    for (qsizetype i = 0; i < state->clients.size(); ++i) {
        const ServiceUserModel &client = state->clients[i];
        if (state->failures[i])
            failed.append({client.id(), client.name(), clientFailureText(state->failures[i])});
        else
            saved << client.name();
    }
    // Nothing here undoes the saves that worked; the exception carries their names. With three
    // clients of which the second fails, `saved` holds the first and third and `failed` holds the
    // second.
    if (!failed.isEmpty())
        throw RotaSaveFailed(std::move(saved), std::move(failed));
}

// One publish per client over from..to.
QCoro::Task<PublishOutcome> publishEachSite(RotaApiRota &api, QList<ServiceUserModel> clients, QDate from, QDate to)
{
    const QList<PublishRotaOutcome> answers = co_await api.publishRotas(clients, from, to);
    PublishOutcome outcome;
    for (const PublishRotaOutcome &answer : answers) {
        // An answer without a result is a failure, and its `failure` holds the exception for the
        // log. The loop goes on, so one failed client does not hide the rest.
        if (!answer.result) {
            LoggerService::error(u"Publish failed for "_s + answer.clientId, answer.failure);
            outcome.failed << answer.clientName;
            continue;
        }
        outcome.published << answer.clientName;
        // Missing evidence does not make a publish fail: such a client is in both `published` and
        // `evidenceIncomplete`. Counts of 0, 2 and 3 give three published, two incomplete and a
        // total of 5.
        if (answer.result->evidenceMissingCount > 0) {
            outcome.evidenceIncomplete << answer.clientName;
            outcome.evidenceMissingTotal += answer.result->evidenceMissingCount;
        }
    }
    outcome.sort();
    co_return outcome;
}

// One publish per client and day, all of them in one fan-out; a client with any failed day is failed.
QCoro::Task<PublishOutcome> publishEachSiteDays(RotaApiRota &api, RotaApiService &service,
                                                QList<ServiceUserModel> clients, QList<QDate> days)
{
    // The two result lists have one entry per client, not per job, so the jobs for different days
    // of a client share an entry.
    struct State
    {
        QList<ServiceUserModel> clients;
        QList<QDate> days;
        QList<std::exception_ptr> failures; ///< per client: the first failed day
        QList<qint64> missing;              ///< per client
    };
    auto state = std::make_shared<State>();
    state->clients = std::move(clients);
    state->days = std::move(days);
    state->failures.resize(state->clients.size());
    // resize value-initialises the new elements, so every count starts at 0 and the jobs can add
    // to it.
    state->missing.resize(state->clients.size());
    const qsizetype dayCount = state->days.size();
    Job job = [&api, &service, state, dayCount](qsizetype index) -> QCoro::Task<void> {
        // Jobs are numbered client by client, day by day within each. With 3 days, index 7 is
        // client 7 / 3 = 2 and day 7 % 3 = 1, both counted from 0.
        const qsizetype c = index / dayCount;
        const QDate day = state->days[index % dayCount];
        try {
            const PublishRotaResult result =
                co_await api.publishRota(service.brokerClientId(state->clients[c].id()), day, day);
            // The await has ended before this line, so no suspension falls between reading and
            // writing the count that several days of one client share.
            state->missing[c] += result.evidenceMissingCount;
        } catch (...) {
            // Keeps the failure that arrives first, which need not be that of the earliest day.
            // The client's other days are still published.
            if (!state->failures[c])
                state->failures[c] = std::current_exception();
        }
    };
    // Four clients over three days make 12 jobs under the one cap, so days of the same client may
    // be in flight together.
    co_await fanOut(state->clients.size() * dayCount, std::move(job));
    PublishOutcome outcome;
    for (qsizetype c = 0; c < state->clients.size(); ++c) {
        const ServiceUserModel &client = state->clients[c];
        // A failed client is left out of the evidence figures as well, even when some of its days
        // were published and reported missing evidence.
        if (state->failures[c]) {
            LoggerService::error(u"Publish failed for "_s + client.id(), state->failures[c]);
            outcome.failed << client.name();
            continue;
        }
        outcome.published << client.name();
        if (state->missing[c] > 0) {
            outcome.evidenceIncomplete << client.name();
            outcome.evidenceMissingTotal += state->missing[c];
        }
    }
    outcome.sort();
    co_return outcome;
}

// The days may come in any order, so the smallest is searched for. An empty list gives an invalid
// QDate, as min_element would return the end iterator, which must not be dereferenced.
QDate firstOf(const QList<QDate> &days)
{
    return days.isEmpty() ? QDate() : *std::min_element(days.cbegin(), days.cend());
}

// The counterpart of firstOf, with the same result for an empty list.
QDate lastOf(const QList<QDate> &days)
{
    return days.isEmpty() ? QDate() : *std::max_element(days.cbegin(), days.cend());
}

QCoro::Task<void> saveRotaForAllClientsImpl(RotaApiRota &api, RotaApiService &service, RotaSaveInput input, QDate from,
                                            QDate to)
{
    // One shared copy of the input serves every client's save. The lambda below copies only the
    // pointer, and the assignments stay alive until the last save has let go of it.
    auto in = std::make_shared<RotaSaveInput>(std::move(input));
    // Not a coroutine itself: it returns the task of saveRota, which saveEachSite awaits inside
    // its try.
    SaveOne save = [&api, in, from, to](const ServiceUserModel &client, QString siteId) -> QCoro::Task<void> {
        return api.saveRota(client.id(), std::move(siteId), from, to, in->assignments, in->breakMinutesByPattern,
                            in->shiftTypeOverrides);
    };
    co_await saveEachSite(service, in->clients, std::move(save));
}

QCoro::Task<void> saveRotaDaysForAllClientsImpl(RotaApiRota &api, RotaApiService &service, RotaSaveInput input,
                                                QList<QDate> days)
{
    auto in = std::make_shared<RotaSaveInput>(std::move(input));
    SaveOne save = [&api, in, days](const ServiceUserModel &client, QString siteId) -> QCoro::Task<void> {
        // One call per client carries the whole list of days, so the cap counts clients here,
        // whereas publishEachSiteDays counts client-days.
        return api.saveRotaDaysViaApi(client.id(), std::move(siteId), days, in->assignments, in->breakMinutesByPattern,
                                      in->shiftTypeOverrides);
    };
    co_await saveEachSite(service, in->clients, std::move(save));
}

QCoro::Task<PublishOutcome> saveAndPublishRotaForAllClientsImpl(RotaApiRota &api, RotaApiService &service,
                                                                RotaSaveInput input, QDate from, QDate to,
                                                                Confirm confirm)
{
    // Copied before `input` is moved into the save below, because the publish needs the same
    // clients afterwards.
    const QList<ServiceUserModel> clients = input.clients;
    // A RotaSaveFailed from here leaves the coroutine at once, so neither the confirmation nor the
    // publish is reached.
    co_await saveRotaForAllClients(api, service, std::move(input), from, to);
    if (!co_await confirm(from, to))
        co_return PublishOutcome::empty();
    co_return co_await publishEachSite(api, clients, from, to);
}

QCoro::Task<PublishOutcome> saveAndPublishRotaDaysForAllClientsImpl(RotaApiRota &api, RotaApiService &service,
                                                                    RotaSaveInput input, QList<QDate> days,
                                                                    Confirm confirm)
{
    // Taken before the move for the same reason as in the range version; `days` is passed as a
    // copy since it is used twice more.
    const QList<ServiceUserModel> clients = input.clients;
    co_await saveRotaDaysForAllClients(api, service, std::move(input), days);
    // Confirm gets only the outer dates. For a Monday and a Thursday it is asked about Monday to
    // Thursday, yet just those two days are published.
    if (!co_await confirm(firstOf(days), lastOf(days)))
        co_return PublishOutcome::empty();
    co_return co_await publishEachSiteDays(api, service, clients, days);
}

QCoro::Task<PrePublishCheckReport> runPrePublishChecksImpl(RotaApiRota &api, QList<ServiceUserModel> clients,
                                                           QDate first, QDate last)
{
    co_return co_await api.prePublishChecks(std::move(clients), first, last);
}

QCoro::Task<QMap<QString, NoticePreviewResult>> fetchNoticePreviewImpl(RotaApiRota &api, RotaApiService &service,
                                                                       QMap<QString, EmployeeModel> proposals)
{
    // `answers` runs parallel to `groups`; an entry still empty after the fan-out marks a client
    // whose preview failed.
    struct State
    {
        QList<QPair<QString, QList<NoticePreviewProposal>>> groups;
        QList<std::optional<NoticePreviewResult>> answers;
    };
    auto state = std::make_shared<State>();
    const QMap<QString, QList<NoticePreviewProposal>> groups = AutoFillReview::noticePreviewGroups(proposals);
    // The map is copied into a list because the jobs find their work by index. The list keeps the
    // map's key order.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        state->groups.append({it.key(), it.value()});
    state->answers.resize(state->groups.size());
    Job job = [&api, &service, state](qsizetype i) -> QCoro::Task<void> {
        // The reference stays valid across the await: `state` is shared and `groups` does not
        // change once the jobs have started.
        const QString &clientId = state->groups[i].first;
        try {
            state->answers[i] =
                co_await api.previewNoticePeriods(service.brokerClientId(clientId), state->groups[i].second);
        } catch (...) {
            LoggerService::error(u"Notice preview failed for client "_s + clientId, std::current_exception());
        }
    };
    co_await fanOut(state->groups.size(), std::move(job));
    QMap<QString, NoticePreviewResult> out;
    for (qsizetype i = 0; i < state->groups.size(); ++i)
        if (state->answers[i])
            out.insert(state->groups[i].first, *state->answers[i]);
    co_return out;
}

} // namespace

int requestCap()
{
    return g_requestCap;
}

void setRequestCap(int cap)
{
    // Zero or a negative cap becomes 1, so that at least one request may always run.
    g_requestCap = std::max(1, cap);
}

// Moves the input into the Impl coroutine, whose frame then owns it. `api` and `service` stay
// references, so both must outlive the returned task; the same holds for the functions below that
// take them.
QCoro::Task<void> saveRotaForAllClients(RotaApiRota &api, RotaApiService &service, RotaSaveInput input, QDate from,
                                        QDate to)
{
    return saveRotaForAllClientsImpl(api, service, std::move(input), from, to);
}

QCoro::Task<void> saveRotaDaysForAllClients(RotaApiRota &api, RotaApiService &service, RotaSaveInput input,
                                            QList<QDate> days)
{
    return saveRotaDaysForAllClientsImpl(api, service, std::move(input), std::move(days));
}

QCoro::Task<PublishOutcome> saveAndPublishRotaForAllClients(RotaApiRota &api, RotaApiService &service,
                                                            RotaSaveInput input, QDate from, QDate to, Confirm confirm)
{
    return saveAndPublishRotaForAllClientsImpl(api, service, std::move(input), from, to, std::move(confirm));
}

// `confirm` is moved into the coroutine's frame, but whatever it captured by reference must live
// until the returned task has ended.
QCoro::Task<PublishOutcome> saveAndPublishRotaDaysForAllClients(RotaApiRota &api, RotaApiService &service,
                                                                RotaSaveInput input, QList<QDate> days, Confirm confirm)
{
    return saveAndPublishRotaDaysForAllClientsImpl(api, service, std::move(input), std::move(days), std::move(confirm));
}

QCoro::Task<PrePublishCheckReport> runPrePublishChecks(RotaApiRota &api, QList<ServiceUserModel> clients, QDate first,
                                                       QDate last)
{
    return runPrePublishChecksImpl(api, std::move(clients), first, last);
}

QCoro::Task<QMap<QString, NoticePreviewResult>> fetchNoticePreview(RotaApiRota &api, RotaApiService &service,
                                                                   QMap<QString, EmployeeModel> proposals)
{
    return fetchNoticePreviewImpl(api, service, std::move(proposals));
}

} // namespace RotaPublish
