#include "app/models/worker_checks/asc_wds_record.h"

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct AscWdsFieldDef
{
    QString key;
    AscWdsRecord::FieldKind kind;
};

const std::array<AscWdsFieldDef, AscWdsRecord::fieldCount> &ascWdsFields()
{
    using K = AscWdsRecord::FieldKind;
    static const std::array<AscWdsFieldDef, AscWdsRecord::fieldCount> fields{{
        {u"main_job_role_code"_s, K::Text},
        {u"cwp_category"_s, K::Text},
        {u"started_in_sector_year"_s, K::Year},
        {u"recruited_from_code"_s, K::Text},
        {u"recruited_inside_uk"_s, K::YesNo},
        {u"care_certificate_status"_s, K::Text},
        {u"l2_care_certificate_status"_s, K::Text},
        {u"delegated_healthcare_activities"_s, K::YesNo},
        {u"ethnicity_code"_s, K::Text},
        {u"nationality_code"_s, K::Text},
        {u"country_of_birth_code"_s, K::Text},
        {u"british_citizenship"_s, K::Text},
        {u"year_of_entry"_s, K::Year},
        {u"health_and_care_visa"_s, K::YesNo},
        {u"disability_status"_s, K::Text},
    }};
    return fields;
}

int ascWdsIndexOf(const QString &key)
{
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
        if (std::isfinite(d) && std::fabs(d) < 9.0e18)
            return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

DocValue ascWdsReadField(AscWdsRecord::FieldKind kind, const DocValue &stored)
{
    switch (kind) {
    case AscWdsRecord::FieldKind::Text:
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

} // namespace

const QStringList &AscWdsRecord::keys()
{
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

AscWdsRecord AscWdsRecord::fromMap(const DocMap *map)
{
    AscWdsRecord record;
    if (!map)
        return record;
    const auto &fields = ascWdsFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (const DocValue *stored = map->find(fields[i].key))
            record.m_values[i] = ascWdsReadField(fields[i].kind, *stored);
    }
    return record;
}

DocValue AscWdsRecord::operator[](const QString &key) const
{
    const int i = ascWdsIndexOf(key);
    return i < 0 ? DocValue() : m_values[size_t(i)];
}

DocMap AscWdsRecord::toWire() const
{
    DocMap out;
    const auto &fields = ascWdsFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!m_values[i].isNull())
            out.set(fields[i].key, m_values[i]);
    }
    return out;
}

AscWdsRecord AscWdsRecord::withField(const QString &key, const DocValue &value) const
{
    AscWdsRecord copy = *this;
    const int i = ascWdsIndexOf(key);
    if (i < 0)
        return copy;
    if (value.isNull()) {
        copy.m_values[size_t(i)] = DocValue();
        return copy;
    }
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
