// The awake periods of a published shift below "/v1/ostrail/admin/shifts/{shiftId}/awake-periods": the
// periods (the staff app's and the office's own) with the night's totals, and the office adding,
// changing and removing one. A period belongs to the shift's worker and lies within the shift; the
// countable minutes add up the working periods that have ended, overlaps counted once. A night is settled
// once a pay record paid its shift; the summary then says whether the minutes paid still match.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

/// The summary of a shift's periods (in start order): {"shift_id", "staff_id", "periods",
/// "awake_minutes", "open_periods", "excluded_non_working", "is_complete", "pay"}.
RotaJson awakeSummary(const QString &shiftId, const QString &staffId, const RotaJson &periods);

class AwakePeriodRoutes
{
public:
    explicit AwakePeriodRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse list(const RotaCall &call);
    HttpResponse create(const RotaCall &call);
    HttpResponse amend(const RotaCall &call);
    HttpResponse remove(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
