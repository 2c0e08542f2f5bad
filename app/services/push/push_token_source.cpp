/*
 * Answers each token request with none and logs the reason on the first one only.
 */
#include "app/services/push/push_token_source.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

QCoro::Task<std::optional<QString>> NoPushTokenSource::currentToken()
{
    // Static, so all instances in the process share it.
    static bool told = false;
    if (!told) {
        told = true;
        qInfo().noquote() << QStringLiteral("AdminPushService: this device has no push platform; no push token is "
                                            "registered and no push message will be received");
    }
    co_return std::nullopt;
}
