// The employee dialog: the form of one staff member over the working values it is given, its save (handed
// to StaffRecordsService, which writes the document store first, then the server's pay terms and branch),
// the photo and, for a saved person, the app-access block (link code, WhatsApp invitation, e-mailed
// connect instructions).
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/staff_records/employee_form_state.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class FormField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QDate;
class QListView;
template<typename T>
class RecordTableModel;
class QPushButton;
class QVBoxLayout;
class AddressAutocompleteField;
class EmployeeAppAccessPanel;
class EmployeeHolidaysPanel;
class StaffRecordsSource;
struct DuplicateStaffMatch;

/// What the employee dialog reads besides its form: the organisation's terms, the sites and the last
/// WhatsApp messages, as the staff screen has them.
struct EmployeeDialogContext
{
    std::optional<OrganizationModel> organization;
    QString holidayUnit = QStringLiteral("days");
    QString currencyCode = QStringLiteral("GBP");
    QString currencySymbol = QStringLiteral("£");
    bool organizationFailed = false;
    QList<SiteModel> sites;
    bool sitesFailed = false;
    QHash<QString, WhatsAppDeliveryEntry> latestDelivery; ///< by server staff id
};

class EmployeeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeDialog)

public:
    /// Edits `form` (which outlives the dialog, as its opener holds it); saves through `source`.
    EmployeeDialog(EmployeeFormState &form, EmployeeDialogContext context, StaffRecordsSource &source, QWidget *parent);
    ~EmployeeDialog() override;

    /// Checks every field and shows the messages; true when all pass.
    bool validate();
    /// The save of the button (ignored while one runs).
    QCoro::Task<void> save();
    bool isSaving() const { return m_saving; }
    /// The record the last save wrote (with its id); none before one has.
    const std::optional<EmployeeModel> &savedRecord() const { return m_saved; }

    QCoro::Task<void> generateLinkCode();
    QCoro::Task<void> sendLinkCodeOnWhatsApp();
    QCoro::Task<void> sendConnectInstructions();
    QCoro::Task<void> uploadPhoto();

    /// The duplicate confirmation: true to save anyway; false (or none when dismissed) to go back.
    QCoro::Task<std::optional<bool>> confirmDuplicate(DuplicateStaffMatch match);
    /// Adds the days of a picked range (or one day when `last` is none) to the holiday list.
    void addHolidays(const QDate &first, const std::optional<QDate> &last = std::nullopt);

    FormField *field(const QString &name) const;
    /// The holiday dates, one row each with its remove glyph.
    QListView *holidayList() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildPhoto(QVBoxLayout *form);
    void refreshDates();
    void refreshPhone();
    void refreshRole();
    void refreshGroups();
    void refreshAccrual();
    void refreshStatusCaption();
    void collect();
    QCoro::Task<void> loadPhoto();
    QCoro::Task<void> pickDate(QString which);
    static void endSave(const QPointer<EmployeeDialog> &self);
    void showPhoto(const QByteArray &bytes, bool broken = false);

    EmployeeFormState &m_form;
    const EmployeeDialogContext m_context;
    StaffRecordsSource &m_source;
    std::optional<EmployeeModel> m_saved;
    bool m_saving = false;
    bool m_uploading = false;
    bool m_photoRequested = false;
    std::optional<QByteArray> m_uploadedPhoto;

    QPushButton *m_saveButton = nullptr;
    QLabel *m_photo = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QLineEdit *m_name = nullptr, *m_dob = nullptr, *m_start = nullptr, *m_email = nullptr, *m_mobile = nullptr;
    QComboBox *m_country = nullptr;
    QLabel *m_mobileCaption = nullptr;
    QCheckBox *m_whatsapp = nullptr;
    QLabel *m_whatsappCaption = nullptr;
    AddressAutocompleteField *m_address = nullptr;
    QLineEdit *m_username = nullptr;
    QComboBox *m_roleChoice = nullptr;
    QLineEdit *m_otherRole = nullptr;
    QComboBox *m_site = nullptr;
    QComboBox *m_employment = nullptr, *m_accrual = nullptr, *m_status = nullptr;
    QLabel *m_accrualNote = nullptr;
    QLineEdit *m_contractHours = nullptr, *m_minHours = nullptr, *m_maxHours = nullptr;
    QLineEdit *m_hourly = nullptr, *m_otThreshold = nullptr, *m_otMultiplier = nullptr, *m_otRate = nullptr;
    QLineEdit *m_entitlement = nullptr;
    QLineEdit *m_endDate = nullptr;
    EmployeeAppAccessPanel *m_appAccess = nullptr;
    EmployeeHolidaysPanel *m_holidays = nullptr;
    QWidget *m_groupsRow = nullptr;
};

namespace EmployeeDialogs {
/// The dialog of a newly issued link code: the code, its validity, Close and Copy code.
QDialog *showLinkCode(QWidget *over, const LinkCode &code);
} // namespace EmployeeDialogs
