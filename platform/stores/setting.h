// One typed preference: its key and its value when nothing is stored. Declared once (see
// app/services/app_settings.h) and read or written through the preference store, so no key is spelled
// twice and every reader agrees on the default.
#pragma once

#include "platform/stores/preference_store.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>

/// `T` is bool or QString (what the preference store holds). A QString setting's default is held as a
/// QStringView, so declarations stay constexpr:
///   inline constexpr Setting<bool> rememberMe{u"remember_me", true};
/// Every member that touches the store may throw PreferenceStoreError; `valueOrDefault` never throws.
template<typename T>
class Setting
{
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, QString>, "the preference store holds bool or QString");

public:
    using Default = std::conditional_t<std::is_same_v<T, QString>, QStringView, T>;

    constexpr Setting(QStringView key, Default defaultValue) : m_key(key), m_default(defaultValue) {}

    QString key() const { return m_key.toString(); }
    T defaultValue() const
    {
        if constexpr (std::is_same_v<T, QString>)
            return m_default.toString();
        else
            return m_default;
    }

    /// The stored value, none when the key is missing.
    std::optional<T> stored(PreferenceStore &store = PreferenceStore::instance()) const
    {
        if constexpr (std::is_same_v<T, QString>)
            return store.stringValue(key());
        else
            return store.boolValue(key());
    }
    /// The stored value or the default.
    T value(PreferenceStore &store = PreferenceStore::instance()) const
    {
        std::optional<T> v = stored(store);
        return v ? *v : defaultValue();
    }
    /// The stored value, the default when it is missing or cannot be read.
    T valueOrDefault(PreferenceStore &store = PreferenceStore::instance()) const noexcept
    {
        try {
            return value(store);
        } catch (...) {
            return defaultValue();
        }
    }
    void set(const T &value, PreferenceStore &store = PreferenceStore::instance()) const
    {
        if constexpr (std::is_same_v<T, QString>)
            store.setString(key(), value);
        else
            store.setBool(key(), value);
    }
    void remove(PreferenceStore &store = PreferenceStore::instance()) const { store.remove(key()); }

private:
    QStringView m_key;
    Default m_default;
};
