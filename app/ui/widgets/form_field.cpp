/*
 * Wraps an input widget in a column of caption, field, help line and error line, and gives forms a
 * shared way to handle a refused save. The error line's visibility records whether a field is in
 * error: setError() sets it, errorText() reads it, and firstError() searches a form by it.
 * focusFirstError() builds on that search, and refuseSave() adds connections that rerun the form's
 * own check on later edits.
 */
#include "app/ui/widgets/form_field.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The help and error lines take the field's width and wrap within it: a long message makes the field taller,
// never the form wider, so fields side by side keep their widths when an error comes and goes.
QSizePolicy lineUnderTheFieldPolicy()
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A new policy starts with this flag off and replaces the one that word wrap set on the label;
    // without it, layouts would not ask for the wrapped height.
    policy.setHeightForWidth(true);
    return policy;
}
} // namespace

QString FormField::captionText(const QString &label, bool required)
{
    return required ? label + u" *"_s : label;
}

FormField::FormField(QWidget *field, const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
    , m_required(options.required)
{
    setObjectName(options.name + u"Field"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_caption = new QLabel(captionText(options.label, options.required), this);
    m_caption->setObjectName(options.name + u"Label"_s);
    m_caption->setProperty("role", u"semibold"_s);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setBuddy(field);
    layout->addWidget(m_caption);

    // From here on the field is destroyed with this widget, and its own object name gives way to
    // `options.name`.
    field->setParent(this);
    field->setObjectName(options.name);
    field->setAccessibleName(options.label);
    if (options.required)
        field->setAccessibleDescription(u"Required"_s);
    layout->addWidget(field);
    // The icon, echo mode and minimum height apply to line edits only; with another kind of widget
    // those options have no effect.
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setMinimumHeight(40);
        if (!options.icon.isEmpty())
            line->addAction(ShellIcons::icon(options.icon, ShellTheme::current().subdued, 18),
                            QLineEdit::LeadingPosition);
        if (options.echo != Echo::normal)
            line->setEchoMode(QLineEdit::Password);
        if (options.echo == Echo::passwordWithToggle)
            addPasswordToggle(line, options.name);
    }

    m_help = new QLabel(options.help, this);
    m_help->setObjectName(options.name + u"Help"_s);
    m_help->setProperty("role", u"note"_s);
    m_help->setTextFormat(Qt::PlainText);
    m_help->setWordWrap(true);
    m_help->setSizePolicy(lineUnderTheFieldPolicy());
    m_help->setVisible(!options.help.isEmpty());
    layout->addWidget(m_help);

    m_error = new QLabel(this);
    m_error->setObjectName(options.name + u"Error"_s);
    m_error->setProperty("role", u"fieldError"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setSizePolicy(lineUnderTheFieldPolicy());
    m_error->hide();
    layout->addWidget(m_error);
}

FormField *FormField::add(QVBoxLayout *layout, const Options &options, QWidget *parent)
{
    auto *field = new FormField(new QLineEdit(), options, parent);
    layout->addWidget(field);
    layout->addSpacing(6);
    return field;
}

QLineEdit *FormField::edit() const
{
    return qobject_cast<QLineEdit *>(m_field);
}

void FormField::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    ShellTheme::setStyleProperty(m_field, "invalid", !text.isEmpty());
}

QString FormField::errorText() const
{
    // Visibility is asked relative to this widget, so an error set before the form is on screen,
    // or on a hidden page, is still reported.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

FormField *FormField::firstError(QWidget *root)
{
    FormField *first = nullptr;
    QPoint firstAt;
    for (FormField *f : root->findChildren<FormField *>()) {
        if (f->errorText().isEmpty() || !f->isVisibleTo(root))
            continue;
        const QPoint at = f->mapTo(root, QPoint(0, 0));
        // Fields are ordered by position in `root`, not by child order. With errors at (0, 120),
        // (200, 40) and (0, 40), the second replaces the first for its smaller y, and the third
        // replaces that for its smaller x.
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = f;
            firstAt = at;
        }
    }
    return first;
}

bool FormField::focusFirstError(QWidget *root)
{
    FormField *f = firstError(root);
    if (!f)
        return false;
    // The climb includes `root` itself, which may be the scroll area, and ends at the nearest one
    // found. The whole FormField is scrolled to, so that the caption and error come along with the
    // input.
    for (QWidget *up = f->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(f, 16, 16);
            break;
        }
    f->field()->setFocus(Qt::OtherFocusReason);
    return true;
}

void FormField::refuseSave(QWidget *root, const std::function<void()> &check)
{
    focusFirstError(root);
    // The mark on `root` keeps a second refusal from connecting everything again, which would run
    // `check` several times per edit.
    if (root->property("formChecksOnEdit").toBool())
        return;
    root->setProperty("formChecksOnEdit", true);
    // Only controls that exist now are connected. Editable combo boxes and date edits contain a
    // line edit of their own, so one change may run `check` more than once, and it must bear being
    // repeated.
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textChanged, root, check);
    for (QComboBox *c : root->findChildren<QComboBox *>())
        connect(c, &QComboBox::currentIndexChanged, root, check);
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isCheckable())
            connect(b, &QAbstractButton::toggled, root, check);
    for (QDateTimeEdit *d : root->findChildren<QDateTimeEdit *>())
        connect(d, &QDateTimeEdit::dateTimeChanged, root, check);
    for (QPlainTextEdit *t : root->findChildren<QPlainTextEdit *>())
        connect(t, &QPlainTextEdit::textChanged, root, check);
}

void FormField::addPasswordToggle(QLineEdit *edit, const QString &name)
{
    m_toggle = edit->addAction(ShellIcons::icon(u"visibility_off"_s, ShellTheme::current().subdued, 18),
                               QLineEdit::TrailingPosition);
    m_toggle->setObjectName(name + u"Toggle"_s);
    m_toggle->setToolTip(u"Show password"_s);
    connect(m_toggle, &QAction::triggered, this, [this, edit] {
        // `hidden` is the state before the click: when it is true the text becomes readable, and
        // the icon and tooltip below switch to offer hiding it.
        const bool hidden = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        m_toggle->setIcon(
            ShellIcons::icon(hidden ? u"visibility"_s : u"visibility_off"_s, ShellTheme::current().subdued, 18));
        m_toggle->setToolTip(hidden ? u"Hide password"_s : u"Show password"_s);
    });
}
