// The organisation profile destination ("Org Profile", admins only): the organisation's name, type and
// care regulator, logo, organisation code, address and regulator registration, contact details, leave
// and pay defaults, admin notifications and directors. The form joins the rota server's profile (a
// polling stream, copied into the form once per visit) and the organisation document (read once per
// visit); a save writes the server first and the document second.
#pragma once

#include "app/models/organisation/organisation_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/organisation_profile_form.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/ui/layout/leave_question.h"
#include "app/ui/layout/shell_screen.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class CqcRegistrationSection;
class FormField;
class OrganizationProfileSource;
class AddressAutocompleteField;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ScreenLoad;
struct HolidayUnitChangeNeedsAcknowledgement;
struct DirectorRow;
template<typename T>
class RecordTableModel;

class OrganizationProfileScreen final : public ShellScreen, public LeaveQuestion
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrganizationProfileScreen)

public:
    /// A null source is the shared one.
    explicit OrganizationProfileScreen(QWidget *parent = nullptr, OrganizationProfileSource *source = nullptr);
    ~OrganizationProfileScreen() override;

    static void registerForOrgProfile();

    /// Checks the form and saves it to both stores; "Still loading — try again in a moment." while the
    /// form is not on screen.
    QCoro::Task<void> save();
    /// Lets the user pick a picture, re-encodes it as JPEG and uploads it; the new address is used from
    /// the next save.
    QCoro::Task<void> pickLogo();
    /// Asks for a director's name and role and adds them to the list (saved with the profile).
    QCoro::Task<void> addDirector();
    /// Puts the organisation code on the clipboard.
    void copyCode();

    ScreenLoad *screenLoad() const { return m_load; }
    QAction *saveAction() const { return m_save; }
    bool isBusy() const { return m_busy; }
    /// Whether the form itself is on screen (not loading, not the error view, not busy).
    bool isFormShown() const;
    /// The form as the widgets hold it now.
    OrganisationProfileForm currentForm();

    /// True once the form is on screen and differs from what was loaded or last saved.
    bool hasWorkToLose() const override;
    /// "Discard unsaved changes?"; true when the user gives the edits up.
    QCoro::Task<bool> confirmLeave() override;
    void workGivenUp() override;

private:
    void loadDocument();
    void takeDocument(const OrganizationModel &organization);
    void takeProfile(const OrganisationModel &profile);
    void takeStreamError(const QString &error);
    void copyServerFields(const OrganisationModel &profile);
    void refreshPage();
    void refreshConditional();
    void refreshSectorItems();
    void refreshRegulatorItems();
    void refreshCode();
    void refreshLogo();
    void refreshDirectors();
    void readForm();
    void readFormInto(OrganisationProfileForm &form) const;
    /// What a leave would lose: every value the user can change on the form.
    QStringList editableValues(const OrganisationProfileForm &form) const;
    /// Takes the form as it is now as the unchanged state.
    void markUnchanged();
    bool showErrors(const OrganisationProfileErrors &errors);
    void requestRegistration();
    bool selectedRegulatorAppliesInEngland() const;
    std::function<QCoro::Task<void>()> saveTask(bool *saved);
    std::function<QCoro::Task<void>()> uploadTask(QByteArray bytes);
    QCoro::Task<void> runSave(bool *saved);
    QCoro::Task<void> runUpload(QByteArray bytes);
    QCoro::Task<bool> confirmHolidayUnitChange(HolidayUnitChangeNeedsAcknowledgement change);
    QCoro::Task<void> loadRegistration(quint64 generation);
    QCoro::Task<void> loadLogo(QString url, quint64 generation);
    QWidget *buildForm();

    OrganizationProfileSource &m_source;
    std::unique_ptr<PollStream<OrganisationModel>> m_stream;
    PollStream<OrganisationModel>::Subscription m_subscription;

    OrganisationProfileForm m_form;
    std::optional<OrganisationModel> m_latest;
    std::optional<OrganizationModel> m_document;
    std::optional<QString> m_streamError;
    bool m_documentLoaded = false;
    bool m_serverCopied = false;
    bool m_busy = false;
    bool m_logoAwaitingSave = false;
    std::optional<QStringList> m_unchanged; ///< the form as loaded or last saved; none until it is on screen
    quint64 m_registrationGeneration = 0;
    quint64 m_logoGeneration = 0;
    int m_nextDirectorId = 1;

    ScreenLoad *m_load;
    QStackedWidget *m_pages;
    QWidget *m_waitingPage;
    QWidget *m_formPage;
    QWidget *m_errorPage;
    QLabel *m_errorDetail;
    QAction *m_save;

    QLabel *m_logo = nullptr;
    QWidget *m_logoNote = nullptr;
    QLabel *m_code = nullptr;
    QToolButton *m_copyCode = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_sector = nullptr;
    QComboBox *m_regulator = nullptr;
    FormField *m_regulatorField = nullptr;
    QWidget *m_scopeNotice = nullptr;
    AddressAutocompleteField *m_address = nullptr;
    CqcRegistrationSection *m_cqc = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_website = nullptr;
    QPushButton *m_days = nullptr;
    QPushButton *m_hours = nullptr;
    QComboBox *m_month = nullptr;
    QLineEdit *m_minBookable = nullptr;
    FormField *m_minBookableField = nullptr;
    QCheckBox *m_carryOver = nullptr;
    QLineEdit *m_cap = nullptr;
    FormField *m_capField = nullptr;
    QLabel *m_capSuffix = nullptr;
    QComboBox *m_currency = nullptr;
    QLineEdit *m_hourlyRate = nullptr;
    QLineEdit *m_otThreshold = nullptr;
    QLineEdit *m_otMultiplier = nullptr;
    QLineEdit *m_otRate = nullptr;
    QLabel *m_hourlyPrefix = nullptr;
    QLabel *m_otRatePrefix = nullptr;
    FormField *m_otRateField = nullptr;
    QLabel *m_notificationsNote = nullptr;
    QCheckBox *m_notifyLeave = nullptr;
    QCheckBox *m_notifyAvailability = nullptr;
    QCheckBox *m_notifySwaps = nullptr;
    QCheckBox *m_notifyProfileEdits = nullptr;
    QLabel *m_availabilitySubtitle = nullptr;
    QLabel *m_profileEditsSubtitle = nullptr;
    QListView *m_directors = nullptr;
    RecordTableModel<DirectorRow> *m_directorModel = nullptr;
    QList<FormField *> m_fields;
};
