// The optional features of the organisation under "Optional Features" on the admin settings page: one
// switch per feature, the no-show threshold and the two check-in tolerances. Every change is saved at
// once. A save reads the record afresh and changes only the field that was touched before writing it
// whole, so a value another admin or the priority settings set meanwhile is kept.
#pragma once

#include "app/models/organisation/organisation_settings.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class AdminSettingsSource;
class FormField;
class QCheckBox;
class QLabel;
class QLineEdit;
class ScreenLoad;
namespace QCoro {
template<typename T>
class Task;
}

class OptionalFeaturesPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionalFeaturesPanel)

public:
    explicit OptionalFeaturesPanel(AdminSettingsSource &source, QWidget *parent = nullptr);
    ~OptionalFeaturesPanel() override;

    /// The record on show; none before the load answered.
    const std::optional<OrgFeatureToggles> &shown() const { return m_shown; }
    bool isSaving() const { return m_saving; }

    static QString toleranceError();
    static QString thresholdMessage();

private:
    using Change = std::function<void(OrgFeatureToggles &)>;

    void load();
    void render();
    void takeRecord(const OrgFeatureToggles &record);
    QCheckBox *addSwitch(const QString &key, const QString &title, const QString &subtitle,
                         bool OrgFeatureToggles::*field);
    QCoro::Task<void> save(Change change);
    void commitTolerance(bool early);
    void commitThreshold();

    AdminSettingsSource &m_source;
    ScreenLoad *m_load;
    QWidget *m_card;
    std::optional<OrgFeatureToggles> m_shown;
    bool m_saving = false;
    QHash<QCheckBox *, bool OrgFeatureToggles::*> m_switches;
    QHash<QString, QWidget *> m_rowByKey;
    FormField *m_threshold = nullptr;
    FormField *m_early = nullptr;
    FormField *m_late = nullptr;
    QWidget *m_tolerances = nullptr;
};
