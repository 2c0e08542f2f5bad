/*
 * Collects document writes in call order; nothing is sent here. The public methods hand their kind
 * to add, which does the checking, and return the batch so calls can be chained.
 */
#include "platform/cloud/write_batch.h"

#include "platform/cloud/cloud_error.h"

WriteBatch &WriteBatch::set(const StorePath &document, const DocMap &data)
{
    add(Kind::Set, document, data);
    return *this;
}

WriteBatch &WriteBatch::merge(const StorePath &document, const DocMap &data)
{
    add(Kind::Merge, document, data);
    return *this;
}

WriteBatch &WriteBatch::update(const StorePath &document, const DocMap &fields)
{
    add(Kind::Update, document, fields);
    return *this;
}

WriteBatch &WriteBatch::remove(const StorePath &document)
{
    add(Kind::Delete, document, DocMap());
    return *this;
}

void WriteBatch::add(Kind kind, const StorePath &document, const DocMap &data)
{
    if (!document.isDocument())
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("Not a document path: ") + document.toString());
    // Both checks run before the write is stored, so the 501st throws and leaves the first 500 in
    // place.
    if (size() >= maxWrites)
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("A write batch holds at most 500 writes"));
    m_writes.push_back({kind, document, data});
}
