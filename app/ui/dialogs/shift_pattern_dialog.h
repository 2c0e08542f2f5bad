// The shift-pattern dialog, in the two forms its places show. The shift patterns screen's "Add Shift" /
// "Edit Shift": name, start, end, unpaid break and shift type, each with a hint line. The rota sidebar's
// "Add Shift" / "Edit Shift Pattern": a name and the two times side by side. It only holds the inputs; the
// place that opened it checks and saves them while it stays open (saving state, field and break errors)
// and closes it.
//
//     auto *dialog = new ShiftPatternDialog(pattern, breakMinutes, offeredTypes, window()); // the screen's
//     auto *dialog = ShiftPatternDialog::rotaForm(pattern, window());                       // the sidebar's
#pragma once

#include "app/models/shift_pattern.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class BusySpinner;
class FormField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// The longest pattern name the rota server keeps.
constexpr int maxPatternNameLength = 100;

/// One choice of the shift type box: the key and what it shows.
struct ShiftTypeChoice
{
    QString key;
    QString label;
};

/// The offered keys (the profile pack's, else the seven built-in ones) as labelled choices, with one
/// more for a current key that is not offered, so a pattern never loses its type by being saved.
QList<ShiftTypeChoice> shiftTypeChoices(const QStringList &offered, const QString &currentKey);

class ShiftPatternDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftPatternDialog)

public:
    /// The shift patterns screen's form. `pattern` none: a new pattern. `breakMinutes`: the pattern's stored
    /// break, none when it has none.
    ShiftPatternDialog(const std::optional<ShiftPattern> &pattern, std::optional<int> breakMinutes,
                       const QStringList &offeredShiftTypes, QWidget *parent);
    /// The rota sidebar's form (no break, no shift type): `pattern` none for a new one.
    static ShiftPatternDialog *rotaForm(const std::optional<ShiftPattern> &pattern, QWidget *parent);
    ~ShiftPatternDialog() override;

    /// The pattern being edited; none for a new one.
    const std::optional<ShiftPattern> &pattern() const { return m_pattern; }
    bool isNew() const { return !m_patternId; }
    const std::optional<QString> &patternId() const { return m_patternId; }
    QString nameText() const;
    QString startText() const;
    QString endText() const;
    /// The break and the shift type; empty in the rota sidebar's form.
    QString breakText() const;
    QString shiftTypeKey() const;
    /// Whether the user changed the break input since the dialog opened.
    bool breakEdited() const { return m_breakEdited; }

    void setBreakError(const QString &text);
    /// The checks of the name and the two times, each shown under its field; empty texts clear them.
    /// The first field with an error takes the focus.
    void setFieldErrors(const QString &name, const QString &start, const QString &end);
    /// Disables every input and both buttons; "Save" shows a small progress circle.
    void setSaving(bool saving);

Q_SIGNALS:
    void saveRequested();

private:
    enum class Form { settings, rota };
    ShiftPatternDialog(Form form, const std::optional<ShiftPattern> &pattern, std::optional<int> breakMinutes,
                       const QStringList &offeredShiftTypes, QWidget *parent);
    void addBreakAndType(QVBoxLayout *layout, std::optional<int> breakMinutes, const QStringList &offeredShiftTypes);
    void showDescription();

    std::optional<ShiftPattern> m_pattern;
    std::optional<QString> m_patternId;
    FormField *m_nameField;
    FormField *m_startField;
    FormField *m_endField;
    QLineEdit *m_name;
    QLineEdit *m_start;
    QLineEdit *m_end;
    QLineEdit *m_break = nullptr;
    FormField *m_breakField = nullptr;
    QComboBox *m_type = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_save;
    BusySpinner *m_spinner;
    bool m_breakEdited = false;
};
