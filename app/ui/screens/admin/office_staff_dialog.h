// The add and edit dialogs of an office-staff account: user name, password, role, the admin box and the
// sensitive-HR box (usable only while the admin box is ticked, and sent as it stands either way). The
// dialog runs the write itself: a failure is shown over it and it stays open with what was typed.
#pragma once

#include "app/models/office_staff_model.h"

#include <QDialog>

#include <functional>
#include <optional>

class FormField;
class QCheckBox;
class QLabel;
class QPushButton;
struct OfficeStaffFields;
namespace QCoro {
template<typename T>
class Task;
}

class OfficeStaffDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfficeStaffDialog)

public:
    /// Sends the fields; the dialog closes when it finishes without a failure.
    using Submit = std::function<QCoro::Task<void>(OfficeStaffFields)>;

    /// Without `existing` the add dialog, with it the edit dialog of that account.
    OfficeStaffDialog(std::optional<OfficeStaffModel> existing, Submit submit, QWidget *parent = nullptr);

    /// Opens the dialog over `parent` and answers whether the account was written.
    static QCoro::Task<bool> ask(QWidget *parent, std::optional<OfficeStaffModel> existing, Submit submit);

    /// What the submit button would send now; none while the form is not complete.
    std::optional<OfficeStaffFields> fields() const;

    static QString sensitiveHrSubtitle(bool admin);

private:
    QCoro::Task<void> submitForm();

    std::optional<OfficeStaffModel> m_existing;
    Submit m_submit;
    FormField *m_username;
    FormField *m_password;
    FormField *m_role;
    QCheckBox *m_admin;
    QCheckBox *m_sensitiveHr;
    QLabel *m_sensitiveHrSubtitle;
    QPushButton *m_confirm;
};
