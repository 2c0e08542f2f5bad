// The dialogs of the important dates screens: the range dialog of the manager page (a day or a range, one
// requirement text, staff), the staff nomination dialog, and the full important-date dialog of the
// embedded manager (type, description, requirement, one date, staff), which saves through a callback and
// stays open with what was entered when the save fails.
#pragma once

#include "app/models/important_date_model.h"

#include <QDate>
#include <QDialog>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class FormField;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class StaffListWidget;

namespace importantdates {
/// The five types the dialog offers, in order.
const QStringList &typeOptions();
/// The glyph of a type's card; "event" for any other type.
QString typeIcon(const QString &type);
} // namespace importantdates

class ImportantDateRangeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportantDateRangeDialog)

public:
    struct Values
    {
        std::optional<QDate> start;
        std::optional<QDate> end;
        QString requirement;
        QStringList staffIds;
    };

    ImportantDateRangeDialog(QSize windowSize, QWidget *parent);

    /// Outlives the dialog: what "Add" saved.
    std::shared_ptr<Values> values() const { return m_values; }
    /// A picked range; an end equal to the start is a single day.
    void setRange(const QDate &start, const QDate &end);
    QLineEdit *rangeField() const { return m_range; }
    FormField *rangeFormField() const { return m_rangeField; }
    QPlainTextEdit *requirementField() const { return m_requirement; }
    StaffListWidget *picker() const { return m_picker; }
    QPushButton *addButton() const { return m_add; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pickRange();
    void add();

    std::shared_ptr<Values> m_values;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QStringList m_selection;
    FormField *m_rangeField;
    QLineEdit *m_range;
    QPlainTextEdit *m_requirement;
    StaffListWidget *m_picker;
    QPushButton *m_add;
};

class AssignStaffDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssignStaffDialog)

public:
    AssignStaffDialog(const ImportantDateModel &date, int windowWidth, QWidget *parent);

    /// Outlives the dialog: the working selection.
    std::shared_ptr<QStringList> selection() const { return m_selection; }
    StaffListWidget *picker() const { return m_picker; }

private:
    std::shared_ptr<QStringList> m_selection;
    StaffListWidget *m_picker;
};

class ImportantDateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportantDateDialog)

public:
    using Save = std::function<QCoro::Task<void>(ImportantDateModel)>;

    /// `date` none: a new date (today, "Appointment").
    ImportantDateDialog(std::optional<ImportantDateModel> date, Save save, QWidget *parent);

    /// A picked date; an end date before it is removed.
    void setDate(const QDate &date);
    QCoro::Task<void> save();

    const QString &type() const { return m_type; }
    const QDate &date() const { return m_date; }
    const std::optional<QDate> &endDate() const { return m_end; }
    bool isSaving() const { return m_saving; }
    QComboBox *typeField() const { return m_typeBox; }
    FormField *descriptionField() const { return m_description; }
    FormField *requirementField() const { return m_requirement; }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *saveButton() const { return m_save; }
    StaffListWidget *picker() const { return m_picker; }

private:
    void setSaving(bool saving);
    void pickDate();

    Save m_saveCallback;
    QString m_id;
    QString m_type;
    QDate m_date;
    std::optional<QDate> m_end;
    QStringList m_selection;
    bool m_saving = false;
    QComboBox *m_typeBox;
    FormField *m_description;
    FormField *m_requirement;
    QPushButton *m_dateButton;
    QPushButton *m_cancel;
    QPushButton *m_save;
    StaffListWidget *m_picker;
};
