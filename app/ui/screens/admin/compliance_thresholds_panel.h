// The compliance thresholds under "Compliance Thresholds" on the admin settings page: the short-notice
// breach threshold, an optional earlier amber warning, the guaranteed-hours window and low-hours level and
// the working-time averaging period, in one form saved on request with only what changed. A period the
// server holds that is not one of the offered choices shows as a choice of its own and is kept unless
// another is picked.
#pragma once

#include "app/models/organisation/organisation_settings.h"

#include <QWidget>

#include <optional>

class AdminSettingsSource;
class FormField;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ScreenLoad;
namespace QCoro {
template<typename T>
class Task;
}

class ComplianceThresholdsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplianceThresholdsPanel)

public:
    explicit ComplianceThresholdsPanel(AdminSettingsSource &source, QWidget *parent = nullptr);
    ~ComplianceThresholdsPanel() override;

    const std::optional<ComplianceSettings> &shown() const { return m_shown; }
    bool isSaving() const { return m_saving; }

    /// The validators: an error text, or empty when the text is valid.
    static QString noticeError(const QString &text);
    static QString amberError(const QString &amberText, const QString &noticeText);
    static QString lowHoursError(const QString &text);
    /// 16.0 as "16", 16.5 as "16.5".
    static QString formatHours(double hours);

private:
    void load();
    void apply(const ComplianceSettings &settings);
    void fillPeriods(QComboBox *box, const QList<qint64> &choices, qint64 stored, qint64 fallback);
    bool validate();
    void setSaving(bool saving);
    QCoro::Task<void> save();

    AdminSettingsSource &m_source;
    ScreenLoad *m_load;
    std::optional<ComplianceSettings> m_shown;
    bool m_saving = false;
    FormField *m_notice;
    QCheckBox *m_amberOn;
    FormField *m_amber;
    QComboBox *m_ghWeeks;
    FormField *m_lowHours;
    QComboBox *m_wtrWeeks;
    QPushButton *m_save;
    QLabel *m_basis;
    QLabel *m_disclaimer;
};
