/*
 * Answers the ASC-WDS requests of an organisation's office staff: a check of how complete the
 * workers' answers are, and exports that are stored and later served as CSV. The check and the
 * export share two helpers, one choosing the members who have not left by today, the other naming
 * the answers a member lacks, so both find the same gaps in the same data. Creating an export
 * copies the answers into the stored record, and a download builds its file from that record
 * without reading the staff again. A client therefore creates an export first, then asks for its
 * staff or workplace file by the export's id.
 */
#include "server/rota/worker_checks/asc_wds_routes.h"

#include "app/models/worker_checks/asc_wds_record.h"
#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/worker_checks/worker_check_support.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

const char *const kAscWdsSpecLabel = "local export";
// Goes first in the warnings of an export, ahead of the lines about single workers, so the stored
// list is not empty even when no answer is missing.
const char *const kAscWdsLayoutWarning =
    "These files use this server's own columns. They are not the ASC-WDS bulk-upload layout: map the columns to "
    "the Skills for Care format before uploading.";
// The first sentence holds because createExport writes a row for each current member, incomplete
// ones included. Skipping a member there would make it untrue.
const char *const kAscWdsDeleteWarning =
    "Every current worker is in the files. A worker left out of a bulk upload would be deleted from ASC-WDS.";
const char *const kAscWdsNotice =
    "The organisation uploads the files to ASC-WDS itself; nothing is sent to Skills for Care from here.";
// Stored with each export as well as sent by the completeness check, so an existing export keeps
// the wording it was made with if this text is changed.
const char *const kAscWdsNotAccredited =
    "This export is not accredited by the Care Quality Commission or by Skills for Care.";

// The staff who are current on `day`: no end date, or one on or after the day.
std::vector<RotaJson> ascWdsCurrentStaff(RotaServer &server, const QString &orgUid, const QDate &day)
{
    std::vector<RotaJson> out;
    for (const RotaJson &member : PeopleStore(server.store().database()).listStaff(orgUid)) {
        // The end date is the last day that counts: with 2025-03-31 a member is in on 31 March and
        // out on 1 April.
        const std::optional<QDate> end = workerCheckDate(member, "end_date");
        if (!end || *end >= day)
            out.push_back(member);
    }
    return out;
}

// The fifteen keys a staff row lacks, in their canonical order.
QStringList ascWdsMissing(const RotaJson &member)
{
    QStringList missing;
    for (const QString &key : AscWdsRecord::keys()) {
        // An absent key, a null and an empty string count as missing. A 0 or a false counts as an
        // answer, and so does a string of spaces, which is not trimmed here.
        const auto it = member.find(key.toStdString());
        if (it == member.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
            missing << key;
    }
    return missing;
}

// Gives the text of one cell. A null becomes an empty cell and a string goes in without its JSON
// quotes; other values are written as JSON, so 12 gives 12 and true gives true.
std::string ascWdsCell(const RotaJson &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// One CSV field: quoted when it holds a comma, quote or line break; a text a spreadsheet would run as a
// formula is kept as text with a leading apostrophe.
QByteArray ascWdsCsvField(const std::string &text)
{
    QByteArray field = QByteArray::fromStdString(text);
    // The apostrophe is added before the quoting below so that it lands inside the quotes: =A1,B1
    // becomes "'=A1,B1". Negative numbers get one too, so -5 becomes '-5. The empty check comes
    // first because front() needs at least one byte.
    if (!field.isEmpty() && QByteArray("=+-@\t\r").contains(field.front()))
        field.prepend('\'');
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
        // Inner quotes are doubled before the outer pair is added; the other way round, the outer
        // pair would be doubled as well. The text 5" pipe becomes "5"" pipe".
        field.replace("\"", "\"\"");
        field = '"' + field + '"';
    }
    return field;
}

// Writes the header and then the rows, each line ending in CR LF, the last one too. Each row must
// be an array with its cells in the header's order, as lengths are not compared here. Without rows
// the result is the header line alone.
QByteArray ascWdsCsv(const RotaJson &header, const RotaJson &rows)
{
    QByteArray out;
    const auto line = [&out](const RotaJson &cells) {
        QByteArrayList fields;
        for (const RotaJson &cell : cells)
            fields << ascWdsCsvField(ascWdsCell(cell));
        out += fields.join(',') + "\r\n";
    };
    line(header);
    for (const RotaJson &row : rows)
        line(row);
    return out;
}

// Cuts a stored export down to what the list and the create answer show. A field the record lacks
// is given as null, so the keys stay the same from one export to the next. The copied staff rows
// are left out, which keeps the workers' answers out of the listing.
RotaJson ascWdsExportOut(const RotaJson &record)
{
    RotaJson out = RotaJson::object();
    for (const char *key : {"id", "generated_at", "period_label", "row_count", "validation_warnings", "spec_version",
                            "spec_label", "not_cqc_accredited_notice"})
        out[key] = record.contains(key) ? record[key] : RotaJson();
    return out;
}

} // namespace

// The workplace id, status and period label come from the request body; createExport supplies the
// other values. The staff rows have a limit of their own, 64 * 1024 * 1024 = 67,108,864 bytes,
// because one record holds a row for each current worker.
const RecordKind &ascWdsExportKind()
{
    static const RecordKind kind{
        .table = "asc_wds_exports",
        .notFound = "Export not found.",
        .fields = {{.key = "local_est_id",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 50},
                   {.key = "status",
                    .type = FieldType::Text,
                    .required = true,
                    .nullable = false,
                    .write = FieldWrite::CreateOnly,
                    .maxLength = 20},
                   {.key = "period_label", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 200},
                   {.key = "generated_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "row_count", .type = FieldType::Integer, .write = FieldWrite::Server},
                   {.key = "validation_warnings", .type = FieldType::List, .write = FieldWrite::Server},
                   {.key = "spec_version", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "spec_label", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "not_cqc_accredited_notice", .type = FieldType::Text, .write = FieldWrite::Server},
                   // the records as they stood when the export was made, so its files never change
                   {.key = "staff_rows",
                    .type = FieldType::List,
                    .write = FieldWrite::Server,
                    .maxDocumentBytes = 64 * 1024 * 1024},
                   {.key = "created_by_office_staff_id", .type = FieldType::Text, .write = FieldWrite::Server}},
        .order = {{"generated_at", true}},
    };
    return kind;
}

void AscWdsRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(ascWdsExportKind());
    // The kind is passed only for the download, the one route here with a record id in its path.
    const auto route = [&](const char *verb, const char *path, HttpResponse (AscWdsRoutes::*handler)(const RotaCall &),
                           const RecordKind *kind = nullptr) {
        // Any office-staff member prepares and downloads the export (the screen is not reserved for admins).
        routes.add(verb, QString::fromLatin1(path), Access::Session, this, handler, kind);
    };
    route("GET", "/admin/asc-wds/completeness", &AscWdsRoutes::completeness);
    route("GET", "/admin/asc-wds/reference", &AscWdsRoutes::reference);
    route("GET", "/admin/asc-wds/exports", &AscWdsRoutes::listExports);
    route("POST", "/admin/asc-wds/export", &AscWdsRoutes::createExport);
    route("GET", "/admin/asc-wds/exports/{exportId}/download", &AscWdsRoutes::download, &ascWdsExportKind());
}

// Lists only the workers with something missing and merely counts the rest, so worker_count is
// complete_count plus the length of workers: 10 staff with 7 complete give 3 entries.
HttpResponse AscWdsRoutes::completeness(const RotaCall &call)
{
    const QDate today = workerCheckTodayUk();
    const std::vector<RotaJson> staff = ascWdsCurrentStaff(m_server, call.caller.orgUid, today);
    RotaJson workers = RotaJson::array();
    qint64 complete = 0;
    for (const RotaJson &member : staff) {
        const QStringList missing = ascWdsMissing(member);
        if (missing.isEmpty()) {
            ++complete;
            continue;
        }
        RotaJson fields = RotaJson::array();
        for (const QString &key : missing)
            fields.push_back(key.toStdString());
        workers.push_back(RotaJson{{"staff_id", member.value("id", std::string())},
                                   {"full_name", member.value("full_name", std::string())},
                                   {"missing_fields", std::move(fields)},
                                   {"warnings", RotaJson::array()}});
    }
    RotaJson out = RotaJson::object();
    out["as_at"] = today.toString(Qt::ISODate).toStdString();
    out["worker_count"] = qint64(staff.size());
    out["complete_count"] = complete;
    out["workers"] = std::move(workers);
    out["spec_version"] = "";
    out["spec_label"] = kAscWdsSpecLabel;
    out["delete_warning"] = kAscWdsDeleteWarning;
    out["asc_wds_notice"] = kAscWdsNotice;
    out["not_cqc_accredited_notice"] = kAscWdsNotAccredited;
    out["regulator_scope_notice"] = nullptr;
    return HttpResponse::json(200, out);
}

// A fixed answer that reads neither the request nor the store. The tables key is an empty object,
// so a client can look into it without a null check.
HttpResponse AscWdsRoutes::reference(const RotaCall &)
{
    return HttpResponse::json(200, RotaJson{{"spec_version", ""},
                                            {"spec_label", "No Skills for Care code lists are held on this server."},
                                            {"tables", RotaJson::object()}});
}

HttpResponse AscWdsRoutes::listExports(const RotaCall &call)
{
    // Starts as an array because a default RotaJson is null: an organisation without exports gets
    // [] and not null.
    RotaJson out = RotaJson::array();
    for (const RotaJson &record : RecordStore(m_server.store().database(), ascWdsExportKind()).list(call.caller.orgUid))
        out.push_back(ascWdsExportOut(record));
    return HttpResponse::json(200, out);
}

// Missing answers do not stop an export. They are stored as blanks and named in the warnings; only
// a blank workplace id or status is refused here.
HttpResponse AscWdsRoutes::createExport(const RotaCall &call)
{
    RotaJson body = jsonObjectBody(call.request);
    // An absent text is read as an empty one, so absent, empty and spaces-only values are refused
    // alike, before the staff are read.
    if (workerCheckText(body, "local_est_id").value_or(QString()).trimmed().isEmpty())
        careRefuseField("local_est_id", QStringLiteral("Enter the ASC-WDS workplace ID."));
    if (workerCheckText(body, "status").value_or(QString()).trimmed().isEmpty())
        careRefuseField("status", QStringLiteral("\"status\" must not be blank."));
    const QDate today = workerCheckTodayUk();
    const std::vector<RotaJson> staff = ascWdsCurrentStaff(m_server, call.caller.orgUid, today);
    RotaJson rows = RotaJson::array();
    RotaJson warnings = RotaJson::array({kAscWdsLayoutWarning});
    for (const RotaJson &member : staff) {
        RotaJson row = RotaJson::object();
        row["staff_id"] = member.value("id", std::string());
        row["full_name"] = member.value("full_name", std::string());
        // Each key gets a place in the row even when the member lacks it; the null stored then
        // becomes an empty cell in the file.
        for (const QString &key : AscWdsRecord::keys()) {
            const std::string k = key.toStdString();
            row[k] = member.contains(k) ? member[k] : RotaJson();
        }
        const QStringList missing = ascWdsMissing(member);
        // Both texts go into a single arg call, which fills the markers in one pass. With two
        // chained calls, a name containing %2 would be taken for a marker.
        if (!missing.isEmpty())
            warnings.push_back(QStringLiteral("%1: %2 missing (exported blank).")
                                   .arg(QString::fromStdString(member.value("full_name", std::string())),
                                        ascWdsFieldLabels(missing).join(QStringLiteral(", ")))
                                   .toStdString());
        rows.push_back(std::move(row));
    }
    // The count and the rows come from the same staff list, so row_count matches the number of
    // stored rows.
    const RotaJson values{{"generated_at", rotaNowText().toStdString()},
                          {"row_count", qint64(staff.size())},
                          {"validation_warnings", std::move(warnings)},
                          {"spec_version", ""},
                          {"spec_label", kAscWdsSpecLabel},
                          {"not_cqc_accredited_notice", kAscWdsNotAccredited},
                          {"staff_rows", std::move(rows)},
                          {"created_by_office_staff_id", call.caller.staffId.toStdString()}};
    const RotaJson record = workerCheckCreate(m_server, ascWdsExportKind(), call.caller, body, values);
    return HttpResponse::json(201, ascWdsExportOut(record));
}

HttpResponse AscWdsRoutes::download(const RotaCall &call)
{
    // The export is looked up under the caller's organisation before the file name is checked.
    const RotaJson record = workerCheckFind(m_server, ascWdsExportKind(), call.caller.orgUid, call.param("exportId"));
    const QString file = call.request.queryValue(QStringLiteral("file"));
    QByteArray csv;
    if (file == QLatin1String("staff")) {
        RotaJson header = RotaJson::array({"staff_id", "full_name"});
        for (const QString &key : AscWdsRecord::keys())
            header.push_back(key.toStdString());
        RotaJson lines = RotaJson::array();
        for (const RotaJson &row : record["staff_rows"]) {
            // Cells are picked by header name, not by their position in the stored row. A name the
            // row lacks gives an empty cell, so each line stays as long as the header.
            RotaJson cells = RotaJson::array();
            for (const RotaJson &name : header)
                cells.push_back(row.contains(name.get<std::string>()) ? row[name.get<std::string>()] : RotaJson());
            lines.push_back(std::move(cells));
        }
        csv = ascWdsCsv(header, lines);
    } else if (file == QLatin1String("workplace")) {
        // The rows are an array holding one array, since ascWdsCsv walks over rows and then over
        // cells. The worker count is the stored one, not a fresh count of the staff.
        csv = ascWdsCsv(
            RotaJson::array({"local_est_id", "status", "period_label", "worker_count", "generated_at"}),
            RotaJson::array({RotaJson::array({record["local_est_id"], record["status"], record["period_label"],
                                              record["row_count"], record["generated_at"]})}));
    } else {
        throw RotaRefusal(400, QStringLiteral("\"file\" must be staff or workplace."));
    }
    return HttpResponse::bytes(200, "text/csv; charset=utf-8", csv);
}

} // namespace backend::rota
