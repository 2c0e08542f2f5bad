// Where this device's push token comes from: the platform's push client sits behind this interface.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

class PushTokenSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PushTokenSource() override = default;

    /// The device's current token, or none when the device cannot receive push messages.
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;

Q_SIGNALS:
    /// The platform replaced the device's token with `token`.
    void tokenRefreshed(const QString &token);
};

/// A device without a push platform (the desktop build): never a token, so nothing is registered and
/// no push message ever arrives. Says so once per process.
class NoPushTokenSource final : public PushTokenSource
{
    Q_OBJECT
public:
    using PushTokenSource::PushTokenSource;
    QCoro::Task<std::optional<QString>> currentToken() override;
};
