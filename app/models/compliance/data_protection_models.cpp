#include "app/models/compliance/data_protection_models.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

namespace {

// A date text read leniently: none when absent, null or unreadable; another type fails.
std::optional<QString> disposalDateText(const wire::JsonReader &r, const char *key)
{
    return r.optString(key);
}

} // namespace

CareRecordDisposal CareRecordDisposal::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CareRecordDisposal");
    r.requireString("id"); // read to check it, not kept
    CareRecordDisposal d;
    d.recordType = r.requireString("record_type");
    d.recordId = r.requireString("record_id");
    r.optString("client_id");
    if (const auto dated = disposalDateText(r, "record_dated"))
        d.recordDated = wire::parseIsoDate(*dated);
    const auto at = disposalDateText(r, "disposed_at");
    const auto parsed = at ? wire::parseIsoDateTime(*at) : std::nullopt;
    d.disposedAt = parsed ? parsed->toLocalTime() : QDateTime::currentDateTime();
    d.disposalReason = r.requireString("disposal_reason");
    d.note = r.optString("note");
    return d;
}

CareRecordDisposalReport CareRecordDisposalReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CareRecordDisposalReport");
    CareRecordDisposalReport report;
    if (const auto *rows = r.find("rows"); rows && rows->is_array())
        for (const auto &row : *rows) {
            if (!row.is_object())
                throw RecordTypeError(QStringLiteral("rows"),
                                      QStringLiteral("CareRecordDisposalReport.rows: expected objects"));
            report.rows << CareRecordDisposal::fromJson(row);
        }
    report.total = r.whole("total", 0);
    if (const auto *counts = r.optObject("by_record_type"))
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            if (!it->is_number())
                throw RecordTypeError(QStringLiteral("by_record_type"),
                                      QStringLiteral("CareRecordDisposalReport.by_record_type: expected numbers"));
            report.byRecordType.append({QString::fromStdString(it.key()),
                                        it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>())});
        }
    return report;
}
