// The rota server's routes: one row per operation {verb, path pattern, access, handler}, with what the
// route needs besides (a feature switched on, the record its id names). The dispatcher alone answers what
// no handler should decide: 404 when no pattern matches the path, 405 when a pattern matches but not with
// that verb, 401 without a live session, 403 for a non-admin on an admin route; then the 404 of an id the
// caller's organisation does not hold, the refusal of sensitive HR records to an account without that
// access, and the refusal of a route whose feature is off. Only then does the handler run, with the caller
// and the named segments of its pattern.
//
//     routes.add("PATCH", "/admin/staff/{staffId}", Access::Session,
//                [this](const RotaCall &call) { return patchStaff(call, call.param("staffId")); });
//
// A handler that takes only the call is named by its object and member (or by an object and a free
// function of it), with no lambda in between:
//
//     routes.add("GET", "/admin/workplace-adjustments", Access::Session, this, &AdjustmentRoutes::list);
//     routes.add("GET", "/admin/compliance/dashboard", Access::Session, &server, &complianceDashboard);
//
// A route that serves only while a switch of the organisation is on names the switch, and one whose id
// must name a record before any such refusal names its lookup:
//
//     routes.add("POST", "/admin/timesheets/{timesheetId}/approve", Access::Session, this,
//                &TimesheetRoutes::approveTimesheet, nullptr, {.feature = timesheets, .found = timesheetFound});
//
// Patterns are literal segments and "{name}" segments (one whole segment each). When several patterns
// match, the one with the most literal segments first from the left wins ("/admin/staff/resolve" before
// "/admin/staff/{staffId}"). Routes are added before the server serves; dispatching only reads the table,
// so it may run on several threads at once.
#pragma once

#include "server/core/http_frame.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace backend::rota {

struct RecordKind;
struct RotaCall;
struct StaffCaller;

/// Who may call a route.
enum class Access {
    Public,  ///< no session (the two sign-in steps only)
    Session, ///< any office-staff member of the organisation with a live session
    Admin,   ///< an admin of the organisation with a live session
    /// an admin whose account may see sensitive HR records; another admin gets 403 with a detail that starts
    /// "SENSITIVE_HR_NOT_PERMITTED"
    SensitiveHr,
};

using RotaHandler = std::function<HttpResponse(const RotaCall &call)>;

/// A switch of the organisation that a route needs on, and what the route answers while it is off.
struct RouteFeature
{
    const char *key = nullptr;     ///< the switch, e.g. "timesheets_enabled"
    int status = 403;              ///< the answer while it is off...
    const char *refusal = nullptr; ///< ...with {"detail": refusal}
    /// Reads the switch of the caller's organisation `orgUid`.
    std::function<bool(const QString &orgUid)> isOn = nullptr;
};

/// Throws the route's 404 RotaRefusal when an id of the path names no record of the caller's organisation.
using RouteLookup = std::function<void(const RotaCall &call)>;

/// What a route needs besides its access, checked after it in this order: `found`, then sensitive-HR
/// access (Access::SensitiveHr), then `feature`.
struct RouteNeeds
{
    std::optional<RouteFeature> feature = std::nullopt;
    RouteLookup found = nullptr;
};

struct RotaRoute
{
    QByteArray verb;
    QString pattern; ///< below "/v1/ostrail", e.g. "/admin/staff/{staffId}/photo"
    Access access = Access::Session;
    RotaHandler handler;
    QStringList segments; ///< the pattern split at "/"
    /// The record kind a record-store route serves (none for routes of their own); its "{...}" id names
    /// a record of that kind.
    const RecordKind *kind = nullptr;
    std::optional<RouteFeature> feature; ///< a switch the route needs on (none for most)
    RouteLookup found;                   ///< the lookup of the record its id names, before any refusal above
};

class RouteTable
{
public:
    /// The caller of a request from its session token, or none.
    using SessionCheck = std::function<std::optional<StaffCaller>(const HttpRequest &request)>;
    /// Whether the caller's account may see sensitive HR records.
    using SensitiveHrCheck = std::function<bool(const StaffCaller &caller)>;

    /// Adds one route. A pattern must start with "/"; adding the same verb and pattern twice, or a
    /// feature without its reader, is a programming error (std::logic_error).
    void add(const char *verb, const QString &pattern, Access access, RotaHandler handler,
             const RecordKind *kind = nullptr, RouteNeeds needs = {});
    /// Adds one route whose handler is `(object->*handler)(call)`, or `handler(*object, call)` for a
    /// free function; `object` outlives the table.
    template<typename Object, typename Handler>
    requires std::is_member_function_pointer_v<Handler> || std::is_invocable_r_v<HttpResponse, Handler, Object &,
                                                                                 const RotaCall &>
    void add(const char *verb, const QString &pattern, Access access, Object *object, Handler handler,
             const RecordKind *kind = nullptr, RouteNeeds needs = {})
    {
        if constexpr (std::is_member_function_pointer_v<Handler>)
            add(verb, pattern, access,
                RotaHandler([object, handler](const RotaCall &call) { return (object->*handler)(call); }), kind,
                std::move(needs));
        else
            add(verb, pattern, access,
                RotaHandler([object, handler](const RotaCall &call) { return handler(*object, call); }), kind,
                std::move(needs));
    }

    const std::vector<RotaRoute> &routes() const { return m_routes; }

    /// Answers `request`, whose path below the base path is `path`. Refusals thrown by a handler
    /// (RotaRefusal) and bodies the readers refused (RecordError: 400) become their answers. Without
    /// `sensitiveHr` no account may call an Access::SensitiveHr route.
    HttpResponse dispatch(const HttpRequest &request, const QStringList &path, const SessionCheck &session,
                          const SensitiveHrCheck &sensitiveHr = {}) const;

private:
    std::vector<RotaRoute> m_routes;
};

} // namespace backend::rota
