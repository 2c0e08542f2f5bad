/*
 * Holds the fixed tables of the accounting connection and the small functions that look things up
 * in them. The provider key ties them together: the button list, the shorter export name and the
 * sign-in hosts all use the same spelling, so a changed or added key has to be carried through
 * each of them.
 */
#include "app/services/core/timesheets/accounting_texts.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace accounting_texts {

const QList<Provider> &providers()
{
    static const QList<Provider> list = {{u"xero"_s, u"Xero"_s, u"business"_s},
                                         {u"quickbooks"_s, u"QuickBooks"_s, u"payments"_s},
                                         {u"sage"_s, u"Sage Accounting"_s, u"notes"_s}};
    return list;
}

QString providerName(const std::optional<QString> &provider)
{
    if (!provider)
        return u"Unknown"_s;
    // Keys are compared exactly, case included, so "SAGE" finds no entry and is returned as it
    // stands.
    for (const Provider &p : providers())
        if (p.key == *provider)
            return p.name;
    return *provider;
}

QString exportProviderName(const std::optional<QString> &provider)
{
    if (!provider)
        return {};
    if (*provider == u"sage"_s)
        return u"Sage"_s;
    return providerName(provider);
}

const QList<std::chrono::seconds> &pollWaits()
{
    using std::chrono::seconds;
    static const QList<seconds> waits = {seconds(2), seconds(2),  seconds(3),  seconds(3),  seconds(5),
                                         seconds(5), seconds(10), seconds(10), seconds(15), seconds(15)};
    return waits;
}

bool isProviderSignInAddress(const QString &provider, const QUrl &address)
{
    static const QHash<QString, QStringList> hosts = {
        {u"xero"_s, {u"login.xero.com"_s}},
        {u"quickbooks"_s, {u"appcenter.intuit.com"_s}},
        {u"sage"_s, {u"www.sageone.com"_s}},
    };
    // port() is -1 when the address names no port, so that and an explicit 443 both pass, while
    // 8443 is refused.
    if (!address.isValid() || address.scheme() != u"https"_s || !address.userInfo().isEmpty()
        || (address.port() != -1 && address.port() != 443))
        return false;
    // An unknown provider gives an empty list and so matches nothing. The whole host is compared,
    // so a subdomain of a listed host does not match either.
    return hosts.value(provider).contains(address.host().toLower());
}

QString sinceText(const QDateTime &connectedAt)
{
    QString text = connectedAt.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // The custom pattern above writes no zone, so the UTC mark is added by hand.
    if (connectedAt.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

} // namespace accounting_texts
