// The "Add Shift" / "Edit Shift" dialog of the shift patterns screen: name, start, end, unpaid break and
// shift type. It only holds the inputs; the screen checks and saves them while the dialog stays open
// (saving state, break error) and closes it.
#pragma once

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
class ShiftPattern;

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
    /// `pattern` none: a new pattern. `breakMinutes`: the pattern's stored break, none when it has none.
    ShiftPatternDialog(const std::optional<ShiftPattern> &pattern, std::optional<int> breakMinutes,
                       const QStringList &offeredShiftTypes, QWidget *parent);
    ~ShiftPatternDialog() override;

    bool isNew() const { return !m_patternId; }
    const std::optional<QString> &patternId() const { return m_patternId; }
    QString nameText() const;
    QString startText() const;
    QString endText() const;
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
    void showDescription();

    std::optional<QString> m_patternId;
    FormField *m_nameField;
    FormField *m_startField;
    FormField *m_endField;
    QLineEdit *m_name;
    QLineEdit *m_start;
    QLineEdit *m_end;
    QLineEdit *m_break;
    FormField *m_breakField;
    QComboBox *m_type;
    QLabel *m_description;
    QPushButton *m_cancel;
    QPushButton *m_save;
    BusySpinner *m_spinner;
    bool m_breakEdited = false;
};
