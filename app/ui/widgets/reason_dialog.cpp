/*
 * Builds a modal question with one text field and wraps it in coroutines that answer with an
 * optional string. The three static functions differ only in the Texts they fill in and in whether
 * the answer is trimmed; each builds a dialog and hands it to reasonDialogRun, which opens it and
 * waits. The reason is copied out at the moment of acceptance, because the dialog can no longer be
 * read after the wait. An empty optional means the question was not confirmed, whereas a confirmed
 * blank field gives an empty string.
 */
#include "app/ui/widgets/reason_dialog.h"

#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// `texts` is read only during construction. Empty optional entries fall back to defaults built
// from the `names` stem.
ReasonDialog::ReasonDialog(const Texts &texts, QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(texts.title, this))
    , m_field(new QPlainTextEdit(this))
    , m_cancel(new QPushButton(u"Cancel"_s, this))
    , m_confirm(new QPushButton(texts.confirm, this))
{
    setObjectName(texts.names + u"Dialog"_s);
    setWindowTitle(texts.title);
    setModal(true);
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    m_title->setObjectName(texts.names + u"Title"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(m_title);
    if (!texts.message.isEmpty()) {
        auto *line = new QLabel(texts.message, this);
        line->setObjectName(texts.names + u"Text"_s);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    // With the stem "swapReject" and no name given, the field becomes "swapRejectReason". The form
    // field around it gets the same name.
    const QString fieldName = texts.fieldName.isEmpty() ? texts.names + u"Reason"_s : texts.fieldName;
    m_field->setObjectName(fieldName);
    // Tab moves on to the next control instead of typing a tab character, so the buttons can be
    // reached from the keyboard.
    m_field->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels: a line spacing of 17 gives a height of 50. Longer
    // reasons scroll.
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(new FormField(
        m_field, {.label = texts.fieldLabel.isEmpty() ? u"Reason (optional)"_s : texts.fieldLabel, .name = fieldName},
        this));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel->setObjectName(texts.names + u"Cancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_confirm->setObjectName(texts.confirmName.isEmpty() ? texts.names + u"Confirm"_s : texts.confirmName);
    m_confirm->setProperty("variant", texts.tone == Tone::approval ? u"filled"_s : u"danger"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    // textChanged does not fire for the empty field at the start, so the button is disabled by
    // hand first. After that it follows each edit: three spaces trim to nothing and keep it
    // disabled.
    if (texts.required) {
        m_confirm->setEnabled(false);
        connect(m_field, &QPlainTextEdit::textChanged, this,
                [this] { m_confirm->setEnabled(!m_field->toPlainText().trimmed().isEmpty()); });
    }
    m_field->setFocus();
    // As tall as its wrapped text needs at that width (the size hint is taken at another).
    resize(420, std::max(sizeHint().height(), heightForWidth(420)));
}

ReasonDialog::~ReasonDialog() = default;

// Reads the live field, so it is usable only while the dialog exists.
QString ReasonDialog::reason() const
{
    return m_field->toPlainText();
}

namespace {

// Leaves `required` false and the field and confirm names empty, so the confirm button is enabled
// from the start and the constructor's default label and names apply.
ReasonDialog *reasonDialogMake(QWidget *parent, const QString &title, const QString &confirm, const QString &names,
                               const QString &message, ReasonDialog::Tone tone)
{
    ReasonDialog::Texts texts;
    texts.title = title;
    texts.message = message;
    texts.confirm = confirm;
    texts.names = names;
    texts.tone = tone;
    return new ReasonDialog(texts, parent);
}

// Opens the dialog and answers its reason once confirmed (trimmed when asked), or none when it is cancelled.
// The dialog is gone once the await ends: the reason is taken as it is confirmed.
QCoro::Task<std::optional<QString>> reasonDialogRun(ReasonDialog *dialog, bool trimmed)
{
    // Shared by the lambda and this coroutine, so the value outlives the dialog whose signal fills
    // it in.
    const auto reason = std::make_shared<std::optional<QString>>();
    // Connected before the dialog opens, so the text is stored while the field can still be read.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, reason, trimmed] { *reason = trimmed ? dialog->reason().trimmed() : dialog->reason(); });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // Any result other than Accepted, such as Cancel or closing the window, counts as no answer.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *reason;
}

} // namespace

// The strings are taken by value, so the coroutine has its own copies. The reason is returned
// untrimmed, and may be blank because the field is optional here.
QCoro::Task<std::optional<QString>> ReasonDialog::ask(QWidget *parent, QString title, QString confirm, QString names,
                                                      QString message, Tone tone)
{
    auto *dialog = reasonDialogMake(parent, title, confirm, names, message, tone);
    std::optional<QString> reason = co_await reasonDialogRun(dialog, false);
    co_return reason;
}

// The tone is left at its default, refusal, so "Save change" gets the danger variant.
QCoro::Task<std::optional<QString>> ReasonDialog::askForChangeReason(QWidget *parent, QString title,
                                                                     QString explanation)
{
    ReasonDialog::Texts texts;
    texts.title = title;
    texts.message = explanation;
    texts.confirm = u"Save change"_s;
    texts.names = u"change"_s;
    texts.fieldLabel = u"Why is it changing?"_s;
    texts.fieldName = u"changeReasonField"_s;
    texts.confirmName = u"confirmChange"_s;
    // The confirm button cannot be clicked while the field is blank, so trimming the reason for
    // the answer still leaves some text.
    texts.required = true;
    std::optional<QString> reason = co_await reasonDialogRun(new ReasonDialog(texts, parent), true);
    co_return reason;
}

// Follows the same path as askForChangeReason with its own wording. The field and confirm names
// are set outright, while the dialog, title, text and Cancel names come from the stem, as in
// "withdrawDialog".
QCoro::Task<std::optional<QString>> ReasonDialog::askForWithdrawalReason(QWidget *parent, QString title,
                                                                         QString explanation)
{
    ReasonDialog::Texts texts;
    texts.title = title;
    texts.message = explanation;
    texts.confirm = u"Withdraw"_s;
    texts.names = u"withdraw"_s;
    texts.fieldLabel = u"Why was it entered in error?"_s;
    texts.fieldName = u"withdrawReasonField"_s;
    texts.confirmName = u"confirmWithdraw"_s;
    texts.required = true;
    std::optional<QString> reason = co_await reasonDialogRun(new ReasonDialog(texts, parent), true);
    co_return reason;
}
