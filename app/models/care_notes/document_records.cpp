/*
 * Reads the document vault's records and holds the rules applied to them: when a document may be
 * disposed of, how its type and size are shown, and whether its first bytes fit its content type.
 * The fromJson methods read through wire::JsonReader and throw on a bad key, and a schedule builds
 * its rules with RetentionRuleSummary::fromJson. The remaining functions work on values already
 * read or passed in and do not throw on unknown input: an unknown type still gets a label, and an
 * unknown content type simply does not match.
 */
#include "app/models/care_notes/document_records.h"

#include "app/base/app_clock.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/wire_list_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>

DocumentModel DocumentModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "DocumentModel");
    DocumentModel d;
    d.id = r.requireString("id");
    d.organisationId = r.requireString("organisation_id");
    d.ownerType = r.requireString("owner_type");
    d.ownerId = r.requireString("owner_id");
    d.docType = r.requireString("doc_type");
    d.originalFilename = r.optString("original_filename");
    d.mimeType = r.requireString("mime_type");
    d.sizeBytes = r.requireWhole("size_bytes");
    d.sha256 = r.optString("sha256");
    d.uploadedByType = r.requireString("uploaded_by_type");
    d.uploadedById = r.requireString("uploaded_by_id");
    d.uploadedAt = wire::toLocalTime(r.requireDateTime("uploaded_at"));
    d.retentionRule = r.requireString("retention_rule");
    d.retentionLabel = r.string("retention_label");
    // Left as received, unlike the upload and deletion times. The disposal test compares instants,
    // so the time zone it is held in does not affect the result.
    d.retainUntil = r.optDateTime("retain_until");
    d.legalHold = r.boolean("legal_hold", false);
    d.legalHoldReason = r.optString("legal_hold_reason");
    if (const auto at = r.optDateTime("deleted_at"))
        d.deletedAt = wire::toLocalTime(*at);
    return d;
}

bool DocumentModel::isDisposable() const
{
    // The clock is read only here, which lets isDisposableAt answer for any given moment.
    return isDisposableAt(AppClock::now());
}

bool DocumentModel::isDisposableAt(const QDateTime &now) const
{
    // Also guards the dereference below: with no retain-until time the retention has not started,
    // so the document is never due.
    if (legalHold || !retainUntil)
        return false;
    // Measuring from midnight keeps the answer the same all day. At 14:00 on 10 March the limit is
    // 10 March 00:00: a document retained until that midnight is disposable, one retained until
    // 09:00 that day only from 11 March.
    const QDateTime startOfToday(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
    return *retainUntil <= startOfToday;
}

RetentionRuleSummary RetentionRuleSummary::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RetentionRuleSummary");
    RetentionRuleSummary s;
    s.rule = r.requireString("rule");
    s.label = r.requireString("label");
    s.basis = r.requireString("basis");
    s.documentCount = r.requireCount("document_count");
    s.dueWithinHorizon = r.requireWhole("due_within_horizon");
    return s;
}

RetentionSchedule RetentionSchedule::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RetentionSchedule");
    RetentionSchedule s;
    s.asOf = r.requireDateTime("as_of");
    s.horizonDays = r.requireWhole("horizon_days");
    s.totalDocuments = r.requireCount("total_documents");
    s.totalBytes = r.requireCount("total_bytes");
    s.onLegalHold = r.requireWhole("on_legal_hold");
    s.awaitingAnchor = r.requireWhole("awaiting_anchor");
    s.dueNow = r.requireWhole("due_now");
    // One bad rule throws and discards the whole schedule; an empty array gives a schedule without
    // rules.
    for (const auto &rule : r.requireArray("rules"))
        s.rules << RetentionRuleSummary::fromJson(rule);
    return s;
}

QString docTypeLabel(const QString &key)
{
    // A type added here must also go into documentTypeKeys to be offered, and one added only there
    // would show the fallback label. Labels are read as Latin-1, so other characters would need a
    // different conversion.
    static const struct
    {
        const char *key;
        const char *label;
    } types[] = {
        {"rtw_evidence", "Right to work evidence"},
        {"contract", "Contract or written statement"},
        {"payslip", "Payslip"},
        {"dbs_certificate", "DBS certificate"},
        {"qualification", "Qualification"},
        {"training_certificate", "Training certificate"},
        {"employment_history", "Employment history"},
        {"reference", "Reference"},
        {"proof_of_identity", "Proof of identity"},
        {"health_declaration", "Health declaration"},
        {"other", "Other"},
    };
    for (const auto &t : types)
        if (key == QLatin1String(t.key))
            return QString::fromLatin1(t.label);
    // Works on a copy because replace() changes the string in place. A key such as "care_plan"
    // becomes "care plan".
    QString out = key;
    return out.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"kB", "MB", "GB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // The bound on unit keeps the index inside the three names, so larger sizes stay in GB:
    // 2,500,000,000,000 bytes show as "2500 GB". For 12,345,678 bytes the value goes from
    // 12345.678 kB to 12.345678 MB, shown as "12 MB".
    while (value >= 1000.0 && unit < 2) {
        value /= 1000.0;
        ++unit;
    }
    const QString number = value < 10.0 ? QString::number(value, 'f', 1) : QString::number(std::round(value), 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QStringList documentTypeKeys()
{
    return {
        QStringLiteral("rtw_evidence"),       QStringLiteral("contract"),      QStringLiteral("payslip"),
        QStringLiteral("dbs_certificate"),    QStringLiteral("qualification"), QStringLiteral("training_certificate"),
        QStringLiteral("employment_history"), QStringLiteral("reference"),     QStringLiteral("proof_of_identity"),
        QStringLiteral("health_declaration"), QStringLiteral("other")};
}

bool documentBytesMatchType(const QByteArray &bytes, const QString &contentType)
{
    // The size test makes input shorter than the mark a plain mismatch. The mark is taken as a
    // zero-terminated text, so one containing a zero byte would be cut short there.
    const auto at = [&bytes](qsizetype from, const char *text) {
        const QByteArray want(text);
        return bytes.size() >= from + want.size() && bytes.mid(from, want.size()) == want;
    };
    if (contentType == QLatin1String("application/pdf"))
        return at(0, "%PDF-");
    if (contentType == QLatin1String("image/jpeg"))
        return at(0, "\xFF\xD8\xFF");
    if (contentType == QLatin1String("image/png"))
        return at(0, "\x89PNG\r\n\x1A\n");
    // RIFF is a container shared with other formats, so the form type at byte 8 is needed too.
    // Bytes 4 to 7 hold the length and are skipped.
    if (contentType == QLatin1String("image/webp"))
        return at(0, "RIFF") && at(8, "WEBP");
    if (contentType == QLatin1String("image/heic")) {
        // An ISO media file: a box of type "ftyp" whose major brand is one of the HEIF image brands.
        if (!at(4, "ftyp"))
            return false;
        // Only the major brand, bytes 8 to 11, is compared. A file with "isom" there matches none
        // of these and falls through to false.
        for (const char *brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (at(8, brand))
                return true;
    }
    return false;
}
