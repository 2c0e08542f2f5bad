/*
 * Asks the user to type a given text before an action can be confirmed. confirmationMatches() is
 * the one test for this: updateConfirm() uses it to enable the button on each change of the field,
 * and the click handler runs it again before accepting. It normalises both sides, so punctuation
 * that a keyboard replaces while typing doesn't block a match. The coroutine at the end opens the
 * dialog and turns its result into a yes or no.
 */
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/widgets/dialog_await.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/button_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// Swaps typographic characters for their plain forms one table entry at a time, then trims the
// ends. “Ward A”… becomes "Ward A"... with straight quotes and three dots. Case and repeated inner
// spaces are kept. No replacement produces a character that another entry looks for, so the order
// doesn't affect the result; new entries should keep it that way.
QString normaliseConfirmationText(const QString &text)
{
    struct Replacement
    {
        QStringView from;
        QStringView to;
    };
    // In this order: apostrophes and primes, double quotes, dashes, the ellipsis, the no-break space.
    static const Replacement replacements[] = {
        {u"\u2018", u"'"},   {u"\u2019", u"'"},  {u"\u201A", u"'"},  {u"\u201B", u"'"},  {u"\u2032", u"'"},
        {u"\u201C", u"\""},  {u"\u201D", u"\""}, {u"\u201E", u"\""}, {u"\u2033", u"\""}, {u"\u2010", u"-"},
        {u"\u2011", u"-"},   {u"\u2012", u"-"},  {u"\u2013", u"-"},  {u"\u2014", u"-"},  {u"\u2015", u"-"},
        {u"\u2026", u"..."}, {u"\u00A0", u" "},
    };
    QString out = text;
    for (const Replacement &r : replacements)
        out.replace(r.from.toString(), r.to.toString());
    return out.trimmed();
}

bool confirmationMatches(const QString &required, const QString &typed)
{
    const QString want = normaliseConfirmationText(required);
    // Without this, a required text that is blank after trimming would match an empty field and
    // the button would be enabled at once.
    if (want.isEmpty())
        return false;
    // Case counts: for "DELETE", typing " DELETE " matches but "delete" does not.
    return normaliseConfirmationText(typed) == want;
}

TypedConfirmationDialog::TypedConfirmationDialog(TypedConfirmationOptions options, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(u"typedConfirmationDialog"_s);
    setWindowTitle(m_options.title);
    setModal(true);
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto *title = new QLabel(m_options.title, this);
    title->setObjectName(u"typedConfirmationTitle"_s);
    title->setWordWrap(true);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);

    // Paragraphs, prompt and field scroll together when they are too tall; the title and the
    // buttons stay outside and remain visible.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false); // the dialog's surface shows through
    auto *content = new QWidget(scroll);
    content->setObjectName(u"typedConfirmationContent"_s);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    for (const QString &paragraph : std::as_const(m_options.paragraphs)) {
        auto *label = new QLabel(paragraph, content);
        label->setObjectName(u"typedConfirmationParagraph"_s);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        body->addWidget(label);
    }
    auto *prompt = new QLabel(m_options.prompt, content);
    prompt->setObjectName(u"typedConfirmationPrompt"_s);
    prompt->setWordWrap(true);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setProperty("role", u"subdued"_s);
    body->addWidget(prompt);
    // Shown exactly as given, since only the comparison normalises it. Plain text keeps any markup
    // in it visible, so the user sees each character to type.
    auto *required = new QLabel(m_options.requiredText, content);
    required->setObjectName(u"typedConfirmationRequired"_s);
    required->setWordWrap(true);
    required->setTextFormat(Qt::PlainText);
    required->setTextInteractionFlags(Qt::TextSelectableByMouse);
    required->setProperty("role", u"bold"_s);
    body->addWidget(required);
    m_field = new QLineEdit(content);
    m_field->setObjectName(u"typedConfirmationField"_s);
    // Plain typing only: no prediction, no automatic capitals, no spelling fixes.
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    body->addWidget(m_field);
    body->addStretch();
    scroll->setWidget(content);
    // Has to come after setWidget(), which turns background filling on for the content.
    content->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"typedConfirmationCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    // Buttons in a QDialog are auto-default, so Enter in the field could otherwise press Cancel.
    // With this off on both buttons, Enter goes only through the returnPressed connection below.
    cancel->setAutoDefault(false);
    m_confirm = new QPushButton(buttonText(m_options.confirmLabel), this);
    m_confirm->setObjectName(u"typedConfirmationConfirm"_s);
    m_confirm->setProperty("variant", u"danger"_s);
    m_confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The button is disabled without a match, but a click must never confirm a stale state.
        if (confirmationMatches(m_options.requiredText, m_field->text()))
            accept();
    });
    connect(m_field, &QLineEdit::textChanged, this, &TypedConfirmationDialog::updateConfirm);
    // Goes through click() instead of accept(), so Enter passes the same check as the mouse;
    // without a match it does nothing.
    connect(m_field, &QLineEdit::returnPressed, m_confirm, [this] {
        if (m_confirm->isEnabled())
            m_confirm->click();
    });
    // textChanged hasn't fired yet, so the button would start enabled without this call.
    updateConfirm();
    m_field->setFocus(Qt::OtherFocusReason);
}

void TypedConfirmationDialog::updateConfirm()
{
    m_confirm->setEnabled(confirmationMatches(m_options.requiredText, m_field->text()));
}

QCoro::Task<bool> showTypedConfirmationDialog(QWidget *parent, TypedConfirmationOptions options)
{
    auto *dialog = new TypedConfirmationDialog(std::move(options), parent ? parent->window() : nullptr);
    dialog->open();
    // Focus goes to the field once the dialog has been opened, so the user can type straight away.
    dialog->field()->setFocus(Qt::OtherFocusReason);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // Anything but acceptance, such as Cancel or Escape, gives false, and the dialog's own buttons
    // accept only after a match.
    co_return result == QDialog::Accepted;
}
