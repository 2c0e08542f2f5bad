// A collection read: filters, ordering and a limit, as the document database's structured query holds them.
#pragma once

#include "app/models/doc_value.h"
#include "platform/cloud/store_path.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DocumentQuery
{
public:
    enum class Op { Equal, NotEqual, LessThan, LessThanOrEqual, GreaterThan, GreaterThanOrEqual, ArrayContains, In };

    struct Filter
    {
        QString field; ///< dotted field name; empty for the document-id filter
        Op op = Op::Equal;
        DocValue value; ///< for the document-id filter: the id (In: a list of ids)
        bool onDocumentId = false;
    };
    struct Order
    {
        QString field; ///< empty: the document id
        bool descending = false;
    };

    /// Throws DocumentStoreError when `collection` does not name a collection.
    explicit DocumentQuery(const StorePath &collection);

    DocumentQuery &where(const QString &field, Op op, const DocValue &value);
    /// Compares the document id (checked like a path segment) with `op`.
    DocumentQuery &whereDocumentId(Op op, const QString &id);
    /// The document id is one of `ids` (each checked like a path segment).
    DocumentQuery &whereDocumentIdIn(const QStringList &ids);
    DocumentQuery &orderBy(const QString &field, bool descending = false);
    DocumentQuery &orderByDocumentId(bool descending = false);
    DocumentQuery &limit(int count);

    const StorePath &collection() const { return m_collection; }
    const std::vector<Filter> &filters() const { return m_filters; }
    const std::vector<Order> &orders() const { return m_orders; }
    std::optional<int> limitCount() const { return m_limit; }

private:
    StorePath m_collection;
    std::vector<Filter> m_filters;
    std::vector<Order> m_orders;
    std::optional<int> m_limit;
};
