// The words and rules of the accounting connection that follow from its records alone: the providers'
// names, the waits between two looks at the connection, which sign-in addresses may be opened, and how the
// connection's start is written. Pure: no widgets, no clock.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace accounting_texts {

struct Provider
{
    QString key;  ///< "xero", "quickbooks", "sage"
    QString name; ///< "Xero", "QuickBooks", "Sage Accounting"
    QString icon;
};
/// The three providers in the order of their buttons.
const QList<Provider> &providers();

/// "Xero", "QuickBooks", "Sage Accounting", any other key unchanged, "Unknown" for none.
QString providerName(const std::optional<QString> &provider);
/// The Pay records tab's shorter form: "Sage" for "sage", empty for none.
QString exportProviderName(const std::optional<QString> &provider);

/// 2, 2, 3, 3, 5, 5, 10, 10, 15 and 15 seconds.
const QList<std::chrono::seconds> &pollWaits();

/// Only an https address on one of the provider's own sign-in hosts, with no user name or password in it.
bool isProviderSignInAddress(const QString &provider, const QUrl &address);

/// "2024-05-01 09:30:00.000", with "Z" when the server sent a UTC instant; as sent, not moved to local time.
QString sinceText(const QDateTime &connectedAt);

} // namespace accounting_texts
