// The document store's index: one row per document and field path (and one for the name) holding an
// order-preserving key of the value, kept in line by every write; queries read through it. For
// server/cloud/document_*.cpp only.
#pragma once

#include <QByteArray>

namespace backend {

/// The index row of a document's name has this path (no field path is a single zero byte).
inline const QByteArray kDocNamePath(1, '\0');
/// The key of that row: the same for every document, so its rows come in id order.
inline const QByteArray kDocNameRowKey(1, '\0');

} // namespace backend
