/*
 * Reads a stored rule config into a value, writes it back and derives changed copies. Each change
 * copies the fields, edits the copy and wraps it in a new object, so configs already handed out
 * stay as they were. Parameters keep their stored kinds until a typed getter converts them.
 */
#include "app/models/priority_config.h"

using namespace Qt::StringLiterals;

PriorityConfig::PriorityConfig(Fields fields) : m_f(std::move(fields)) {}

PriorityConfig PriorityConfig::fromMap(const DocMap &data, const QString &id)
{
    const DocReader r(data, "PriorityConfig");
    Fields f;
    f.id = id;
    f.level = r.whole(u"level"_s, 0);
    f.category = r.string(u"category"_s);
    f.description = r.string(u"description"_s);
    f.isEnabled = r.boolean(u"isEnabled"_s, true);
    f.ruleKey = r.string(u"ruleKey"_s);
    if (const DocMap *params = r.optMap(u"params"_s))
        f.params = *params;
    return PriorityConfig(std::move(f));
}

PriorityConfig PriorityConfig::fromSnapshot(const DocMap &data, const QString &path)
{
    // For "organizations/o1/priority_configs/rest" the id is "rest"; a path without a slash is
    // taken whole.
    return fromMap(data, path.section(u'/', -1));
}

DocMap PriorityConfig::toMap() const
{
    // The id is left out, so whoever stores this map has to keep it separately.
    return DocMap{
        {u"level"_s, DocValue(m_f.level)},
        {u"category"_s, DocValue(m_f.category)},
        {u"description"_s, DocValue(m_f.description)},
        {u"isEnabled"_s, DocValue(m_f.isEnabled)},
        {u"ruleKey"_s, DocValue(m_f.ruleKey)},
        {u"params"_s, DocValue(m_f.params)},
    };
}

PriorityConfig PriorityConfig::copyWith(const Changes &changes) const
{
    Fields f = m_f;
    if (changes.isEnabled)
        f.isEnabled = *changes.isEnabled;
    // Replaces the whole parameter set instead of merging: an empty map given here clears every
    // parameter. withWholeParam changes a single one.
    if (changes.params)
        f.params = *changes.params;
    return PriorityConfig(std::move(f));
}

std::optional<double> PriorityConfig::numberParam(const QString &name) const
{
    const DocValue *value = m_f.params.find(name);
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->toDouble();
}

std::optional<qint64> PriorityConfig::wholeParam(const QString &name) const
{
    const DocValue *value = m_f.params.find(name);
    if (!value || !value->isNumber())
        return std::nullopt;
    // A stored 7.9 gives 7 here, while numberParam returns 7.9.
    return value->toInteger();
}

PriorityConfig PriorityConfig::withWholeParam(const QString &name, qint64 value) const
{
    Fields f = m_f;
    f.params.set(name, DocValue(value));
    return PriorityConfig(std::move(f));
}

bool PriorityConfig::operator==(const PriorityConfig &other) const
{
    // Written out by hand, so a field added to Fields must be added here too, or configs differing
    // in it compare equal.
    return m_f.id == other.m_f.id && m_f.level == other.m_f.level && m_f.category == other.m_f.category
           && m_f.description == other.m_f.description && m_f.isEnabled == other.m_f.isEnabled
           && m_f.ruleKey == other.m_f.ruleKey && m_f.params == other.m_f.params;
}
