// A live-in worker's agreed average of daily working minutes from a date on, as the rota server keeps it.
#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct LiveInAgreement
{
    QString id;
    qint64 agreedDailyMinutes = 0;
    QDate agreedOn;
    QDate effectiveFrom;
    std::optional<QDate> effectiveTo; ///< none: open-ended
    std::optional<QString> notes;

    /// Strict: "agreed_daily_minutes" must be a JSON integer (450.0 fails); "staff_id" must be a text (not kept).
    static LiveInAgreement fromJson(const nlohmann::ordered_json &json);
    /// Whether the agreement is in force on `day` (from its first day to its last, both included).
    bool appliesOn(const QDate &day) const;
    bool operator==(const LiveInAgreement &) const = default;
};

/// The message the agreements screen shows instead of sending, or none when the dates fit: an agreement
/// takes effect no earlier than it was made, and ends no earlier than it takes effect.
std::optional<QString> validateAgreementDates(const QDate &agreedOn, const QDate &effectiveFrom,
                                              const std::optional<QDate> &effectiveTo);
