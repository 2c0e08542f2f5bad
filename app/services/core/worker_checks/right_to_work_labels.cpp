/*
 * Holds the keys and wording of the check choices, and masks share codes for display. Each table
 * is built on first use and returned by reference, so a form's options and the label lookups read
 * the same entries. The label functions go through one lookup that never fails, which lets a key
 * the tables do not hold still be shown.
 */
#include "app/services/core/worker_checks/right_to_work_labels.h"

#include "app/services/core/worker_checks/right_to_work_scope.h"

using namespace Qt::StringLiterals;

namespace {

// Returns the label of the first entry with that key. A key that is not found comes back as
// readable text, so "new_kind" gives "new kind" and an empty key gives empty text.
QString labelIn(const QList<RightToWorkChoice> &table, const QString &key)
{
    for (const RightToWorkChoice &choice : table)
        if (choice.key == key)
            return choice.label;
    // QString::replace edits in place, so it needs a copy of the const key.
    QString spaced = key;
    return spaced.replace(u'_', u' ');
}

} // namespace

const QList<RightToWorkChoice> &rightToWorkCheckTypes()
{
    static const QList<RightToWorkChoice> table{
        {u"manual_document"_s, u"Manual document check"_s, u"You saw an original document and kept a clear copy."_s},
        {u"online_share_code"_s, u"Online check (share code)"_s,
         u"You used a Home Office share code to view their profile."_s},
        {u"idsp_digital"_s, u"Digital check by a registered provider"_s,
         u"A registered provider carried out the check and gave you a reference. This app records their check; it "
         u"does not perform one."_s},
    };
    return table;
}

const QList<RightToWorkChoice> &rightToWorkDocumentTypes()
{
    static const QList<RightToWorkChoice> table{
        {u"uk_passport"_s, u"UK passport"_s, {}},
        {u"irish_passport_card"_s, u"Irish passport or passport card"_s, {}},
        {u"evisa"_s, u"eVisa"_s, {}},
        {u"brp"_s, u"Biometric residence permit"_s, {}},
        {u"birth_certificate_plus_ni"_s, u"UK birth certificate with a National Insurance number"_s, {}},
        {u"certificate_of_registration"_s, u"Certificate of registration or naturalisation"_s, {}},
        {u"other"_s, u"Other accepted document"_s, {}},
    };
    return table;
}

const QList<RightToWorkChoice> &rightToWorkOutcomes()
{
    static const QList<RightToWorkChoice> table{
        {u"pass"_s, u"Passed"_s, {}},
        {u"fail"_s, u"Did not pass"_s, {}},
        {u"pending"_s, u"Awaiting the share code"_s, {}},
    };
    return table;
}

QString rightToWorkCheckTypeLabel(const QString &key)
{
    return labelIn(rightToWorkCheckTypes(), key);
}

QString rightToWorkDocumentTypeLabel(const std::optional<QString> &key)
{
    // Must come before the lookup, which would turn an empty key into an empty label.
    if (!key || key->isEmpty())
        return u"Not recorded"_s;
    return labelIn(rightToWorkDocumentTypes(), *key);
}

QString rightToWorkOutcomeLabel(const QString &key)
{
    return labelIn(rightToWorkOutcomes(), key);
}

QString rightToWorkPermissionTypeLabel(const QString &key)
{
    static const QList<RightToWorkChoice> table{{u"unlimited"_s, u"Unlimited"_s, {}},
                                                {u"time_limited"_s, u"Time-limited"_s, {}}};
    return labelIn(table, key);
}

QString maskedShareCode(const std::optional<QString> &code)
{
    const QString normal = RightToWorkScope::normaliseShareCode(code);
    if (normal.isEmpty())
        return {};
    // The stars keep the normalised length: four characters, "AB12", give "*B12", while three,
    // "AB1", give "***".
    const qsizetype shown = normal.size() > 3 ? 3 : 0; // a code this short shows nothing of itself
    return QString(normal.size() - shown, u'*') + normal.right(shown);
}
