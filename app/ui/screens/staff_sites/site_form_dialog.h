// The form of one site: name, address, time zone, sector, check-in radius and position. A new site
// is created with all of it; an edit sends only what changed. A refused save stays open with the reason.
#pragma once

#include "app/models/site_model.h"
#include "app/ui/screens/staff_sites/site_form_rules.h"

#include <QDialog>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AddressAutocompleteField;
class BusySpinner;
class FormField;
class QComboBox;
class QLabel;
class QPushButton;
class SitesSource;

class SiteFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SiteFormDialog)

public:
    SiteFormDialog(std::optional<SiteModel> site, SitesSource &source, QWidget *parent = nullptr);
    ~SiteFormDialog() override;

    /// The form's texts and choices as they stand.
    SiteFormValues values() const;
    bool validate();
    /// Creates or updates the site; on success closes and emits `succeeded`.
    QCoro::Task<void> save();

    FormField *nameField() const { return m_name; }
    AddressAutocompleteField *addressBox() const { return m_address; }
    FormField *addressField() const { return m_addressField; }
    QComboBox *timeZoneBox() const { return m_timeZone; }
    FormField *timeZoneField() const { return m_timeZoneField; }
    QComboBox *sectorBox() const { return m_sector; }
    FormField *radiusField() const { return m_radius; }
    FormField *latitudeField() const { return m_latitude; }
    FormField *longitudeField() const { return m_longitude; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *setupNote() const { return m_setupNote; }
    QPushButton *saveButton() const { return m_save; }
    bool saving() const { return m_saving; }

Q_SIGNALS:
    /// "Site created." or "Site updated."
    void succeeded(const QString &message);

private:
    void setSaving(bool saving);

    std::optional<SiteModel> m_site;
    SitesSource &m_source;
    QString m_timeZoneValue;
    bool m_saving = false;

    QLabel *m_setupNote = nullptr;
    FormField *m_name = nullptr;
    AddressAutocompleteField *m_address = nullptr;
    FormField *m_addressField = nullptr;
    QComboBox *m_timeZone = nullptr;
    FormField *m_timeZoneField = nullptr;
    QComboBox *m_sector = nullptr;
    FormField *m_radius = nullptr;
    FormField *m_latitude = nullptr;
    FormField *m_longitude = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    BusySpinner *m_spinner = nullptr;
};
