// The client record dialog: adds a client or edits one (name, initials, address, the check-in position
// and radius, the site on the rota server, the staff per shift pattern, the key worker and the group).
// Its save goes to StaffRecordsService (the document store first, only the keys it edits for an existing
// client, then the mirror to the rota server with its position and the move to the chosen site); the
// dialog says in one bar how far it got.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AddressAutocompleteField;
class ClientsSource;
class FormField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// What the dialog is opened with (read before it shows).
struct ClientDialogInputs
{
    std::optional<ServiceUserModel> client;
    QList<ShiftPattern> patterns;
    QList<EmployeeModel> staff;
    QList<SiteModel> sites;
    bool sitesUnreadable = false;
    std::optional<QString> openingBranch;
};

class ClientRecordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientRecordDialog)

public:
    /// `barAnchor` is the widget over whose window the save's bar shows (none once it is gone).
    ClientRecordDialog(ClientDialogInputs inputs, ClientsSource &source, QWidget *barAnchor, QWidget *parent = nullptr);
    ~ClientRecordDialog() override;

    /// The reads before the dialog opens: patterns (a failure shows "Failed to load shifts: " over
    /// `context` and gives none), staff and sites (failures tolerated), the opening branch. None also
    /// when `context` went away meanwhile.
    static QCoro::Task<std::optional<ClientDialogInputs>> prepare(ClientsSource &source, QPointer<QWidget> context,
                                                                  std::optional<ServiceUserModel> client);
    /// The site an existing client belongs to on the server (resolving it first when needed), or for a
    /// new client the default site (else the first); none with fewer than two sites or on any failure.
    static QCoro::Task<std::optional<QString>>
    currentBranchIdFor(ClientsSource &source, std::optional<ServiceUserModel> client, QList<SiteModel> sites);

    /// Runs every field's check; true when all pass.
    bool validate();
    /// The save button's work (ignored while one runs).
    QCoro::Task<void> save();
    /// The client the last save wrote (with its id); none before one has.
    const std::optional<ServiceUserModel> &savedRecord() const { return m_saved; }

    FormField *nameField() const { return m_name; }
    FormField *initialsField() const { return m_initials; }
    AddressAutocompleteField *addressBox() const { return m_address; }
    FormField *latitudeField() const { return m_latitude; }
    FormField *longitudeField() const { return m_longitude; }
    FormField *radiusField() const { return m_radius; }
    QComboBox *siteBox() const { return m_site; }
    QLabel *siteCaption() const { return m_siteCaption; }
    QLabel *sitesUnreadableText() const { return m_sitesUnreadable; }
    QComboBox *keyWorkerBox() const { return m_keyWorker; }
    QLabel *keyWorkerCaption() const { return m_keyWorkerCaption; }
    QComboBox *groupBox() const { return m_group; }
    FormField *groupField() const { return m_groupField; }
    QLabel *groupCaption() const { return m_groupCaption; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *fallbackNote() const { return m_fallbackNote; }
    /// The tick box and the count box of one loaded pattern.
    QCheckBox *patternTick(const QString &patternId) const;
    FormField *patternCount(const QString &patternId) const;
    const QStringList &selectedPatterns() const { return m_selected; }
    /// The site chosen in the drop-down (starts at the opening branch).
    const std::optional<QString> &chosenBranch() const { return m_chosenBranch; }
    /// Sets the two position boxes as a picked place does (only when it has both coordinates).
    void takePickedPlace(const QString &address, std::optional<double> latitude, std::optional<double> longitude);

private:
    struct PatternRow
    {
        QCheckBox *tick;
        FormField *count;
    };

    void build();
    void buildSiteField(class QVBoxLayout *layout);
    void buildPatternRows(class QVBoxLayout *layout);
    void buildKeyWorker(class QVBoxLayout *layout);
    void buildGroup(class QVBoxLayout *layout);
    ServiceUserModel recordToSave() const;

    ClientDialogInputs m_in;
    ClientsSource &m_source;
    QPointer<QWidget> m_barAnchor;
    bool m_editing;
    bool m_saving = false;
    std::optional<ServiceUserModel> m_saved;
    QStringList m_selected;
    std::optional<QString> m_chosenBranch;
    QString m_groupValue;
    std::optional<QString> m_keyWorkerValue;

    FormField *m_name = nullptr;
    FormField *m_initials = nullptr;
    AddressAutocompleteField *m_address = nullptr;
    FormField *m_latitude = nullptr;
    FormField *m_longitude = nullptr;
    FormField *m_radius = nullptr;
    QComboBox *m_site = nullptr;
    QLabel *m_siteCaption = nullptr;
    QLabel *m_sitesUnreadable = nullptr;
    QLabel *m_fallbackNote = nullptr;
    QComboBox *m_keyWorker = nullptr;
    QLabel *m_keyWorkerCaption = nullptr;
    QComboBox *m_group = nullptr;
    FormField *m_groupField = nullptr;
    QLabel *m_groupCaption = nullptr;
    QPushButton *m_save = nullptr;
    QMap<QString, PatternRow> m_rows;
};
