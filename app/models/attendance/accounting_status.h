// The accounting connection as the rota server reports it, with one pay period's export state when a
// period was asked for. Strict reader: "connected" and "mapping_complete" must be true or false, and every
// timestamp text must parse.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct AccountingUnmappedStaff
{
    QString staffId; ///< the server's staff id
    QString staffName;
    bool operator==(const AccountingUnmappedStaff &) const = default;
};

/// One account of the accounting system's chart.
struct AccountingAccount
{
    QString externalId;
    QString name;

    /// "code" and "type" must be texts or null; they are read and dropped.
    static AccountingAccount fromJson(const nlohmann::ordered_json &value);
    bool operator==(const AccountingAccount &) const = default;
};

struct AccountingStatus
{
    bool connected = false;
    std::optional<QString> provider; ///< "xero", "quickbooks", "sage" or as sent
    std::optional<QDateTime> connectedAt;
    std::optional<QString> wagesExpenseAccountId;
    std::optional<QString> wagesPayableAccountId;
    bool mappingComplete = false;
    QList<AccountingUnmappedStaff> unmappedStaff;
    std::optional<bool> exported; ///< none: no period was asked about
    std::optional<QDateTime> exportedAt;

    static AccountingStatus fromJson(const nlohmann::ordered_json &value);
    /// Connected, every account and staff member mapped, and the period not exported yet.
    bool canExport() const { return connected && mappingComplete && unmappedStaff.isEmpty() && exported != true; }
    bool operator==(const AccountingStatus &) const = default;
};
