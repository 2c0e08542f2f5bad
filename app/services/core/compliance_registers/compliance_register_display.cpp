/*
 * Works out the level, labels, offered kinds and print texts for compliance records and trainings.
 * The catalogue says whether a kind expires and which kinds to offer, while the expiry rule itself
 * stays in ComplianceStatus. The print subtitle counts through levelOf, so a record's level and
 * the printed count follow one rule.
 */
#include "app/services/core/compliance_registers/compliance_register_display.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/worker_checks/credential_catalogue.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace complianceregister {

ComplianceStatusLevel levelOf(const ComplianceRecordModel &record, const QDate &ukToday)
{
    // A key the catalogue does not know counts as expiring, so such a record without a date comes
    // out as missing its expiry rather than as needing none.
    const std::optional<CredentialTypeOption> option = CredentialCatalogue::optionForKey(record.type().wire());
    return ComplianceStatus::computeStatus(ukToday, record, option ? option->expires : true);
}

QString kindLabelOf(const ComplianceRecordModel &record)
{
    if (record.typeLabel() && !record.typeLabel()->isEmpty())
        return *record.typeLabel();
    return ComplianceDisplay::typeLabel(record.type());
}

QList<ComplianceRecordType> offeredKinds(const std::optional<ComplianceRecordType> &current)
{
    QList<ComplianceRecordType> out;
    QSet<QString> seen;
    for (const ComplianceRecordType &kind : CredentialCatalogue::offeredTypes(current)) {
        // Kinds are compared by their wire text exactly as it stands; trimming only decides
        // whether a key is blank.
        if (kind.wire().trimmed().isEmpty() || seen.contains(kind.wire()))
            continue;
        seen.insert(kind.wire());
        out << kind;
    }
    return out;
}

bool kindNeverExpires(const ComplianceRecordType &kind)
{
    // An unknown key gives false, in step with levelOf, which then expects a date.
    const std::optional<CredentialTypeOption> option = CredentialCatalogue::optionForKey(kind.wire());
    return option && !option->expires;
}

QString printSubtitle(const QList<ComplianceRecordModel> &records, const QDate &ukToday)
{
    QStringList parts{reportfmt::plural(records.size(), u"record"_s, u"records"_s)};
    qsizetype attention = 0;
    for (const ComplianceRecordModel &r : records) {
        const ComplianceStatusLevel level = levelOf(r, ukToday);
        // The comparisons and || bind tighter than ?:, so the whole test picks 1 or 0 before it is
        // added.
        attention += level == ComplianceStatusLevel::expired || level == ComplianceStatusLevel::expiringSoon ? 1 : 0;
    }
    if (attention > 0)
        parts << QString::number(attention) + u" expired or expiring"_s;
    return parts.join(u" · "_s);
}

QString trainingDates(const QDate &start, const std::optional<QDate> &end, bool longDay)
{
    if (!end || *end == start)
        return start.toString(longDay ? u"dd MMMM yyyy"_s : u"dd MMM yyyy"_s);
    return start.toString(u"dd MMM"_s) + u" - "_s + end->toString(u"dd MMM yyyy"_s);
}

QString trainingSubtitle(qsizetype sessions)
{
    return reportfmt::plural(sessions, u"session"_s, u"sessions"_s);
}

} // namespace complianceregister
