// An atomic group of document writes, committed at once by DocumentStore::commit.
#pragma once

#include "app/models/doc_value.h"
#include "platform/cloud/store_path.h"

#include <vector>

class WriteBatch
{
public:
    static constexpr int maxWrites = 500;

    enum class Kind { Set, Merge, Update, Delete };
    struct Write
    {
        Kind kind;
        StorePath path;
        DocMap data;
    };

    // Each throws DocumentStoreError ("INVALID_ARGUMENT") for a path that is not a document, and
    // for the write that would pass maxWrites (the batch keeps the writes it had).
    /// Replaces the document (creating it).
    WriteBatch &set(const StorePath &document, const DocMap &data);
    /// Writes the given fields, keeping the others; nested maps merge (creating the document).
    WriteBatch &merge(const StorePath &document, const DocMap &data);
    /// Writes the given fields (keys may be dotted paths) of a document that must exist.
    WriteBatch &update(const StorePath &document, const DocMap &fields);
    WriteBatch &remove(const StorePath &document);

    const std::vector<Write> &writes() const { return m_writes; }
    int size() const { return int(m_writes.size()); }
    bool isEmpty() const { return m_writes.empty(); }

private:
    void add(Kind kind, const StorePath &document, const DocMap &data);
    std::vector<Write> m_writes;
};
