// Live snapshots of one document or one query. A watch is a child of its owner, so it stops when the
// owner goes away; cancel() stops it earlier. Values arrive only when something changed.
#pragma once

#include "platform/cloud/document_snapshot.h"

#include <QObject>
#include <QString>

#include <vector>

class DocumentWatch : public QObject
{
    Q_OBJECT
public:
    explicit DocumentWatch(QObject *owner) : QObject(owner) {}
    ~DocumentWatch() override = default;

    /// Stops delivering values and deletes the watch later. Safe to call more than once.
    virtual void cancel();
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    /// The document after a change (the first value is its state when the watch started).
    void documentChanged(const DocumentSnapshot &snapshot);
    /// The query's documents, in the query's order, after a change.
    void queryChanged(const std::vector<DocumentSnapshot> &documents);
    /// The watch failed for good (refused, malformed answer...) and delivers nothing more.
    void failed(const QString &code, const QString &message);

private:
    bool m_cancelled = false;
};
