// Every preference the program keeps, one declaration each. Keys are what earlier releases stored, so
// values already saved are still read; never rename one.
#pragma once

#include "platform/stores/setting.h"

namespace AppSettings {
/// Keep the organisation signed in across starts; when false, start-up signs the account out.
inline constexpr Setting<bool> rememberMe{u"remember_me", true};
/// "light" or "dark"; anything else reads as light.
inline constexpr Setting<QString> themeMode{u"theme_mode", u"light"};
/// A PIN has been set for the app lock (the PIN itself is in the protected store).
inline constexpr Setting<bool> appLockConfigured{u"tv_lock_configured", false};
/// A sealed session is kept in the protected store.
inline constexpr Setting<bool> sessionBlobPresent{u"tv_session_blob_present", false};
/// Scheme and host of the address lookup service (its key is in the protected store).
inline constexpr Setting<QString> placesBaseUrl{u"places/baseUrl", u"https://places.googleapis.com"};
/// An address lookup key put into the settings file by hand; moved to the protected store at start.
inline constexpr Setting<QString> placesApiKeyToMove{u"places/apiKey", u""};
/// Scheme and host of the publisher's web site (its privacy policy is "/privacy-policy" there).
inline constexpr Setting<QString> publisherSite{u"publisher/site", u"https://tavrin.co.uk"};
} // namespace AppSettings
