// Seeding for the server benches: staff and clients made known to the rota server through its resolve
// routes, as the application does, with the server ids they were given in order.
//
//     const std::vector<std::string> staff = benchkit::resolveStaff(*this, 700);   // "emp-0" .. "emp-699"
//     const std::vector<std::string> sites = benchkit::resolveClients(*this, 40);  // "client-0" .. "client-39"
#pragma once

#include "bench/bench_organisation.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace benchkit {

/// Staff "emp-<i>" named "Worker <i>" for i from 0 to count - 1, resolved 100 a request; their staff ids.
inline std::vector<std::string> resolveStaff(BenchOrganisation &bench, int count)
{
    using Json = BenchOrganisation::Json;
    std::vector<std::string> staff;
    for (int start = 0; start < count; start += 100) {
        Json employees = Json::array();
        for (int i = start; i < start + 100 && i < count; ++i)
            employees.push_back(Json{{"firestore_employee_id", "emp-" + std::to_string(i)},
                                     {"full_name", "Worker " + std::to_string(i)},
                                     {"username", nullptr},
                                     {"employment_type", nullptr},
                                     {"date_of_birth", nullptr}});
        const Json answer = bench.call("POST", QStringLiteral("/admin/staff/resolve"),
                                       Json{{"authoritative_profile", false}, {"employees", employees}});
        for (const Json &r : answer["resolved"])
            staff.push_back(r["staff_id"]);
    }
    return staff;
}

/// What a bench adds to client `c`'s resolve item (a position and a geofence, say).
using ClientExtras = std::function<void(BenchOrganisation::Json &item, int c)>;

/// Clients "client-<c>" named "Client <c>" for c from 0 to count - 1, in one request; their site ids.
inline std::vector<std::string> resolveClients(BenchOrganisation &bench, int count, const ClientExtras &extras = {})
{
    using Json = BenchOrganisation::Json;
    Json list = Json::array();
    for (int c = 0; c < count; ++c) {
        Json item{{"firestore_client_id", "client-" + std::to_string(c)}, {"name", "Client " + std::to_string(c)}};
        if (extras)
            extras(item, c);
        list.push_back(item);
    }
    const Json resolved = bench.call("POST", QStringLiteral("/admin/clients/resolve"), Json{{"clients", list}});
    std::vector<std::string> sites;
    for (const Json &r : resolved["resolved"])
        sites.push_back(r["site_id"]);
    return sites;
}

} // namespace benchkit
