// What the rota server says about the awake periods of one published shift: each period (a stretch of a
// sleep-in night or a call-out during which the worker was awake), the night's totals and whether its
// awake time has reached a pay record. Lenient readers: a value of the wrong kind gives no record (whole
// record) or the field's default; only a date-time text that does not parse throws RecordFormatError,
// failing the whole answer.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct AwakePeriod
{
    QString id;
    QDateTime startedAt;              ///< local time
    std::optional<QDateTime> endedAt; ///< none: the period is still open
    bool isWorking = true;
    QString reason;
    QString source = QStringLiteral("carer"); ///< "carer", "admin" or as sent

    /// None when the value is not an object or "id" / "started_at" are not texts.
    static std::optional<AwakePeriod> fromJson(const nlohmann::ordered_json &value);
    /// Entered by the office ("admin" exactly).
    bool isAdminEntered() const { return source == QLatin1String("admin"); }
    bool operator==(const AwakePeriod &) const = default;
};

struct AwakePayState
{
    bool isSettled = false;
    bool differsFromRecord = false;
    std::optional<qint64> paidMinutes;

    /// None when the value is not an object.
    static std::optional<AwakePayState> fromJson(const nlohmann::ordered_json &value);
    bool operator==(const AwakePayState &) const = default;
};

struct AwakeSummary
{
    QList<AwakePeriod> periods; ///< the server's order, unreadable elements left out
    qint64 awakeMinutes = 0;
    qint64 openPeriods = 0;
    qint64 excludedNonWorking = 0;
    bool isComplete = false;
    std::optional<AwakePayState> pay;

    /// None when the value is not an object or its "shift_id" is not a text.
    static std::optional<AwakeSummary> fromJson(const nlohmann::ordered_json &value);
};
