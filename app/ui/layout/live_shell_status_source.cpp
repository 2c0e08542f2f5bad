/*
 * Gathers what the shell shows around the screens: organisation name and logo, unread count,
 * pending leave count and the word for clients. The constructor starts each stream with this
 * object as owner; each handler stores the latest value and emits changed(), after which listeners
 * read the getters again. The pending-leave feed is read once, during construction, so it has to
 * be installed before the object is created.
 */
#include "app/ui/layout/live_shell_status_source.h"

#include "app/models/organization_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/logger_service.h"

using namespace Qt::StringLiterals;

namespace {
LiveShellStatusSource::PendingLeaveFeed &liveStatusPendingLeaveFeed()
{
    // A function-local static is built on first use, so the feed can be installed without
    // depending on the order of static initialisation.
    static LiveShellStatusSource::PendingLeaveFeed feed;
    return feed;
}
} // namespace

void LiveShellStatusSource::setPendingLeaveFeed(PendingLeaveFeed feed)
{
    liveStatusPendingLeaveFeed() = std::move(feed);
}

LiveShellStatusSource::LiveShellStatusSource(QObject *parent) : ShellStatusSource(parent)
{
    // The word is not cached here, so passing the signal on is enough: clientsWord() reads the
    // current value.
    connect(&ChildEntityLabel::instance().plural(), &TextNotifier::changed, this, &ShellStatusSource::changed);
    followOrganisation();
    followUnread();
    followPendingLeave();
}

LiveShellStatusSource::~LiveShellStatusSource() = default;

// No value means the document is still awaited. After a first value or a failure there is always a
// name, and a failure that follows a good value keeps the last name.
std::optional<QString> LiveShellStatusSource::organisationName() const
{
    if (!m_orgArrived && !m_orgFailed)
        return std::nullopt;
    // A document without a name (a new organisation whose profile is not filled in yet) or one that
    // cannot be read still gets a header that says something true, never a lasting "Loading...".
    return m_orgName.isEmpty() ? unnamedOrganisation() : m_orgName;
}

QString LiveShellStatusSource::clientsWord() const
{
    return ChildEntityLabel::instance().plural().value();
}

void LiveShellStatusSource::followOrganisation()
{
    LiveValue<OrganizationModel> *live = liveFromStoreStart<OrganizationModel>(
        [](QObject *owner) { return FirestoreService::instance().getOrganizationStream(owner); }, this,
        u"Could not follow the organisation document"_s);
    if (!live) {
        // No signal is needed: this runs in the constructor, before anyone can have connected.
        m_orgFailed = true;
        return;
    }
    connect(live, &LiveValueSignals::changed, this, [this, live] {
        const OrganizationModel &org = live->value();
        m_orgArrived = true;
        // A name made only of spaces becomes empty here, and so counts as unnamed.
        m_orgName = org.name().trimmed();
        m_logo = org.logoUrl() && !org.logoUrl()->isEmpty() ? QUrl(*org.logoUrl()) : QUrl();
        Q_EMIT changed();
    });
    connect(live, &LiveValueSignals::failed, this, [this](const QString &error) {
        LoggerService::error(u"The organisation document stream failed"_s, error);
        m_orgFailed = true;
        Q_EMIT changed();
    });
}

void LiveShellStatusSource::followUnread()
{
    LiveValue<int> *live = liveFromStoreStart<int>(
        [](QObject *owner) { return FirestoreService::instance().streamUnreadNotificationCount(owner); }, this,
        u"Could not follow the unread notifications"_s);
    if (!live)
        return;
    connect(live, &LiveValueSignals::changed, this, [this, live] {
        m_unread = live->value();
        Q_EMIT changed();
    });
    connect(live, &LiveValueSignals::failed, this, [this](const QString &error) {
        LoggerService::error(u"The unread notifications stream failed"_s, error);
        // Unlike the organisation's name, a count is dropped on failure, so no stale number stays
        // on show.
        m_unread.reset();
        Q_EMIT changed();
    });
}

void LiveShellStatusSource::followPendingLeave()
{
    const PendingLeaveFeed &feed = liveStatusPendingLeaveFeed();
    if (!feed)
        return; // no source of the count: the badge stays away rather than showing a guess
    LiveValue<std::optional<int>> *live = feed(this);
    if (!live)
        return;
    const auto take = [this, live] {
        // Repeated values stay silent: 3 followed by 3 emits nothing, while 3 followed by no value
        // does.
        if (live->value() == m_pendingLeave)
            return;
        m_pendingLeave = live->value();
        Q_EMIT changed();
    };
    connect(live, &LiveValueSignals::changed, this, take);
    connect(live, &LiveValueSignals::failed, this, [this] {
        m_pendingLeave.reset();
        Q_EMIT changed();
    });
    // The feed may return a source that already holds a value, whose signal came before the
    // connections above; without this the badge would wait for the next change.
    if (live->hasValue())
        take();
}
