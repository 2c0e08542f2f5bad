/*
 * Builds a form for one worker's workforce answers and keeps the edits in memory until Save hands
 * them to the opener's action. The constructor shows a spinner and starts loadReference(), which
 * stores the code lists or an error and then calls build(). build() asks fieldControl() for one
 * control per record key, and each choice replaces m_working and calls refreshCount(). save()
 * passes a copy of m_working to ScreenAction::run, whose report callbacks change m_saving and
 * m_error and refresh the same widgets. The last function wraps the card in a dialog.
 */
#include "app/ui/widgets/worker_checks/employee_asc_wds_card.h"

#include "app/base/app_clock.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Plain text format keeps names and server wording literal, so a "<" in them is never read as
// markup. An empty role or name leaves the property or object name unset.
QLabel *ascWdsText(const QString &text, const QString &role, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

/// The card's words for a failure that carries none for people.
rotaapi::FailureWords ascWdsWords()
{
    return {.fallback = u"Something went wrong."_s};
}

/// The save as a task for ScreenAction::run, made outside the coroutine that awaits it.
std::function<QCoro::Task<void>()> ascWdsSaveTask(EmployeeAscWdsCard::SaveAction action, AscWdsRecord working)
{
    // Both are captured by value: a choice made in a drop-down while the save runs changes
    // m_working, but not the record being sent.
    return [action, working] { return action(working); };
}

/// The code lists: the card's own fetch, else the server's.
QCoro::Task<AscWdsReference> ascWdsReferenceFrom(EmployeeAscWdsCard::ReferenceFetch fetch)
{
    // An empty std::function tests false. `fetch` is a by-value parameter, so the coroutine keeps
    // its own copy across the await even if the card goes away meanwhile.
    if (fetch)
        co_return co_await fetch();
    co_return co_await RotaApiWorkforce::instance().ascWdsReference();
}

/// Whether a drop-down item's value is the stored one: the same kind and the same value.
bool ascWdsItemIsStored(const QVariant &item, const QVariant &stored)
{
    // QVariant's == can convert between number types, so the type ids are compared first: a stored
    // whole number 1 must not match the item `true`. An invalid stored value matches no item.
    return stored.isValid() && item.typeId() == stored.typeId() && item == stored;
}

} // namespace

// m_options is declared before m_working and m_year, so it is already filled when they read from
// it; the parameter has been moved from by then. A current year of 0 or less falls back to the
// application clock.
EmployeeAscWdsCard::EmployeeAscWdsCard(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_working(m_options.stored)
    , m_year(m_options.currentYear > 0 ? m_options.currentYear : AppClock::today().year())
{
    setObjectName(u"employeeAscWdsCard"_s);
    m_column = new QVBoxLayout(this);
    m_spinner = new BusySpinner(this, 28);
    m_column->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The column and the spinner must exist before this call, because build() uses both and could
    // run before the constructor returns if the fetch finishes at once. The returned task is
    // dropped and the coroutine carries on by itself.
    loadReference();
}

EmployeeAscWdsCard::~EmployeeAscWdsCard() = default;

QCoro::Task<void> EmployeeAscWdsCard::loadReference()
{
    // The card can be closed while the lists are on their way. The pointer is null then, and
    // nothing after the await may touch a member.
    QPointer<EmployeeAscWdsCard> self(this);
    Partial<AscWdsReference> read = co_await attempt(ascWdsReferenceFrom(m_options.reference),
                                                     u"Could not load the Skills for Care code lists"_s, ascWdsWords());
    if (!self)
        co_return;
    // A failed fetch still leads to build(): the reason goes on the error line, m_reference stays
    // as constructed, and fieldControl() shows a read-only box for each code list that has no
    // options.
    if (read)
        m_reference = std::move(*read.get());
    else
        m_error = u"Could not load the Skills for Care code lists: "_s + read.error();
    m_loading = false;
    build();
}

QString EmployeeAscWdsCard::countText() const
{
    // Counts the edited record, not the stored one, so the number moves with each choice before
    // anything is saved.
    return QString::number(m_working.recordedCount()) + u" of "_s + QString::number(AscWdsRecord::fieldCount)
           + u" recorded for "_s + m_options.employeeName + u'.';
}

QString EmployeeAscWdsCard::errorText() const
{
    return m_error.value_or(QString());
}

// Brings the count, the error line and the Save button into step with m_working, m_error and
// m_saving; call it after changing one of them. The widgets are null until build() makes them,
// hence the checks. build() makes the save spinner before the button, so testing the button covers
// both.
void EmployeeAscWdsCard::refreshCount()
{
    if (m_count)
        m_count->setText(countText());
    if (m_errorBox) {
        m_errorBox->setText(errorText());
        m_errorBox->setVisible(m_error.has_value());
    }
    if (m_saveButton) {
        m_saveButton->setEnabled(!m_saving);
        m_saveButton->setIcon(m_saving ? QIcon() : ShellIcons::icon(u"save"_s, ShellTheme::current().onPrimary, 18));
        m_saveSpinner->setVisible(m_saving);
    }
}

// Meant to run once per card, after the fetch has settled: each run adds another scroll area to
// m_column, and the drop-downs are filled from m_reference as it stands at that moment.
void EmployeeAscWdsCard::build()
{
    m_spinner->hide();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget(scroll);
    auto *column = new QVBoxLayout(m_body);
    scroll->setWidget(m_body);
    m_column->addWidget(scroll, 1);

    column->addWidget(ascWdsText(u"Skills for Care record"_s, u"dialogTitle"_s, m_body));
    column->addWidget(ascWdsText(m_options.employeeName, u"subdued"_s, m_body));

    auto *help = new QFrame(m_body);
    help->setProperty("role", u"notice"_s);
    auto *helpColumn = new QVBoxLayout(help);
    auto *helpTitle = new QHBoxLayout();
    helpTitle->addWidget(new ShellIconLabel(u"info_outline"_s, &ShellColors::primary, 18, help));
    helpTitle->addWidget(ascWdsText(u"What this is for"_s, u"semibold"_s, help), 1);
    helpColumn->addLayout(helpTitle);
    helpColumn->addWidget(ascWdsText(
        u"These are the fields the Adult Social Care Workforce Data Set asks for about each worker. They fill in the "
        u"ASC-WDS Export file, which you upload to Skills for Care."_s,
        QString(), help));
    helpColumn->addWidget(ascWdsText(
        u"Every field is optional. Anything left blank is exported blank and counted as missing on the ASC-WDS "
        u"Export screen \u2014 no field is guessed for you. You can fill these in over time; nothing here stops a "
        u"rota being built or an export being generated."_s,
        QString(), help));
    if (!m_reference.specVersion.isEmpty()) {
        helpColumn->addWidget(ascWdsText(u"Code lists come from the "_s + m_reference.specLabel
                                             + u". They are read from the server, so they stay in step with the "
                                               u"export."_s,
                                         u"subdued"_s, help, u"ascwds-spec-line"_s));
    }
    // Made empty, like the error box below; refreshCount() at the end of build() sets both texts
    // and hides the error box when there is no error.
    m_count = ascWdsText(QString(), u"semibold"_s, help, u"ascwds-count"_s);
    helpColumn->addWidget(m_count);
    column->addWidget(help);

    m_errorBox = ascWdsText(QString(), u"errorBox"_s, m_body, u"ascwds-error"_s);
    column->addWidget(m_errorBox);

    for (const QString &key : AscWdsRecord::keys())
        fieldControl(key, m_body, column);

    auto *saveRow = new QHBoxLayout();
    saveRow->addStretch(1);
    m_saveSpinner = new BusySpinner(m_body, 16);
    saveRow->addWidget(m_saveSpinner);
    m_saveButton = new QPushButton(u"Save"_s, m_body);
    m_saveButton->setObjectName(u"ascwds-save"_s);
    m_saveButton->setProperty("variant", u"filled"_s);
    saveRow->addWidget(m_saveButton);
    column->addLayout(saveRow);
    // The task is dropped here and runs on by itself; save() tests m_saving, so a second click
    // during a save starts nothing.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    if (m_options.documentsOwnerId) {
        auto *divider = dividerLine(m_body);
        column->addWidget(divider);
        column->addWidget(new DocumentAttachmentsPanel(u"staff"_s, *m_options.documentsOwnerId,
                                                       u"Staff file documents"_s, std::nullopt, m_body));
    }
    column->addStretch(1);
    refreshCount();
}

// Adds a caption and one control to `column`. In a drop-down each item's data is the value to
// store, and row 0 holds an invalid QVariant for "no answer".
QWidget *EmployeeAscWdsCard::fieldControl(const QString &key, QWidget *parent, QVBoxLayout *column)
{
    const QString label = AscWdsRecord::labelOf(key);
    // The optional is dereferenced untested, so `key` must be one that kindOf() knows; build()
    // passes the entries of AscWdsRecord::keys().
    const AscWdsRecord::FieldKind kind = *AscWdsRecord::kindOf(key);
    const QVariant stored = m_working.fieldValue(key);
    column->addWidget(ascWdsText(label, u"semibold"_s, parent));
    const QList<AscWdsChoice> &fixed = ascWdsFixedChoices(key);
    // Only a Text field without fixed choices depends on the server's lists; the other fields stay
    // editable when the fetch fails.
    const bool codeList = kind == AscWdsRecord::FieldKind::Text && fixed.isEmpty();
    const QList<AscWdsOption> options = codeList ? m_reference.optionsFor(key) : QList<AscWdsOption>();
    if (codeList && options.isEmpty()) {
        // Without its code list a code cannot be picked; the stored code is shown and kept as it is.
        auto *box =
            new QLineEdit(stored.typeId() == QMetaType::QString ? stored.toString() : u"Not recorded"_s, parent);
        box->setObjectName(u"ascwds-field-"_s + key);
        box->setReadOnly(true);
        box->setAccessibleName(label);
        column->addWidget(box);
        column->addWidget(ascWdsText(u"Code list unavailable \u2014 reopen this card to retry."_s, u"subdued"_s, parent,
                                     u"ascwds-note-"_s + key));
        return box;
    }
    auto *combo = new QComboBox(parent);
    combo->setObjectName(u"ascwds-field-"_s + key);
    combo->setAccessibleName(label);
    // Sizes the box for about 20 characters instead of its longest item. A long label would
    // otherwise widen the form, and the horizontal scroll bar is off; the tool tip carries the
    // full text.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    combo->addItem(u"Not recorded"_s, QVariant());
    switch (kind) {
    case AscWdsRecord::FieldKind::Text:
        if (codeList) {
            for (const AscWdsOption &o : options) {
                const QString text = o.group && !o.group->isEmpty() ? o.label + u"  \u00b7  "_s + *o.group : o.label;
                combo->addItem(text, o.code);
            }
        } else {
            for (const AscWdsChoice &c : fixed)
                combo->addItem(c.label, c.code);
        }
        break;
    case AscWdsRecord::FieldKind::Year:
        // Newest year first, with both ends included: an m_year of 2026 gives 2026 down to 1900,
        // 127 rows. The data is a qlonglong because ascWdsItemIsStored() compares types, and an
        // int would not match a stored qlonglong of the same year.
        for (int year = m_year; year >= 1900; --year)
            combo->addItem(QString::number(year), QVariant::fromValue<qlonglong>(year));
        break;
    case AscWdsRecord::FieldKind::YesNo:
        combo->addItem(u"Yes"_s, true);
        combo->addItem(u"No"_s, false);
        break;
    }
    // The search starts at 1 because row 0 is "Not recorded". A stored value that no row holds
    // leaves row 0 showing, while m_working keeps that value until the user picks a row.
    int shown = 0;
    for (int i = 1; i < combo->count(); ++i) {
        if (ascWdsItemIsStored(combo->itemData(i), stored)) {
            shown = i;
            break;
        }
    }
    combo->setCurrentIndex(shown);
    combo->setToolTip(combo->currentText());
    column->addWidget(combo);
    // Row 0 alone would look like no answer here, so the note names the stored code. Saving
    // without picking a row sends that code on unchanged.
    if (codeList && shown == 0 && stored.typeId() == QMetaType::QString) {
        column->addWidget(ascWdsText(u"Stored code \""_s + stored.toString()
                                         + u"\" is not in the current list \u2014 pick a replacement to update it."_s,
                                     u"warningNote"_s, parent, u"ascwds-note-"_s + key));
    }
    // `activated` comes from the user's choice and not from setCurrentIndex() above, so filling
    // the form never edits the record. It also fires when the row already showing is picked again.
    connect(combo, &QComboBox::activated, this, [this, combo, key](int index) {
        m_working = m_working.withFieldValue(key, combo->itemData(index));
        combo->setToolTip(combo->currentText());
        refreshCount();
    });
    return combo;
}

QCoro::Task<void> EmployeeAscWdsCard::save()
{
    if (m_saving || m_loading || !m_options.save)
        co_return;
    co_await ScreenAction::run(this, ascWdsSaveTask(m_options.save, m_working), saveReport());
}

ScreenAction::Report EmployeeAscWdsCard::saveReport()
{
    // The callbacks hold a bare `this`, so they may run only while the card exists.
    return {.logText = u"Could not save the Skills for Care record"_s,
            .shown =
                [this](const QString &text) {
                    m_error = text;
                    refreshCount();
                },
            .inBar = false,
            .words = ascWdsWords(),
            .successText = u"Skills for Care record saved."_s,
            .busy = {.held = [this] { return m_saving; },
                     .set =
                         [this](bool saving) {
                             m_saving = saving;
                             // Only the start of a save clears the old error. The end leaves
                             // m_error alone, so a message from `shown` survives whichever of the
                             // two callbacks comes first.
                             if (saving)
                                 m_error.reset();
                             refreshCount();
                         }}};
}

QWidget *openEmployeeAscWdsCard(QWidget *parent, EmployeeAscWdsCard::Options options)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"ascWdsCardDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reads the name before `options` is moved into the card below.
    dialog->setWindowTitle(u"Skills for Care record \u2014 "_s + options.employeeName);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new EmployeeAscWdsCard(std::move(options), dialog), 1);
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setProperty("variant", u"text"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then close the window.
    close->setAutoDefault(false);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->resize(600, 720);
    // open() is window-modal and returns at once, so the caller gets the dialog while it is still
    // showing.
    dialog->open();
    return dialog;
}
