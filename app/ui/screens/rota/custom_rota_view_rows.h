// The rows of the custom rota view, without widgets: every filled slot of the published rota inside the
// chosen dates that passes the staff, client and shift filters, as one flat list by date.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class ServiceUserModel;
class ShiftPattern;

struct CustomRotaRow
{
    QString slotId; ///< unique: each position of a slot is a row of its own
    QDate date;
    QString clientName;
    QString staffName;
    QString shiftName;
    qint64 colorValue = 0; ///< the staff member's colour, 32-bit ARGB

    bool operator==(const CustomRotaRow &) const = default;
};

struct CustomRotaFilters
{
    QDate start; ///< both ends included, dates only
    QDate end;
    std::optional<QString> staffId;
    std::optional<QString> clientId;
    std::optional<QString> shiftPatternId;
};

/// The rows by date, earliest first (rows of one date keep the map's order). Slot ids with fewer than three
/// "_" parts or a date that does not read are left out; a client no longer listed reads "Unknown " and the
/// client word, a deleted pattern its id.
QList<CustomRotaRow> customRotaRows(const RotaAssignments &assignments, const QList<ServiceUserModel> &clients,
                                    const QList<ShiftPattern> &shiftPatterns, const CustomRotaFilters &filters,
                                    const QString &clientWord);

/// The days a print covers: the start and every day up to the end; none when the end is before the start.
QList<QDate> customRotaDays(const QDate &start, const QDate &end);
