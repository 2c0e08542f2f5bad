/*
 * Holds the registered routes and answers each request through the best match for its path and
 * verb. Checks run in a fixed order: route, session, admin flag, path ids, existence of the
 * record, sensitive HR access, feature switch, then the handler. The first check that fails
 * decides the answer. Registration mistakes throw std::logic_error. Dispatch keeps a pointer into
 * the route list, so no route may be added while a request is running.
 */
#include "server/rota/route_table.h"

#include "app/models/record_error.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace backend::rota {

namespace {

// Needs at least one character between the braces: "{id}" is a parameter, while "{}" and
// "{id}.pdf" are literal text.
bool routeIsParam(const QString &segment)
{
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

// Whether `route` matches `path`; its score ranks literal segments from the left (higher wins).
bool routeMatches(const RotaRoute &route, const QStringList &path, quint64 *score)
{
    if (route.segments.size() != path.size())
        return false;
    quint64 s = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString &segment = route.segments[i];
        const bool literal = !routeIsParam(segment);
        if (literal && segment != path[i])
            return false;
        if (!literal && path[i].isEmpty())
            return false; // a named segment always carries something
        // The first segment sets bit 62, the next bit 61, so an earlier literal outweighs all
        // later ones. For staff/me, the pattern staff/me scores 2^62 + 2^61 and beats staff/{id}
        // with 2^62. The limit keeps the shift from going negative.
        if (i < 63)
            s |= quint64(literal ? 1 : 0) << (62 - i);
    }
    *score = s;
    return true;
}

HttpResponse routeRefusal(int status, const char *detail)
{
    return HttpResponse::json(status, RotaJson{{"detail", detail}});
}

} // namespace

void RouteTable::add(const char *verb, const QString &pattern, Access access, RotaHandler handler,
                     const RecordKind *kind, RouteNeeds needs)
{
    if (!pattern.startsWith(QLatin1Char('/')))
        throw std::logic_error("a route pattern starts with /");
    // dispatch() uses these members without testing them, so an incomplete feature is stopped
    // here.
    if (needs.feature && (!needs.feature->isOn || !needs.feature->key || !needs.feature->refusal))
        throw std::logic_error("a route feature names its switch, its reader and its refusal");
    RotaRoute route{QByteArray(verb),
                    pattern,
                    access,
                    std::move(handler),
                    pattern.mid(1).split(QLatin1Char('/')),
                    kind,
                    std::move(needs.feature),
                    std::move(needs.found)};
    // Parameter names count in this comparison: /staff/{id} and /staff/{key} both register, and
    // the earlier one then wins the tie in dispatch().
    for (const RotaRoute &other : m_routes)
        if (other.verb == route.verb && other.segments == route.segments)
            throw std::logic_error("a route is registered twice");
    m_routes.push_back(std::move(route));
}

HttpResponse RouteTable::dispatch(const HttpRequest &request, const QStringList &path, const SessionCheck &session,
                                  const SensitiveHrCheck &sensitiveHr) const
{
    const RotaRoute *best = nullptr;
    quint64 bestScore = 0;
    bool pathKnown = false;
    for (const RotaRoute &route : m_routes) {
        quint64 score = 0;
        if (!routeMatches(route, path, &score))
            continue;
        pathKnown = true;
        // Other verbs drop out before scoring, so a more literal path registered for GET does not
        // hide a DELETE route with a parameter.
        if (route.verb != request.method)
            continue;
        if (!best || score > bestScore) {
            best = &route;
            bestScore = score;
        }
    }
    if (!best)
        return pathKnown ? routeRefusal(405, "Method not allowed.") : routeRefusal(404, "Not found.");

    StaffCaller caller;
    // On a public route `caller` keeps its defaults, so such a handler cannot tell an organisation
    // from it.
    if (best->access != Access::Public) {
        const auto verified = session(request);
        if (!verified)
            return routeRefusal(401, "Your session has expired. Please sign in again.");
        if ((best->access == Access::Admin || best->access == Access::SensitiveHr) && !verified->isAdmin)
            return routeRefusal(403, "Only an admin can do this.");
        caller = *verified;
    }

    RotaCall call{request, caller, path, {}};
    for (qsizetype i = 0; i < path.size(); ++i)
        if (routeIsParam(best->segments[i])) {
            // A segment longer than any id, or with control characters in it, names nothing here.
            if (bodyTextFault("id", path[i]))
                return routeRefusal(404, best->kind && best->kind->notFound ? best->kind->notFound : "Not found.");
            // Strips the braces: "{id}" has 4 characters, so mid(1, 2) gives "id".
            call.params.append({best->segments[i].mid(1, best->segments[i].size() - 2), path[i]});
        }
    // Refusals and body errors thrown by the checks or the handler become answers here; other
    // exceptions pass on to the caller.
    try {
        // An id the organisation does not hold is not found, whatever the switches and the account say.
        if (best->found)
            best->found(call);
        // The admin flag was already required above; this is the second condition, and an unset
        // check refuses.
        if (best->access == Access::SensitiveHr && !(sensitiveHr && sensitiveHr(caller)))
            throw RotaRefusal(403, QStringLiteral("SENSITIVE_HR_NOT_PERMITTED: your account cannot see sensitive HR "
                                                  "records. An admin can give it that access."));
        if (best->feature && !best->feature->isOn(caller.orgUid))
            throw RotaRefusal(best->feature->status, QString::fromUtf8(best->feature->refusal));
        return best->handler(call);
    } catch (const RotaRefusal &refusal) {
        return HttpResponse::bytes(refusal.status(), "application/json", refusal.body());
    } catch (const RecordError &error) {
        // A body the readers refused: its text names the key and what it must be.
        return HttpResponse::json(400, RotaJson{{"detail", error.what()}});
    }
}

} // namespace backend::rota
