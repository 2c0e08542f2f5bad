// The process-wide "organisation signed out" signal: every cache that belongs to one organisation
// (id maps, vocabulary, profile pack, reference caches) connects to it and resets itself.
#pragma once

#include <QObject>

class OrgSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrgSignals)

public:
    static OrgSignals &instance();

Q_SIGNALS:
    /// The organisation account signed out, or a different one signed in.
    void organisationSignedOut();

private:
    OrgSignals() = default;
};
