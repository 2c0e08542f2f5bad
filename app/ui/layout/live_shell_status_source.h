// The frame's status from the live sources: the organisation document and the unread in-app
// notifications from the document store, the client word from the organisation's vocabulary, and
// the pending leave requests from whatever feed start-up installed (none: no badge).
#pragma once

#include "app/ui/layout/shell_status_source.h"

#include <functional>
#include <optional>

template<typename T>
class LiveValue;

class LiveShellStatusSource final : public ShellStatusSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveShellStatusSource)

public:
    /// The live pending-leave count (none after a failed read), a child of `owner`, which stops with it.
    /// Installed by start-up once the server service offers the count.
    using PendingLeaveFeed = std::function<LiveValue<std::optional<int>> *(QObject *owner)>;
    static void setPendingLeaveFeed(PendingLeaveFeed feed);

    explicit LiveShellStatusSource(QObject *parent = nullptr);
    ~LiveShellStatusSource() override;

    std::optional<int> pendingLeaveCount() const override { return m_pendingLeave; }
    std::optional<int> unreadNotificationCount() const override { return m_unread; }
    std::optional<QString> organisationName() const override;
    QUrl logoUrl() const override { return m_logo; }
    QString clientsWord() const override;

private:
    void followOrganisation();
    void followUnread();
    void followPendingLeave();

    bool m_orgArrived = false;
    bool m_orgFailed = false;
    QString m_orgName;
    QUrl m_logo;
    std::optional<int> m_unread;
    std::optional<int> m_pendingLeave;
};
