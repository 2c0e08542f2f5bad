/*
 * Holds a worker's ASC-WDS answers as a fixed row of values, one slot per known field, with null
 * meaning not recorded. The table in ascWdsFields drives everything: a key's position there is its
 * slot in m_values, and its kind decides which values the slot may hold. Stored data comes in
 * through fromMap, which drops what does not fit, while edits go through withField, which throws
 * instead. toWire writes the recorded slots back out, and the choice lists serve fields whose
 * codes are fixed here.
 */
#include "app/models/worker_checks/asc_wds_record.h"

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// One row of the field table: the wire key, the kind of value it takes and the label shown for it.
struct AscWdsFieldDef
{
    QString key;
    AscWdsRecord::FieldKind kind;
    QString label;
};

const std::array<AscWdsFieldDef, AscWdsRecord::fieldCount> &ascWdsFields()
{
    using K = AscWdsRecord::FieldKind;
    // The order here is the order of keys() and of the slots. The number of rows must match
    // fieldCount: too many does not compile, but too few leaves rows with an empty key at the end.
    static const std::array<AscWdsFieldDef, AscWdsRecord::fieldCount> fields{{
        {u"main_job_role_code"_s, K::Text, u"ASC-WDS main job role"_s},
        {u"cwp_category"_s, K::Text, u"Care workforce pathway category"_s},
        {u"started_in_sector_year"_s, K::Year, u"Year started in adult social care"_s},
        {u"recruited_from_code"_s, K::Text, u"Recruited from"_s},
        {u"recruited_inside_uk"_s, K::YesNo, u"Recruited from inside the UK"_s},
        {u"care_certificate_status"_s, K::Text, u"Care Certificate"_s},
        {u"l2_care_certificate_status"_s, K::Text, u"Level 2 Adult Social Care Certificate"_s},
        {u"delegated_healthcare_activities"_s, K::YesNo, u"Delegated healthcare activities"_s},
        {u"ethnicity_code"_s, K::Text, u"Ethnicity"_s},
        {u"nationality_code"_s, K::Text, u"Nationality"_s},
        {u"country_of_birth_code"_s, K::Text, u"Country of birth"_s},
        {u"british_citizenship"_s, K::Text, u"British citizenship"_s},
        {u"year_of_entry"_s, K::Year, u"Year of entry to the UK"_s},
        {u"health_and_care_visa"_s, K::YesNo, u"Health and Care Worker visa"_s},
        {u"disability_status"_s, K::Text, u"Disability status"_s},
    }};
    return fields;
}

int ascWdsIndexOf(const QString &key)
{
    // A plain scan with an exact, case-sensitive match. Callers must test for -1 before using the
    // result, as the cast to size_t would turn it into a huge index.
    const auto &fields = ascWdsFields();
    for (int i = 0; i < AscWdsRecord::fieldCount; ++i) {
        if (fields[size_t(i)].key == key)
            return i;
    }
    return -1;
}

/// A stored number as a whole number, the fraction cut toward zero; none when it has no whole value
/// (not finite, or beyond the 64-bit range).
std::optional<qint64> ascWdsWhole(const DocValue &v)
{
    if (v.isInteger())
        return v.toInteger();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound lies just under the 64-bit limit of about 9.22e18, because casting a double
        // beyond that limit is undefined. So 2019.9 gives 2019 and -3.7 gives -3, while 1e19 gives
        // none.
        if (std::isfinite(d) && std::fabs(d) < 9.0e18)
            return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

// Brings a stored value into the form its kind allows, or to null, without throwing. Text fields
// accept numbers, so a code stored as 12 or 12.0 becomes "12"; year fields do not accept texts, so
// "2019" becomes null.
DocValue ascWdsReadField(AscWdsRecord::FieldKind kind, const DocValue &stored)
{
    switch (kind) {
    case AscWdsRecord::FieldKind::Text:
        // An empty text counts as not recorded, the same rule withField applies.
        if (stored.isString())
            return stored.toString().isEmpty() ? DocValue() : stored;
        if (const auto whole = ascWdsWhole(stored))
            return DocValue(QString::number(*whole));
        return {};
    case AscWdsRecord::FieldKind::Year:
        if (const auto whole = ascWdsWhole(stored))
            return DocValue(*whole);
        return {};
    case AscWdsRecord::FieldKind::YesNo:
        return stored.isBool() ? stored : DocValue();
    }
    return {};
}

const QList<AscWdsChoice> &ascWdsNoChoices()
{
    // Static because ascWdsFixedChoices returns a reference, which must stay valid after the call.
    static const QList<AscWdsChoice> none;
    return none;
}

} // namespace

const QList<AscWdsChoice> &ascWdsFixedChoices(const QString &fieldKey)
{
    // The map is never changed after it is built, so references to its lists stay valid. The codes
    // are what gets stored and the labels are what is shown, in the order written.
    static const QMap<QString, QList<AscWdsChoice>> lists{
        {u"british_citizenship"_s, {{u"yes"_s, u"Yes"_s}, {u"no"_s, u"No"_s}, {u"unknown"_s, u"Not known"_s}}},
        {u"disability_status"_s,
         {{u"no_disability"_s, u"No disability"_s},
          {u"has_disability"_s, u"Has a disability"_s},
          {u"undisclosed"_s, u"Undisclosed"_s},
          {u"not_known"_s, u"Not known"_s}}},
        {u"care_certificate_status"_s,
         {{u"completed"_s, u"Completed"_s},
          {u"not_completed"_s, u"Not completed"_s},
          {u"in_progress"_s, u"In progress"_s}}},
        {u"l2_care_certificate_status"_s,
         {{u"completed"_s, u"Completed"_s}, {u"started"_s, u"Started"_s}, {u"not_held"_s, u"Not held"_s}}},
        {u"cwp_category"_s,
         {{u"new_to_care"_s, u"New to care"_s},
          {u"care_or_support_worker"_s, u"Care or support worker"_s},
          {u"enhanced_care_worker"_s, u"Enhanced care worker"_s},
          {u"supervisor_or_leader"_s, u"Supervisor or leader"_s},
          {u"practice_leader"_s, u"Practice leader"_s},
          {u"deputy_manager"_s, u"Deputy manager"_s},
          {u"registered_manager"_s, u"Registered manager"_s},
          {u"none_of_the_above"_s, u"None of the above"_s},
          {u"not_known"_s, u"Not known"_s}}},
    };
    const auto it = lists.constFind(fieldKey);
    return it == lists.cend() ? ascWdsNoChoices() : *it;
}

QMap<QString, QString> ascWdsChoiceByLabel(const QString &fieldKey)
{
    QMap<QString, QString> out;
    // Keys are lower-cased, so the text looked up must be lower-cased too. Labels are unique only
    // within one field: "not known" gives "unknown" for british_citizenship but "not_known" for
    // disability_status. If two choices of a field shared a label, the later would win.
    for (const AscWdsChoice &choice : ascWdsFixedChoices(fieldKey))
        out.insert(choice.label.toLower(), choice.code);
    return out;
}

const QStringList &AscWdsRecord::keys()
{
    // Built once from the field table, so the keys cannot fall out of step with the slots.
    static const QStringList list = [] {
        QStringList out;
        for (const AscWdsFieldDef &f : ascWdsFields())
            out.append(f.key);
        return out;
    }();
    return list;
}

std::optional<AscWdsRecord::FieldKind> AscWdsRecord::kindOf(const QString &key)
{
    const int i = ascWdsIndexOf(key);
    if (i < 0)
        return std::nullopt;
    return ascWdsFields()[size_t(i)].kind;
}

QString AscWdsRecord::labelOf(const QString &key)
{
    const int i = ascWdsIndexOf(key);
    // The empty label marks an unknown key, and ascWdsFieldLabels relies on that.
    return i < 0 ? QString() : ascWdsFields()[size_t(i)].label;
}

QStringList ascWdsFieldLabels(const QStringList &keys)
{
    QStringList out;
    out.reserve(keys.size());
    for (const QString &key : keys) {
        const QString label = AscWdsRecord::labelOf(key);
        // A key without a label is shown as it is, so the result has one entry for each key, in
        // the same order.
        out << (label.isEmpty() ? key : label);
    }
    return out;
}

AscWdsRecord AscWdsRecord::fromMap(const DocMap *map)
{
    AscWdsRecord record;
    // No map at all gives a record with nothing recorded, not an error.
    if (!map)
        return record;
    const auto &fields = ascWdsFields();
    // The loop goes over the known fields, not over the map, so keys outside the table are ignored
    // and do not come back from toWire.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (const DocValue *stored = map->find(fields[i].key))
            record.m_values[i] = ascWdsReadField(fields[i].kind, *stored);
    }
    return record;
}

DocValue AscWdsRecord::operator[](const QString &key) const
{
    const int i = ascWdsIndexOf(key);
    // An unknown key and an unrecorded field both give null; kindOf tells them apart.
    return i < 0 ? DocValue() : m_values[size_t(i)];
}

DocMap AscWdsRecord::toWire() const
{
    DocMap out;
    const auto &fields = ascWdsFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Unrecorded fields are left out instead of being written as null, so a cleared field is
        // simply absent from the result.
        if (!m_values[i].isNull())
            out.set(fields[i].key, m_values[i]);
    }
    return out;
}

QVariant AscWdsRecord::fieldValue(const QString &key) const
{
    const DocValue value = (*this)[key];
    if (value.isString())
        return value.toString();
    // Given as qlonglong because withFieldValue recognises whole numbers by that type, so a value
    // read here can be passed back unchanged.
    if (value.isInteger())
        return QVariant::fromValue<qlonglong>(value.toInteger());
    if (value.isBool())
        return value.toBool();
    return {};
}

AscWdsRecord AscWdsRecord::withFieldValue(const QString &key, const QVariant &value) const
{
    // The exact type of the variant decides. Any type not listed, an invalid variant or a plain
    // int included, reaches the default and clears the field.
    switch (value.typeId()) {
    case QMetaType::QString:
        return withField(key, DocValue(value.toString()));
    case QMetaType::LongLong:
        return withField(key, DocValue(qint64(value.toLongLong())));
    case QMetaType::Bool:
        return withField(key, DocValue(value.toBool()));
    default:
        return withField(key, DocValue());
    }
}

AscWdsRecord AscWdsRecord::withField(const QString &key, const DocValue &value) const
{
    // The record itself is left as it was; the change is made on a copy.
    AscWdsRecord copy = *this;
    const int i = ascWdsIndexOf(key);
    // An unknown key is passed over before the type is checked, so it never throws.
    if (i < 0)
        return copy;
    if (value.isNull()) {
        copy.m_values[size_t(i)] = DocValue();
        return copy;
    }
    // No conversion takes place here, unlike in fromMap: the text "2019" for year_of_entry throws,
    // and so does the number 12 for a text field.
    bool fits = false;
    switch (ascWdsFields()[size_t(i)].kind) {
    case FieldKind::Text:
        fits = value.isString();
        break;
    case FieldKind::Year:
        fits = value.isInteger();
        break;
    case FieldKind::YesNo:
        fits = value.isBool();
        break;
    }
    if (!fits) {
        throw std::invalid_argument(QStringLiteral("AscWdsRecord.withField: %1 cannot hold %2")
                                        .arg(key, QString::fromUtf8(value.kindName()))
                                        .toStdString());
    }
    // Clearing a text input thus has the same effect as setting null, which keeps empty texts out
    // of toWire and recordedCount.
    const bool emptyText = value.isString() && value.toString().isEmpty();
    copy.m_values[size_t(i)] = emptyText ? DocValue() : value;
    return copy;
}

int AscWdsRecord::recordedCount() const
{
    int count = 0;
    for (const DocValue &v : m_values)
        count += v.isNull() ? 0 : 1;
    return count;
}
