/*
 * Builds the disposal log, the impact-assessment facts and the policy document values from the
 * server's JSON. Each fromJson wraps its object in a wire::JsonReader and pulls the keys one by
 * one, so the first required key that is missing or mistyped throws and no partly filled value is
 * returned. Lists are built by handing every element to the row type's own fromJson, which means
 * one bad row fails the whole answer. Only the two disposal dates are lenient about text that does
 * not parse.
 */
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
    // The value is dropped; the call is kept because a client_id of another type still has to fail
    // the record.
    r.optString("client_id");
    if (const auto dated = disposalDateText(r, "record_dated"))
        d.recordDated = wire::parseIsoDate(*dated);
    const auto at = disposalDateText(r, "disposed_at");
    const auto parsed = at ? wire::parseIsoDateTime(*at) : std::nullopt;
    // An absent text and a failed parse both arrive here as an empty optional, and an invalid
    // date-time is turned away too, so disposedAt is either a real local time or none.
    if (parsed && parsed->isValid())
        d.disposedAt = parsed->toLocalTime();
    d.disposalReason = r.requireString("disposal_reason");
    d.note = r.optString("note");
    return d;
}

CareRecordDisposalReport CareRecordDisposalReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CareRecordDisposalReport");
    CareRecordDisposalReport report;
    // A missing or non-array rows key leaves the list empty without an error, whereas a non-object
    // inside the array throws.
    if (const auto *rows = r.find("rows"); rows && rows->is_array())
        for (const auto &row : *rows) {
            if (!row.is_object())
                throw RecordTypeError(QStringLiteral("rows"),
                                      QStringLiteral("CareRecordDisposalReport.rows: expected objects"));
            report.rows << CareRecordDisposal::fromJson(row);
        }
    // Must follow the rows loop, since the fallback is the number of rows just read. With 50 rows
    // and a total of 120 the report keeps 120; with 3 rows and no total it keeps 3.
    report.total = r.optCount("total").value_or(report.rows.size());
    if (const auto *counts = r.optObject("by_record_type"))
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            if (!it->is_number())
                throw RecordTypeError(QStringLiteral("by_record_type"),
                                      QStringLiteral("CareRecordDisposalReport.by_record_type: expected numbers"));
            // Integers are taken directly because a double cannot hold each one above 2^53:
            // 9007199254740993 would come back as 9007199254740992. Other numbers lose their
            // fraction, so 4.9 counts as 4.
            report.byRecordType.append({QString::fromStdString(it.key()),
                                        it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>())});
        }
    return report;
}

DpiaFact DpiaFact::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "DpiaFact");
    // The values fill the members by position, and label and value are both strings, so swapping
    // them would still compile.
    return {r.requireString("label"), r.requireString("value"), r.optString("note")};
}

QList<DpiaFact> DpiaFact::listFrom(const nlohmann::ordered_json &json)
{
    // The error carries an empty key because this function is given only the list, not the name it
    // was stored under.
    if (!json.is_array())
        throw RecordTypeError(QString(), QStringLiteral("DpiaFact list must be an array"));
    QList<DpiaFact> out;
    for (const nlohmann::ordered_json &element : json) {
        if (!element.is_object())
            throw RecordTypeError(QString(), QStringLiteral("DpiaFact list: every element must be an object"));
        out.append(fromJson(element));
    }
    return out;
}

DpiaFacts DpiaFacts::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "DpiaFacts");
    DpiaFacts f;
    f.organisationId = r.requireString("organisation_id");
    f.organisationName = r.requireString("organisation_name");
    // Kept as the reader returns it, without the conversion to local time that PolicyDocument
    // applies to its instants.
    f.asOf = r.requireDateTime("as_of");
    f.whoIsResponsible = r.requireString("who_is_responsible");
    f.lawfulBasisArticle6 = r.requireString("lawful_basis_article_6");
    f.lawfulBasisArticle9 = r.requireString("lawful_basis_article_9");
    f.dpaCondition = r.requireString("dpa_condition");
    // Called for its check alone, which makes the key required; the next call fetches the strings.
    r.requireArray("special_category_data_held");
    f.specialCategoryDataHeld = r.stringList("special_category_data_held");
    f.figures = DpiaFact::listFrom(r.requireArray("figures"));
    f.safeguards = DpiaFact::listFrom(r.requireArray("safeguards"));
    f.knownGaps = DpiaFact::listFrom(r.requireArray("known_gaps"));
    f.policyDocumentInPlace = r.requireBool("policy_document_in_place");
    f.policyDocumentWarning = r.optString("policy_document_warning");
    return f;
}

PolicyDocument PolicyDocument::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "PolicyDocument");
    r.requireString("id"); // read to check it, not kept
    PolicyDocument p;
    p.version = r.requireWhole("version");
    p.templateVersion = r.requireWhole("template_version");
    p.content = r.requireString("content");
    p.contentSha256 = r.string("content_sha256");
    // Local time can fall on another day: 23:30 UTC on 30 June is 00:30 on 1 July at UTC+1. The
    // review date below is a plain date and must not be shifted like this.
    p.adoptedAt = r.requireDateTime("adopted_at").toLocalTime();
    p.adoptedByName = r.requireString("adopted_by_name");
    p.adoptedByRole = r.optString("adopted_by_role");
    p.reviewDueOn = r.requireDate("review_due_on");
    // Left empty when the key has no value, because an empty supersededAt is what marks the
    // version in force.
    if (const auto superseded = r.optDateTime("superseded_at"))
        p.supersededAt = superseded->toLocalTime();
    p.reviewOverdue = r.boolean("review_overdue", false);
    return p;
}

PolicyDraft PolicyDraft::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "PolicyDraft");
    // Braced values are evaluated left to right, so with several keys missing the error names the
    // first in this order, which must also stay the order of the members.
    return {r.requireString("organisation_id"), r.requireWhole("template_version"), r.requireString("content"),
            r.requireDateTime("generated_on")};
}
