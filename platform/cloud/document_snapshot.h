// One document as read: its path, whether it exists, its fields and the service's write time.
#pragma once

#include "app/models/doc_value.h"
#include "platform/cloud/store_path.h"

#include <QDateTime>
#include <QString>

struct DocumentSnapshot
{
    StorePath path;
    bool exists = false;
    DocMap data;          ///< empty when the document does not exist
    QDateTime updateTime; ///< UTC; invalid when the document does not exist

    QString id() const { return path.id(); }
    /// Same document, existence and fields (write times are not compared).
    bool sameContent(const DocumentSnapshot &other) const
    {
        return path == other.path && exists == other.exists && data == other.data;
    }
};
