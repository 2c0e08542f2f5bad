// The preference store over QSettings (the registry on Windows, an INI file elsewhere).
#pragma once

#include "platform/stores/preference_store.h"

class QSettings;

class SettingsPreferenceStore final : public PreferenceStore
{
public:
    /// The user's native settings of the application.
    SettingsPreferenceStore();
    /// An INI file at `path` (tests and portable installs).
    explicit SettingsPreferenceStore(const QString &path);
    ~SettingsPreferenceStore() override;

    std::optional<bool> boolValue(const QString &key) const override;
    std::optional<QString> stringValue(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    bool contains(const QString &key) const override;

private:
    /// Flushes and throws PreferenceStoreError when the settings could not be written.
    void commit();

    std::unique_ptr<QSettings> m_settings;
};
