/*
 * Keeps preferences in QSettings, either the user's native settings or a given INI file. Reads go
 * straight to QSettings and tell a missing key from a stored value. Changes are first made in
 * QSettings and then flushed by commit, which turns an error status into an exception.
 */
#include "platform/stores/settings_preference_store.h"

#include <QSettings>

SettingsPreferenceStore::SettingsPreferenceStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrin"),
                                             QStringLiteral("Tavrin")))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

// Defined here because deleting m_settings needs the complete QSettings type, which the header
// only declares.
SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<bool> SettingsPreferenceStore::boolValue(const QString &key) const
{
    // A missing key yields an invalid variant, which keeps "not stored" apart from a stored false.
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    // An INI file holds text, so a saved bool may come back as the string "false"; toBool reads
    // that as false.
    return value.toBool();
}

std::optional<QString> SettingsPreferenceStore::stringValue(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferenceStore::setBool(const QString &key, bool value)
{
    m_settings->setValue(key, value);
    commit();
}

void SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    commit();
}

void SettingsPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    commit();
}

bool SettingsPreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void SettingsPreferenceStore::commit()
{
    // setValue and remove report no error themselves; sync writes the pending changes at once, so
    // that the status below can tell of a failed write.
    m_settings->sync();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw PreferenceStoreError("the preferences could not be written (access denied)");
    case QSettings::FormatError:
        throw PreferenceStoreError("the preferences file is damaged");
    }
}
