// An in-memory preference store for tests, which can be told to fail.
#pragma once

#include "platform/stores/preference_store.h"

#include <QHash>
#include <QVariant>

class MemoryPreferenceStore final : public PreferenceStore
{
public:
    std::optional<bool> boolValue(const QString &key) const override;
    std::optional<QString> stringValue(const QString &key) const override;
    void setBool(const QString &key, bool value) override;
    void setString(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    bool contains(const QString &key) const override;

    /// While failing, every call throws PreferenceStoreError and nothing changes.
    void setFailing(bool failing) { m_failing = failing; }

private:
    void throwIfFailing() const;

    QHash<QString, QVariant> m_values;
    bool m_failing = false;
};
