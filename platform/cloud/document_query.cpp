/*
 * Collects the parts of a collection read through chained calls that return the same object.
 * Filters and orders pile up in call order, while a limit replaces the one before. Nothing is sent
 * from here.
 */
#include "platform/cloud/document_query.h"

#include "platform/cloud/cloud_error.h"

DocumentQuery::DocumentQuery(const StorePath &collection) : m_collection(collection)
{
    if (!collection.isCollection())
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("Not a collection path: ") + collection.toString());
}

DocumentQuery &DocumentQuery::where(const QString &field, Op op, const DocValue &value)
{
    // Neither the field name nor its fit with `op` is checked here.
    m_filters.push_back({field, op, value, false});
    return *this;
}

DocumentQuery &DocumentQuery::whereDocumentId(Op op, const QString &id)
{
    StorePath::checkSegment(id);
    m_filters.push_back({QString(), op, DocValue(id), true});
    return *this;
}

DocumentQuery &DocumentQuery::whereDocumentIdIn(const QStringList &ids)
{
    // The ids are checked before the filter is added, so a throwing check leaves the query
    // unchanged. An empty list still adds a filter.
    for (const QString &id : ids)
        StorePath::checkSegment(id);
    m_filters.push_back({QString(), Op::In, DocValue::fromStringList(ids), true});
    return *this;
}

DocumentQuery &DocumentQuery::orderBy(const QString &field, bool descending)
{
    m_orders.push_back({field, descending});
    return *this;
}

DocumentQuery &DocumentQuery::orderByDocumentId(bool descending)
{
    m_orders.push_back({QString(), descending});
    return *this;
}

DocumentQuery &DocumentQuery::limit(int count)
{
    // Zero is accepted and differs from no limit, which is an empty optional.
    if (count < 0)
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("A limit cannot be negative"));
    m_limit = count;
    return *this;
}
