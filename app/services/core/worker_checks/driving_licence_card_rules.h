// What one worker's driving licence card shows of the loaded requests and checks: which requests are
// still open, the words and tone of each request and check tile, and the dates in the card's own form.
// Pure: the card paints what these give.
#pragma once

#include "app/models/worker_checks/driving_licence_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace DrivingLicenceCard {

/// A theme tone by name, as the row delegate reads it: "subdued", "primary" or "error".
struct ToneLine
{
    QString tone{};
    QString text{};
    bool operator==(const ToneLine &) const = default;
};

/// The requests the card shows: neither cancelled nor fulfilled, in the server's order.
QList<DrivingLicenceCodeRequest> openRequests(const QList<DrivingLicenceCodeRequest> &requests);

struct RequestTile
{
    QString title{};
    QString tone{};         ///< of the title
    QStringList lines{};    ///< the note, then the outbox line when the server could not notify the driver
    bool canRecord = false; ///< offers "Record check"
    bool operator==(const RequestTile &) const = default;
};
RequestTile requestTile(const DrivingLicenceCodeRequest &request);

struct CheckTile
{
    QString title{};
    bool struck = false;     ///< withdrawn
    bool shaded = false;     ///< withdrawn or replaced
    QStringList lines{};     ///< the check type and the recorded licence details
    QList<ToneLine> notes{}; ///< replaced, lapsed code, withdrawn
    bool canWithdraw = false;
    bool operator==(const CheckTile &) const = default;
};
/// The tile of `check` among every loaded check (a later check naming it in "supersedes_id" replaces it).
CheckTile checkTile(const DrivingLicenceCheck &check, const QList<DrivingLicenceCheck> &all);

/// A check code by its last three characters once it has lapsed ("*****D34"); a code of three or fewer
/// characters shows nothing of itself.
QString maskedCheckCode(const QString &code);

/// "d MMM yyyy" with English month names, whatever the machine's language.
QString cardDate(const QDate &day);

} // namespace DrivingLicenceCard
