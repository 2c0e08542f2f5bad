// "Add a sponsorship" / "Correct the record": the worker (new records only), the route, the CoS number,
// the start day and the permission's last day, the salary and hours the CoS states and notes, checked
// as they are typed. It hands back what was entered and calls no server itself.
//
// Object names: "sponsorshipStaffPicker", "sponsorshipRoutePicker", "cosNumberField",
// "sponsorshipStartField", "visaExpiryField", "cosSalaryField", "cosHoursField", "sponsorshipNotesField",
// "saveSponsorship"; the dialog "sponsorshipFormDialog".
#pragma once

#include "app/models/employee_model.h"
#include "app/models/worker_checks/sponsorship_records.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class DateChoiceButton;
class FormField;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

/// What "Save" hands back: trimmed texts, the salary in whole pence, the hours as a real.
struct SponsorshipFormResult
{
    std::optional<QString> employeeId{}; ///< the chosen worker; none when correcting
    QString route{};
    QString cosNumber{};
    QDate startedOn{};
    std::optional<QDate> visaExpiresOn{};
    std::optional<qint64> salaryPence{};
    std::optional<double> hoursPerWeek{};
    QString notes{};
    bool operator==(const SponsorshipFormResult &) const = default;
};

class SponsorshipFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SponsorshipFormDialog)

public:
    /// Adds a record when `existing` is none (the first staff member preselected), else corrects it.
    SponsorshipFormDialog(const QList<EmployeeModel> &staff, const QDate &today,
                          const std::optional<SponsorshipModel> &existing, QWidget *parent);

    /// Opens the dialog over `parent` (no nested event loop); none after Cancel or when dismissed.
    static QCoro::Task<std::optional<SponsorshipFormResult>> ask(QWidget *parent, QList<EmployeeModel> staff,
                                                                 QDate today, std::optional<SponsorshipModel> existing);

    /// Whether "Save" is enabled: a CoS number, valid salary and hours, and a worker when adding.
    bool isValid() const;
    std::optional<QString> salaryError() const;
    std::optional<QString> hoursError() const;
    /// What "Save" would hand back now.
    SponsorshipFormResult currentResult() const;
    const std::optional<SponsorshipFormResult> &result() const { return m_result; }

    /// The salary as the form starts from it when correcting: pence / 100 with two decimals, no grouping.
    static QString salaryText(const std::optional<qint64> &pence);
    /// The hours as the form starts from it: the shortest text of the real, always with a point (40.0).
    static QString hoursText(const std::optional<double> &hours);

private:
    void refresh();
    void submit();

    const bool m_adding;
    std::optional<QString> m_employeeId;
    QString m_route;
    std::optional<SponsorshipFormResult> m_result;
    QComboBox *m_staff = nullptr;
    QComboBox *m_routes;
    QLineEdit *m_cos;
    DateChoiceButton *m_start;
    DateChoiceButton *m_expiry;
    FormField *m_salary;
    FormField *m_hours;
    QPlainTextEdit *m_notes;
    QPushButton *m_save;
};
