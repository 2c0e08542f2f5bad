/*
 * Turns the server's ASC-WDS answers into plain value records: code lists, a completeness summary
 * with one entry per worker, and generated exports. Each fromJson wraps its object in a
 * JsonReader, and the outer readers call the inner ones for nested rows, so an error in one row
 * ends the whole read. After that the records are only looked at, chiefly through optionsFor,
 * which leads from a worker field to its code list.
 */
#include "app/models/worker_checks/asc_wds_export_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

AscWdsOption AscWdsOption::fromJson(const nlohmann::ordered_json &json)
{
    // Checked before the reader is made, because options come straight from an array whose
    // elements may be of any type. The key in the error is empty since the element itself is at
    // fault, not one of its members.
    if (!json.is_object())
        throw RecordTypeError(QString(), u"an ASC-WDS option must be an object"_s);
    const wire::JsonReader r(json, "AscWdsOption");
    // The braces fill the members in declaration order, so reordering AscWdsOption means
    // reordering these calls. They also run left to right, so a missing code is reported before a
    // missing label.
    return AscWdsOption{r.requireString("code"), r.requireString("label"), r.optString("group")};
}

AscWdsReference AscWdsReference::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AscWdsReference");
    AscWdsReference ref;
    ref.specVersion = r.string("spec_version");
    ref.specLabel = r.string("spec_label");
    // Without "tables" the map stays empty and isEmpty() is true. An object is needed here because
    // it.key() works only on object iterators.
    if (const wire::Json *tables = r.optObject("tables")) {
        for (auto it = tables->begin(); it != tables->end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            // The error carries "tables" as its key and the table's name in the message, as in
            // "tables.ETHNICITY: expected an array".
            if (!it->is_array())
                throw RecordTypeError(u"tables"_s, u"tables."_s + name + u": expected an array"_s);
            QList<AscWdsOption> options;
            for (const wire::Json &option : *it)
                options.append(AscWdsOption::fromJson(option));
            ref.tables.insert(name, options);
        }
    }
    return ref;
}

QList<AscWdsOption> AscWdsReference::optionsFor(const QString &fieldKey) const
{
    // These are the coded text fields of AscWdsRecord whose choices come from the server; its
    // other text fields get theirs from ascWdsFixedChoices. A new coded field belongs in one of
    // the two.
    static const QMap<QString, QString> tableOf{{u"main_job_role_code"_s, u"MAINJOBROLE"_s},
                                                {u"ethnicity_code"_s, u"ETHNICITY"_s},
                                                {u"recruited_from_code"_s, u"RECSOURCE"_s},
                                                {u"nationality_code"_s, u"NATIONALITY"_s},
                                                {u"country_of_birth_code"_s, u"COUNTRYOFBIRTH"_s}};
    const auto table = tableOf.constFind(fieldKey);
    return table == tableOf.cend() ? QList<AscWdsOption>() : tables.value(*table);
}

AscWdsWorkerCompleteness AscWdsWorkerCompleteness::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AscWdsWorkerCompleteness");
    // Again in declaration order: the last two are both text lists, so swapping them would compile
    // and quietly exchange missing fields with warnings.
    return AscWdsWorkerCompleteness{r.requireString("staff_id"), r.string("full_name"), r.stringList("missing_fields"),
                                    r.stringList("warnings")};
}

AscWdsCompleteness AscWdsCompleteness::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AscWdsCompleteness");
    AscWdsCompleteness c;
    c.asAt = workerchecks::requireDate(r, "as_at");
    // Both counts are taken as sent and are not compared with the workers list or with each
    // worker's isComplete().
    c.workerCount = r.count("worker_count", 0);
    c.completeCount = r.count("complete_count", 0);
    if (const wire::Json *workers = r.optArray("workers"))
        for (const wire::Json &row : *workers)
            c.workers.append(AscWdsWorkerCompleteness::fromJson(row));
    c.specVersion = r.string("spec_version");
    c.specLabel = r.string("spec_label");
    c.deleteWarning = r.string("delete_warning");
    c.ascWdsNotice = r.string("asc_wds_notice");
    c.notCqcAccreditedNotice = r.string("not_cqc_accredited_notice");
    // Kept optional, so a notice that was not sent can be told from an empty one.
    c.regulatorScopeNotice = r.optString("regulator_scope_notice");
    return c;
}

AscWdsExport AscWdsExport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AscWdsExport");
    AscWdsExport e;
    // Only the id is read as required. The time of generation stays text and is not parsed, so its
    // format cannot make the read fail.
    e.id = r.requireString("id");
    e.generatedAt = r.string("generated_at");
    e.periodLabel = r.optString("period_label");
    e.rowCount = r.count("row_count", 0);
    e.validationWarnings = r.stringList("validation_warnings");
    e.specVersion = r.string("spec_version");
    e.specLabel = r.optString("spec_label");
    e.notCqcAccreditedNotice = r.string("not_cqc_accredited_notice");
    return e;
}

QString ascWdsExportFileWire(AscWdsExportFile file)
{
    // Every value other than staff takes the second branch, here and in ascWdsExportFileLabel, so
    // a third file kind would need its own case in both.
    return file == AscWdsExportFile::staff ? u"staff"_s : u"workplace"_s;
}

QString ascWdsExportFileLabel(AscWdsExportFile file)
{
    return file == AscWdsExportFile::staff ? u"Staff file"_s : u"Workplace file"_s;
}
