// Callable cloud functions over HTTPS: one POST of {"data": ...} with the ID token as bearer.
#pragma once

#include "platform/cloud/callable_functions.h"
#include "platform/cloud/cloud_options.h"

#include <QPointer>

class CloudAuth;

class RestCallableFunctions final : public CallableFunctions
{
public:
    static constexpr int defaultTimeoutMs = 60000;

    /// `auth` gives the ID token; without a signed-in user no request is sent ("unauthenticated").
    RestCallableFunctions(const CloudOptions &options, CloudAuth *auth, int timeoutMs = defaultTimeoutMs);

    QCoro::Task<nlohmann::ordered_json> call(const QString &name, const nlohmann::ordered_json &data,
                                             Result expected) override;

private:
    CloudOptions m_options;
    QPointer<CloudAuth> m_auth;
    int m_timeoutMs;
};
