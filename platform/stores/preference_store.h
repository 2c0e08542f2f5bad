// The preference store (remember-me, theme, lock markers): synchronous, the platform's own settings.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

/// The preference store could not be read or did not take a change.
class PreferenceStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Every member may throw PreferenceStoreError.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<bool> boolValue(const QString &key) const = 0;
    virtual std::optional<QString> stringValue(const QString &key) const = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual bool contains(const QString &key) const = 0;

    /// The process-wide store: QSettings unless a test installed another.
    static PreferenceStore &instance();
    static void install(std::unique_ptr<PreferenceStore> store); ///< tests; nullptr restores the default
};
