// One field of a form: its caption (with a required mark), the field itself, an optional help line and
// the inline error line under it, styled by the application style sheet ("invalid" on the field while
// it shows an error). Record dialogs and the sign-in cards build their fields from it.
//
//     FormField *name = FormField::add(form, {.label = u"Full name"_s, .name = u"staffName"_s, .required = true,
//                                             .help = u"As on their right-to-work document"_s}, this);
//     FormField *pin = FormField::add(form, {.label = u"Password"_s, .name = u"loginPassword"_s,
//                                            .icon = u"lock"_s, .echo = FormField::Echo::passwordWithToggle}, this);
//     ...
//     name->setError(name->edit()->text().isEmpty() ? u"Enter a name"_s : QString());
//
// A refused save hands the form to `refuseSave`: the first field in error is scrolled into view and focused,
// and from then on every edit checks the form again, so an error goes as soon as it is put right:
//
//     if (!validate()) { FormField::refuseSave(this, [this] { validate(); }); return; }
//
// Object names: `name` (the field), name + "Label", name + "Help", name + "Error", name + "Toggle".
// A field other than a line edit (a combo box, a date edit) is wrapped with the constructor.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class FormField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    enum class Echo { normal, password, passwordWithToggle };

    struct Options
    {
        QString label = {};    ///< the caption above the field
        QString name = {};     ///< the field's object name, and the prefix of its parts'
        bool required = false; ///< marks the caption with " *" (and tells assistive tools)
        QString help = {};     ///< a subdued line under the field; none when empty
        QString icon = {};     ///< a glyph at the start of a line edit; none when empty
        Echo echo = Echo::normal;
    };

    /// Wraps `field` (reparented) under the caption, with the help and error lines.
    FormField(QWidget *field, const Options &options, QWidget *parent = nullptr);
    /// The caption as a field shows it: `label`, with " *" after it when the field is required (for a form
    /// that lays out its own captions).
    static QString captionText(const QString &label, bool required);
    /// Builds a line edit field into `layout`, followed by the space forms leave between fields.
    static FormField *add(QVBoxLayout *layout, const Options &options, QWidget *parent);

    QWidget *field() const { return m_field; }
    /// The line edit, or nullptr when the field is another kind of widget.
    QLineEdit *edit() const;
    /// The show/hide action of a password field with Echo::passwordWithToggle, otherwise nullptr.
    QAction *toggle() const { return m_toggle; }
    bool isRequired() const { return m_required; }

    /// Shows `text` under the field and marks the field invalid; an empty text clears both.
    void setError(const QString &text);
    /// The error shown now; empty when none.
    QString errorText() const;

    /// The first field under `root` (top to bottom, then left to right) that shows an error, or nullptr.
    static FormField *firstError(QWidget *root);
    /// Scrolls the first field in error into view (within its scroll area) and gives it the focus; false
    /// when no field under `root` shows an error.
    static bool focusFirstError(QWidget *root);
    /// After a refused save: focuses the first field in error and, the first time only, runs `check` again
    /// on every later edit of a field under `root` (text, choice, tick, date). `root` owns the connections.
    static void refuseSave(QWidget *root, const std::function<void()> &check);

private:
    void addPasswordToggle(QLineEdit *edit, const QString &name);

    QWidget *m_field;
    QLabel *m_caption;
    QLabel *m_help;
    QLabel *m_error;
    QAction *m_toggle = nullptr;
    bool m_required;
};
