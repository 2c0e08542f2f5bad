// The one shape in which a screen receives a value that keeps changing: `changed` after each new value
// (read it with `value()`), `failed` once with a text when the source broke; nothing follows a failure.
// Services keep their own streams (document-store snapshots, rota-server polls); live_sources.h turns
// either into a LiveValue, so a screen never deals with two kinds of stream.
//
//     LiveValue<QList<NotificationModel>> *live = liveFromStore(m_source.streamNotifications(this), this);
//     connect(live, &LiveValueSignals::changed, this, [this, live] { show(live->value()); });
//     connect(live, &LiveValueSignals::failed, this, [this](const QString &error) { showError(error); });
//
// Screens usually hand the LiveValue to ScreenLoad::follow, which also picks the page to show.
#pragma once

#include <QObject>
#include <QString>

#include <any>
#include <optional>
#include <utility>

/// The signals of every LiveValue<T> (a template cannot declare its own).
class LiveValueSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveValueSignals)

public:
    explicit LiveValueSignals(QObject *owner) : QObject(owner) {}
    ~LiveValueSignals() override = default;

    bool hasValue() const { return m_hasValue; }
    bool hasFailed() const { return m_failed; }
    /// The failure's text once `failed` was sent; empty before.
    const QString &error() const { return m_error; }

    /// Reports the source broken: sends `failed` once; later values and failures are ignored.
    void fail(const QString &error)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_error = error;
        Q_EMIT failed(error);
    }

Q_SIGNALS:
    void changed();
    void failed(const QString &error);

protected:
    bool m_hasValue = false;
    bool m_failed = false;
    QString m_error;
};

/// A live value of `T`, a child of its owner: it (and whatever source it keeps) stops when the owner goes.
template<typename T>
class LiveValue final : public LiveValueSignals
{
public:
    explicit LiveValue(QObject *owner) : LiveValueSignals(owner) {}

    /// The latest value; only valid once `hasValue()`.
    const T &value() const { return *m_value; }

    /// Takes a new value and sends `changed` (ignored after a failure).
    void set(T value)
    {
        if (m_failed)
            return;
        m_value = std::move(value);
        m_hasValue = true;
        Q_EMIT changed();
    }

    /// Keeps `keepAlive` (a subscription, a handle) as long as this value lives.
    void keep(std::any keepAlive) { m_keep = std::move(keepAlive); }

private:
    std::optional<T> m_value;
    std::any m_keep;
};
