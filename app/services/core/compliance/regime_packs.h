// The compliance regimes built into the application: what each expects on a worker's file, the documents
// usually filed under it, the reporting duties it carries, the sectors it reaches and whether this
// application can measure it. A constant table; the completeness measure always reads it.
#pragma once

#include "app/services/core/organisation_sector.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

enum class ComplianceRegime { generalEmployment, careSchedule3, sponsorship };

/// One record a regime expects on file. The id ("general.contact", "care.dbs", ...) selects the rule
/// that decides it.
struct RegimeRecordItem
{
    QString id;
    QString label;
    QString basis;
    QString evidence; ///< where the application looks for it
    bool recordableInThisApp = true;
};

struct RegimePack
{
    ComplianceRegime regime = ComplianceRegime::generalEmployment;
    QString label;
    QString statutoryBasis;
    std::optional<QList<OrganisationSector>> sectors; ///< none: every sector
    QList<RegimeRecordItem> recordItems;
    QStringList documentTypes; ///< document type keys
    QStringList reportingObligations;
    bool assessableInThisApp = true;
    QString notAssessableReason; ///< empty when assessable

    bool appliesTo(OrganisationSector sector) const;
};

namespace RegimePacks {
/// The whole table, in its order.
const QList<RegimePack> &all();
/// The packs that reach the sector, in table order.
QList<RegimePack> forSector(OrganisationSector sector);
/// Those of forSector that this application can measure.
QList<RegimePack> assessableForSector(OrganisationSector sector);
} // namespace RegimePacks

/// The regime's name: "generalEmployment", "careSchedule3", "sponsorship".
QString complianceRegimeName(ComplianceRegime regime);
/// The server's regime key as the regime's name ("care_schedule3" gives "careSchedule3"); any other text
/// as given.
QString regimeIdForWire(const QString &wire);
