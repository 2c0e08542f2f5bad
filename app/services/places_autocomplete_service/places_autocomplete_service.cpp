/*
 * Moves the lookup key from the settings into the protected store, holds it in memory and builds
 * web clients from it. load has to finish before makeApi can give a client, because m_key stays
 * empty until then. The base address, by contrast, is read from the settings on each makeApi call.
 */
#include "app/services/places_autocomplete_service/places_autocomplete_service.h"

#include "app/services/app_settings.h"
#include "app/services/logger_service.h"
#include "app/services/places_autocomplete_service/google_places_api.h"
#include "platform/stores/protected_store.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

ServiceHolder<PlacesAutocompleteService> &PlacesAutocompleteService::holder()
{
    static ServiceHolder<PlacesAutocompleteService> h(AppServices::Tier::services,
                                                      [] { return std::make_unique<PlacesAutocompleteService>(); });
    return h;
}

PlacesAutocompleteService &PlacesAutocompleteService::instance()
{
    return holder().instance();
}

QCoro::Task<void> PlacesAutocompleteService::load()
{
    const QString key = QString::fromUtf16(protectedKey);
    ProtectedStore &secrets = ProtectedStore::instance();
    try {
        // A setting of only blanks counts as no key. If the write below throws, the setting stays
        // and the next load tries again.
        const QString inSettings = AppSettings::placesApiKeyToMove.valueOrDefault().trimmed();
        if (!inSettings.isEmpty()) {
            co_await secrets.write(key, inSettings);
            AppSettings::placesApiKeyToMove.remove(); // only once the protected store holds it
        }
    } catch (...) {
        LoggerService::error(u"Could not move the address lookup key to the protected store"_s,
                             std::current_exception());
    }
    // A separate try, so a failed move still lets a key stored earlier be read.
    try {
        m_key = (co_await secrets.read(key)).value_or(QString()).trimmed();
    } catch (...) {
        m_key.clear();
        LoggerService::error(u"Could not read the address lookup key"_s, std::current_exception());
    }
}

std::shared_ptr<GooglePlacesApi> PlacesAutocompleteService::makeApi() const
{
    if (m_key.isEmpty())
        return nullptr;
    const QUrl base(AppSettings::placesBaseUrl.valueOrDefault().trimmed());
    // A host name typed without a scheme parses as a path, leaving scheme and host empty, so it
    // gives no client.
    if (!base.isValid() || (base.scheme() != u"https"_s && base.scheme() != u"http"_s) || base.host().isEmpty())
        return nullptr;
    return std::make_shared<GooglePlacesApi>(base, m_key);
}
