// What the main layout's frame shows besides the destinations: the pending-leave count, the unread
// notification count and the organisation's name and logo. A count that is not known is none.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ShellStatusSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShellStatusSource() override = default;

    /// Pending leave requests; none while not loaded or after a failure.
    virtual std::optional<int> pendingLeaveCount() const { return std::nullopt; }
    /// Unread in-app notifications; none while not loaded or after a failure.
    virtual std::optional<int> unreadNotificationCount() const { return std::nullopt; }
    /// The organisation's name; none until the organisation document has arrived.
    virtual std::optional<QString> organisationName() const { return std::nullopt; }
    /// The organisation's logo address; empty when it has none.
    virtual QUrl logoUrl() const { return {}; }
    /// The organisation's plural word for clients ("Clients" by default).
    virtual QString clientsWord() const { return QStringLiteral("Clients"); }

    /// Makes the source the layout uses from now on (start-up wiring; tests). nullptr restores the
    /// built-in source, which knows nothing.
    using Factory = std::function<std::unique_ptr<ShellStatusSource>()>;
    static void setFactory(Factory factory);
    static std::unique_ptr<ShellStatusSource> create();

    /// The header's name for an organisation whose document names none (or cannot be read).
    static QString unnamedOrganisation();

Q_SIGNALS:
    void changed();
};

/// A frame badge's text: empty at 0 or when not known, the number up to 99, "99+" from 100.
QString shellBadgeText(std::optional<int> count);
