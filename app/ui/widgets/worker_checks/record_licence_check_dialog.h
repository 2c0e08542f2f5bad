// The dialog in which an office user records one driving licence check of one worker: how the licence
// was checked, what was found, the day, the DVLA check code when one was used, and the optional licence
// details. It gives back a LicenceCheckDraft and sends nothing itself; the driving licence card sends it.
// Opened from a code request it comes filled with the driver's code.
//
// Object names: "licenceCheckType", "licenceOutcome", "licenceCheckedOn", "licenceCheckCode",
// "licenceNumber", "licenceCategories", "licenceValidUntil", "licencePoints", "licenceEndorsements",
// "licenceNotes", "licenceRecordCancel", "licenceRecordSubmit".
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class DateChoiceButton;
class FormField;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
struct DrivingLicenceCheckInput;
namespace QCoro {
template<typename T>
class Task;
}

/// One check as the user entered it: texts trimmed, none when empty.
struct LicenceCheckDraft
{
    QString checkType{};
    QDate checkedOn{};
    QString outcome{};
    std::optional<QString> checkCode{};
    std::optional<QDate> checkCodeGeneratedOn{}; ///< from the code request, never typed
    std::optional<QString> licenceNumber{};
    std::optional<QString> entitlementCategories{};
    std::optional<QDate> licenceValidUntil{};
    std::optional<QString> penaltyPoints{};
    std::optional<QString> endorsements{};
    std::optional<QString> notes{};
    bool operator==(const LicenceCheckDraft &) const = default;
};

/// What the server is asked to record for `staffId`. The check code and its generation day go only with an
/// online check: a code typed and then left behind by a change of method is not evidence of that check.
DrivingLicenceCheckInput licenceCheckInput(const LicenceCheckDraft &draft, const QString &staffId,
                                           const std::optional<QString> &requestId);

class RecordLicenceCheckDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordLicenceCheckDialog)

public:
    /// Only the date of `today` counts: the default day of the check and the last one the picker offers.
    RecordLicenceCheckDialog(const QString &workerName, const QDate &today, std::optional<QString> code = std::nullopt,
                             std::optional<QDate> codeGeneratedOn = std::nullopt, QWidget *parent = nullptr);

    /// What the dialog holds now; "Record" closes with it.
    LicenceCheckDraft draft() const;
    QString checkType() const;

private:
    void showFieldsOfType();

    std::optional<QDate> m_codeGeneratedOn;
    QComboBox *m_checkType;
    QComboBox *m_outcome;
    DateChoiceButton *m_checkedOn;
    FormField *m_codeField;
    QLineEdit *m_code;
    QLineEdit *m_licenceNumber;
    QLineEdit *m_categories;
    DateChoiceButton *m_validUntil;
    QLineEdit *m_points;
    QLineEdit *m_endorsements;
    QPlainTextEdit *m_notes;
};

/// Opens the dialog window-modal over `parent`; gives the draft on "Record", none on "Cancel" or when it is
/// dismissed.
QCoro::Task<std::optional<LicenceCheckDraft>> showRecordLicenceCheckDialog(QWidget *parent, QString workerName,
                                                                           QDate today,
                                                                           std::optional<QString> code = std::nullopt,
                                                                           std::optional<QDate> codeGeneratedOn = {});
