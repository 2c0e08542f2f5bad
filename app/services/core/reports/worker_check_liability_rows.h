// The printed rows of the extended liability arrangements: the arrangements with most requirements still
// missing come first, so the gaps lead the page.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>
#include <QString>

struct ExtendedLiabilityArrangement;

namespace reportrows {

/// Headers "Counterparty", "Role", "Description", "Status", "Started", "Ended", "Evidenced", "STILL MISSING";
/// by the number of missing requirements, most first, then by counterparty name. Dates in `dateFormat`
/// with English month names.
QStringList extendedLiabilityHeaders();
QList<ReportRow> buildExtendedLiabilityRows(const QList<ExtendedLiabilityArrangement> &arrangements,
                                            const QString &dateFormat);

} // namespace reportrows
