/*
 * Keeps the credential types served for the signed-in organisation and turns type keys into labels
 * and a list to choose from. adopt() fills the one shared list and the sign-out signal empties it;
 * both emit servedChanged once the new state is in place. Lookups fall back in steps: offeredTypes
 * goes from the served list to the profile pack to the built-in kinds, while labelForKey goes from
 * the served label to the built-in one to the key split into words. The labels and colours of
 * expiry levels depend on the level alone.
 */
#include "app/services/core/worker_checks/credential_catalogue.h"

#include "app/services/core/org_signals.h"
#include "app/services/core/profile_pack_service.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QList<std::pair<QString, QString>> &credentialBuiltInKinds()
{
    // The order matters, as offeredTypes lists the kinds in this sequence when neither the server
    // nor the pack supplies any. Keys are compared exactly, letter case included.
    static const QList<std::pair<QString, QString>> kinds{
        {u"dbs"_s, u"DBS Check"_s},
        {u"rightToWork"_s, u"Right to Work"_s},
        {u"drivingLicense"_s, u"Driving License"_s},
        {u"training"_s, u"Training Certification"_s},
        {u"siaLicence"_s, u"SIA Licence"_s},
    };
    return kinds;
}

/// The pack's "credential_types" texts; none without a pack or when the list is empty.
std::optional<QStringList> credentialPackTypes()
{
    const std::optional<ProfilePack> &pack = ProfilePackService::instance().pack();
    if (!pack)
        return std::nullopt;
    QStringList keys;
    // A missing "credential_types" or one that is not an array reads as an empty array, and
    // entries that are not strings are skipped.
    for (const QJsonValue &v : pack->raw.value(u"credential_types"_s).toArray())
        if (v.isString())
            keys << v.toString();
    // An empty result is reported as none so that offeredTypes moves on to the built-in kinds and
    // does not offer an empty list.
    if (keys.isEmpty())
        return std::nullopt;
    return keys;
}

} // namespace

CredentialCatalogue::CredentialCatalogue()
{
    // Passing this as the context object ends the connection when the catalogue is destroyed, so
    // the lambda cannot run on a dead object.
    connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, this, [this] {
        if (!m_served)
            return;
        // The list is cleared before the signal goes out, so a listener that calls served() in
        // response already sees none.
        m_served.reset();
        Q_EMIT servedChanged();
    });
}

ServiceHolder<CredentialCatalogue> &CredentialCatalogue::holder()
{
    static ServiceHolder<CredentialCatalogue> h(AppServices::Tier::services,
                                                [] { return std::make_unique<CredentialCatalogue>(); });
    return h;
}

CredentialCatalogue &CredentialCatalogue::instance()
{
    return holder().instance();
}

const std::optional<QList<CredentialTypeOption>> &CredentialCatalogue::served()
{
    // This is a reference to the live member: a later adopt() or sign-out changes what it refers
    // to. Copy the list if it must outlast either.
    return instance().m_served;
}

void CredentialCatalogue::adopt(const QList<CredentialTypeOption> &options)
{
    if (options.isEmpty())
        return;
    CredentialCatalogue &self = instance();
    // As with sign-out, the new list is stored before listeners are told, because they read it
    // back through served().
    self.m_served = options;
    Q_EMIT self.servedChanged();
}

std::optional<CredentialTypeOption> CredentialCatalogue::optionForKey(const QString &key)
{
    if (const auto &options = served())
        for (const CredentialTypeOption &o : *options)
            if (o.key == key)
                return o;
    return std::nullopt;
}

QList<ComplianceRecordType> CredentialCatalogue::offeredTypes(const std::optional<ComplianceRecordType> &current)
{
    QStringList keys;
    if (const auto &options = served(); options && !options->isEmpty()) {
        for (const CredentialTypeOption &o : *options)
            keys << o.key;
    } else if (const std::optional<QStringList> pack = credentialPackTypes()) {
        keys = *pack;
    } else {
        for (const auto &kind : credentialBuiltInKinds())
            keys << kind.first;
    }
    // The record's present kind stays selectable even when the chosen source lacks it. With "dbs"
    // and "training" served and a current kind of "siaLicence", three kinds are offered, the
    // current one last.
    if (current && !keys.contains(current->wire()))
        keys << current->wire();
    QList<ComplianceRecordType> out;
    out.reserve(keys.size());
    for (const QString &k : keys)
        out << ComplianceRecordType::fromWire(k);
    return out;
}

namespace ComplianceDisplay {

QString typeLabel(const ComplianceRecordType &type)
{
    return labelForKey(type.wire());
}

QString labelForKey(const QString &key)
{
    if (const std::optional<CredentialTypeOption> option = CredentialCatalogue::optionForKey(key))
        return option->label;
    for (const auto &kind : credentialBuiltInKinds())
        if (kind.first == key)
            return kind.second;
    return prettify(key);
}

QString prettify(const QString &key)
{
    // A break is made only before a capital that follows a small letter or a digit, so a run of
    // capitals stays whole: "driverCPC" splits once, before "CPC".
    static const QRegularExpression capitalAfterSmall(u"(?<=[a-z0-9])([A-Z])"_s);
    static const QRegularExpression blanks(u"\\s+"_s);
    QString spaced = key;
    spaced.replace(capitalAfterSmall, u" \\1"_s);
    spaced.replace(u'_', u' ');
    spaced = spaced.trimmed();
    if (spaced.isEmpty())
        return key;
    QStringList words = spaced.split(blanks, Qt::SkipEmptyParts);
    // SkipEmptyParts leaves no empty words, which is what makes w[0] valid. Only the first letter
    // changes; the rest keeps its case.
    for (QString &w : words)
        w[0] = w[0].toUpper();
    return words.join(u' ');
}

QString statusLabel(ComplianceStatusLevel level)
{
    switch (level) {
    case ComplianceStatusLevel::valid:
        return u"Valid"_s;
    case ComplianceStatusLevel::expiringSoon:
        return u"Expiring Soon"_s;
    case ComplianceStatusLevel::expired:
        return u"Expired"_s;
    case ComplianceStatusLevel::noExpiry:
        return u"No Expiry"_s;
    case ComplianceStatusLevel::missingExpiry:
        return u"Expiry Missing"_s;
    }
    // Reached only by a value the switch does not name, which gets an empty label.
    return QString();
}

quint32 statusColor(ComplianceStatusLevel level)
{
    switch (level) {
    case ComplianceStatusLevel::valid:
        return 0xFF4CAF50;
    case ComplianceStatusLevel::expiringSoon:
        return 0xFFFF9800;
    case ComplianceStatusLevel::expired:
        return 0xFFF44336;
    case ComplianceStatusLevel::noExpiry:
        return 0xFF9E9E9E;
    case ComplianceStatusLevel::missingExpiry:
        return 0xFFFF8F00;
    }
    // A value the switch does not name gets the same grey as noExpiry.
    return 0xFF9E9E9E;
}

} // namespace ComplianceDisplay
