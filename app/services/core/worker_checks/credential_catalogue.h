// The credential types the server serves for the organisation, held once for the whole process, and the kinds
// the compliance record dialog offers; the labels and colours of kinds and expiry levels.
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/services/core/compliance_status.h"
#include "app/base/service_holder.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

/// Holds nothing until a non-empty catalogue is adopted; an empty list never replaces it. It belongs to one
/// organisation, so the organisation signing out clears it.
/// UI thread only.
class CredentialCatalogue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CredentialCatalogue)

public:
    CredentialCatalogue();

    static ServiceHolder<CredentialCatalogue> &holder();
    static CredentialCatalogue &instance();

    /// The served options in the server's order, or none before a catalogue was adopted.
    static const std::optional<QList<CredentialTypeOption>> &served();
    /// An empty list changes nothing; any other list replaces the served one and tells the listeners.
    static void adopt(const QList<CredentialTypeOption> &options);
    /// The first served option whose key equals `key` exactly; none when nothing is served or none matches.
    static std::optional<CredentialTypeOption> optionForKey(const QString &key);
    /// The kinds the record dialog offers: the served keys, else the profile pack's credential types, else
    /// the five built-in kinds; the current kind appended when not listed. No sector filter, no de-duplication.
    static QList<ComplianceRecordType> offeredTypes(const std::optional<ComplianceRecordType> &current);

Q_SIGNALS:
    void servedChanged();

private:
    std::optional<QList<CredentialTypeOption>> m_served;
};

namespace ComplianceDisplay {
/// labelForKey of the kind's wire text.
QString typeLabel(const ComplianceRecordType &type);
/// The served label, else the built-in label, else the key in words ("paediatricFirstAid" gives
/// "Paediatric First Aid", "driverCPC" gives "Driver CPC").
QString labelForKey(const QString &key);
/// The key in words; a key with nothing left once blanked is returned unchanged.
QString prettify(const QString &key);
/// "Valid", "Expiring Soon", "Expired", "No Expiry", "Expiry Missing".
QString statusLabel(ComplianceStatusLevel level);
/// The level's opaque colour as 0xAARRGGBB (QColor::fromRgba takes it).
quint32 statusColor(ComplianceStatusLevel level);
} // namespace ComplianceDisplay
