// The wages journal of one pay period: a wages expense line per pay record (gross pay and allowances,
// with the staff member's accounting contact when linked), then the total owed as wages payable, and the
// same lines as a CSV file. Pure arithmetic over the records it is given; the export route decides when
// one may be posted.
#pragma once

#include "server/rota/rota_http.h"

#include <QString>

#include <functional>
#include <optional>

namespace backend::rota {

struct WagesJournal
{
    RotaJson journal; ///< {"date", "narration", "currency", "lines", "total_pence"}
    QString csv;
};

/// `contactOf` gives a staff id's accounting contact, none when it has no link.
WagesJournal buildWagesJournal(const RotaJson &payRecords, const QString &periodStart, const QString &periodEnd,
                               const std::function<std::optional<QString>(const QString &)> &contactOf);

} // namespace backend::rota
