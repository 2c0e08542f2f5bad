// Where the address lookup gets its configuration: the service's base address is a setting, its key
// lives in the protected store (a key found in the settings file is moved there at start). Forms ask
// `makeApi` for a client; with no key there is none and the address fields stay plain text boxes that
// send nothing. The key is never logged or shown.
#pragma once

#include "app/base/service_holder.h"

#include <QString>

#include <memory>

namespace QCoro {
template<typename T>
class Task;
}
class GooglePlacesApi;

class PlacesAutocompleteService
{
public:
    /// The protected store's key of the lookup key.
    static constexpr const char16_t *protectedKey = u"places/apiKey";

    /// Moves a key from the settings file to the protected store, then reads it. Never throws: a store
    /// that cannot be read leaves the lookup off for this run.
    QCoro::Task<void> load();

    bool isConfigured() const { return !m_key.isEmpty(); }
    /// A client of the configured service, or none without a key.
    std::shared_ptr<GooglePlacesApi> makeApi() const;

    static PlacesAutocompleteService &instance();
    static ServiceHolder<PlacesAutocompleteService> &holder();

private:
    QString m_key;
};
