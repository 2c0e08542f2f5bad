/*
 * Builds the modal forms of the extended liability register from shared helpers: a dialog frame,
 * text inputs, a date tile and groups of choice tiles. A constructor makes its confirm button,
 * hands it to the frame and fills the column the frame returns. In the three forms with a
 * canSave() test, edits and tile clicks lead to refresh(), which enables or disables that button.
 * Callers use the static ask(), which opens the dialog and suspends until it is finished.
 * Accepting copies the form's values into shared storage, and cancelling leaves that storage
 * empty, so the caller gets no value.
 */
#include "app/ui/screens/worker_checks/extended_liability_dialogs.h"

#include "app/services/core/worker_checks/extended_liability_register.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/choice_tile.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/role_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
namespace ldreg = ExtendedLiabilityRegister;

namespace {

/// The frame every form here shares: a heading, a scrolling column for the fields, then Cancel and the
/// filled confirm button. Answers the column.
QVBoxLayout *liabilityDialogFrame(QDialog *dialog, const QString &title, const QString &name, QPushButton *confirm)
{
    // The name is also the stem of two child names: "arrangementFormDialog" gives
    // "arrangementFormDialogTitle" and "arrangementFormDialogCancel". The confirm button keeps the
    // name its constructor gave it.
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(460);
    auto *outer = new QVBoxLayout(dialog);
    QLabel *heading = roleLabel(title, u"dialogTitle"_s, dialog);
    heading->setObjectName(name + u"Title"_s);
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    // Lets the content follow the width of the viewport; without it the column would stay at its
    // own size hint when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    scroll->setWidget(content);
    // The scroll area takes the spare height while the heading and the buttons stay outside it, so
    // a long form scrolls and Cancel and the confirm button remain in view.
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(name + u"Cancel"_s);
    cancel->setProperty("variant", u"text"_s);
    // Buttons in a QDialog are auto-default, so a focused Cancel would take over the Enter key.
    // Turning that off leaves Enter with the confirm button.
    cancel->setAutoDefault(false);
    // The constructors make this button without a parent; from here on the dialog owns it and
    // deletes it.
    confirm->setParent(dialog);
    confirm->setProperty("variant", u"filled"_s);
    // Enter presses the default button only while it is enabled, so a form whose refresh() has
    // disabled it cannot be accepted from the keyboard that way.
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    outer->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Accepting checks nothing further. The enabled state of the confirm button is what keeps an
    // incomplete form from being handed back.
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return column;
}

// Adds a labelled multi-line input to the column and answers the editor rather than the FormField
// around it, because the dialogs read the text and connect to textChanged directly.
QPlainTextEdit *liabilityTextArea(QVBoxLayout *column, const QString &label, const QString &name, int lines,
                                  const QString &help, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    // Tab moves to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    // The height is fixed from the font: 3 lines at a line spacing of 17 pixels give 3 * 17 + 16 =
    // 67. Longer text scrolls inside the editor.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
    column->addWidget(new FormField(edit, {.label = label, .name = name, .help = help}, parent));
    return edit;
}

// Single-line counterpart of liabilityTextArea(). Here FormField makes the editor itself, and its
// edit() is what the dialogs keep.
QLineEdit *liabilityLine(QVBoxLayout *column, const QString &label, const QString &name, QWidget *parent,
                         const QString &help = {})
{
    return FormField::add(column, {.label = label, .name = name, .help = help}, parent)->edit();
}

/// A tile row showing a date as "dd MMM yyyy", bounded 1 Jan 2000 to 1 Jan five years after today's year.
DateChoiceButton *liabilityDateTile(QVBoxLayout *column, const QString &caption, const QString &name,
                                    const QDate &today, const std::optional<QDate> &initial, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(roleLabel(caption, QString(), parent), 1);
    auto *button = new DateChoiceButton(name, parent);
    // Only the year of today counts for the upper bound: any day in 2025 gives 1 Jan 2030, so 2
    // Jan 2030 is already out of range.
    button->setBounds(QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
    button->setFallback(today);
    button->setWording([](const std::optional<QDate> &d) { return d ? ldreg::day(*d) : u"Not recorded"_s; });
    // An empty optional leaves the tile without a date, which the wording above shows as "Not
    // recorded".
    button->setDate(initial);
    row->addWidget(button);
    column->addLayout(row);
    return button;
}

// Makes one question: a tile for each choice, all registered with a new group. Nothing is selected
// until the caller runs choose() or the user clicks, so a question without a preset reads as
// nullopt. Values have to differ within one list, since the value is both the tail of the tile's
// object name and the key by which the group selects.
ChoiceTileGroup *liabilityTiles(QVBoxLayout *column, const QString &prefix, const QList<ldreg::Choice> &choices,
                                bool dense, bool withDescriptions, QDialog *owner)
{
    // The dialog owns the group while the box owns the tiles; the group holds plain pointers to
    // them.
    auto *group = new ChoiceTileGroup(owner);
    // The rows of one question in a box of their own: one exclusive group, apart from the other questions.
    auto *box = new QWidget(owner);
    box->setObjectName(prefix + u"group"_s);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const ldreg::Choice &c : choices) {
        auto *tile = new ChoiceTile(c.label, withDescriptions ? c.description : QString(), box);
        tile->setObjectName(prefix + c.value);
        tile->setDense(dense);
        group->add(c.value, tile);
        rows->addWidget(tile);
    }
    column->addWidget(box);
    return group;
}

// Opens a form and resolves to what `read` gives when it is accepted, or to nullopt when it is
// not. R follows from the member function passed in: CloseArrangementDialog::endedOn gives a
// QDate, ArrangementFormDialog::result an ArrangementFormResult.
template<typename D, typename R>
QCoro::Task<std::optional<R>> liabilityAsk(D *made, R (D::*read)() const)
{
    QPointer<D> dialog = made;
    // The slot and this coroutine share the storage, so the value can be returned after the await
    // without touching the dialog again.
    auto answer = std::make_shared<std::optional<R>>();
    // Connected before the dialog opens, so that no acceptance can be missed. Using the dialog as
    // context ends the connection together with it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [answer, dialog, read] { *answer = (dialog->*read)(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return *answer;
}

} // namespace

// --- ChoiceTileGroup ---------------------------------------------------------------------------------

void ChoiceTileGroup::add(const QString &value, ChoiceTile *tile)
{
    // Tiles are kept in the order they are added, which is also the order tiles() answers.
    m_tiles << std::pair{value, tile};
    // A tile added after choose() still shows the right state. With no choice made the comparison
    // is false, so the tile starts unselected.
    tile->setSelected(m_choice == value);
    connect(tile, &ChoiceTile::clicked, this, [this, value] {
        choose(value);
        Q_EMIT chosen();
    });
}

// Emits no signal; only a click emits chosen(). A form that presets a choice in code therefore has
// to call its own refresh(). Clicking the selected tile again keeps it chosen, so a click cannot
// bring a group back to no choice.
void ChoiceTileGroup::choose(const std::optional<QString> &value)
{
    m_choice = value;
    // Every tile is set, not just the new one, which is what keeps the group exclusive. A nullopt
    // matches no tile and clears them all.
    for (const auto &[v, tile] : std::as_const(m_tiles))
        tile->setSelected(value == v);
}

QList<ChoiceTile *> ChoiceTileGroup::tiles() const
{
    QList<ChoiceTile *> out;
    for (const auto &entry : m_tiles)
        out << entry.second;
    return out;
}

// --- the arrangement form ------------------------------------------------------------------------------

ArrangementFormDialog::ArrangementFormDialog(const QDate &today, QWidget *parent)
    : QDialog(parent)
    , m_save(new QPushButton(u"Record"_s))
{
    m_save->setObjectName(u"saveArrangement"_s);
    QVBoxLayout *column = liabilityDialogFrame(this, u"Record an arrangement"_s, u"arrangementFormDialog"_s, m_save);
    column->addWidget(roleLabel(u"A new arrangement is recorded as UNANSWERED. Nothing about the other "
                                u"party decides the scope question, so nothing here answers it for you."_s,
                                QString(), this));
    m_name = liabilityLine(column, u"Who is the other party?"_s, u"counterpartyNameField"_s, this);
    m_role = liabilityTiles(column, u"counterpartyRole_"_s, ldreg::counterpartyRoles(), false, true, this);
    // The preset means there is a role from the start, so canSave() has no need to check it. A
    // tile lights up only if this value is among counterpartyRoles().
    m_role->choose(u"labour_supplier"_s);
    m_description = liabilityTextArea(column, u"What is the arrangement? (optional)"_s,
                                      u"arrangementDescriptionField"_s, 2, QString(), this);
    m_recordedBy = liabilityLine(column, u"Who is recording this?"_s, u"arrangementRecordedByField"_s, this);
    m_startedOn = liabilityDateTile(column, u"Started on (optional)"_s, u"arrangementStartedOnField"_s, today,
                                    std::nullopt, this);
    column->addStretch(1);
    // Only these two lines decide whether the form can be saved: the role is preset, and the
    // description and start date are optional.
    for (QLineEdit *edit : {m_name, m_recordedBy})
        connect(edit, &QLineEdit::textChanged, this, &ArrangementFormDialog::refresh);
    m_name->setFocus();
    // Both lines are empty at this point, so this first call leaves Record disabled.
    refresh();
    resize(520, 620);
    DiscardGuard::install(this);
}

// Whitespace alone counts as empty: a name of three spaces trims to nothing and keeps Record
// disabled. result() trims the same way, so what was tested is what is handed back.
bool ArrangementFormDialog::canSave() const
{
    return !m_name->text().trimmed().isEmpty() && !m_recordedBy->text().trimmed().isEmpty();
}

void ArrangementFormDialog::refresh()
{
    m_save->setEnabled(canSave());
}

ArrangementFormResult ArrangementFormDialog::result() const
{
    // The values follow the declaration order of ArrangementFormResult. Four of them are QStrings,
    // so swapping two would still compile and put text in the wrong field. An unset start date
    // stays nullopt.
    return {m_name->text().trimmed(), m_role->choice().value_or(u"labour_supplier"_s), m_recordedBy->text().trimmed(),
            m_description->toPlainText().trimmed(), m_startedOn->date()};
}

QCoro::Task<std::optional<ArrangementFormResult>> ArrangementFormDialog::ask(QWidget *parent, QDate today)
{
    return liabilityAsk(new ArrangementFormDialog(today, parent), &ArrangementFormDialog::result);
}

// --- the end date --------------------------------------------------------------------------------------

CloseArrangementDialog::CloseArrangementDialog(const QDate &today, QWidget *parent) : QDialog(parent)
{
    // Kept as a local because this form has no refresh(): the date starts at today, so the button
    // stays enabled throughout.
    auto *confirm = new QPushButton(u"Record"_s);
    confirm->setObjectName(u"confirmCloseArrangement"_s);
    QVBoxLayout *column =
        liabilityDialogFrame(this, u"Record that this arrangement ended"_s, u"closeArrangementDialog"_s, confirm);
    column->addWidget(roleLabel(u"Nothing is disposed of. This records the date the relationship ended, "
                                u"which is the date any retention period would run from."_s,
                                QString(), this));
    m_endedOn = liabilityDateTile(column, u"Ended on"_s, u"closeEndedOnField"_s, today, today, this);
    column->addStretch(1);
    resize(460, 260);
}

// Without a date this answers an invalid QDate, so a caller has to test isValid() before using it,
// as ExtendedLiabilityScreen::showCloseArrangement() does.
QDate CloseArrangementDialog::endedOn() const
{
    return m_endedOn->date().value_or(QDate());
}

QCoro::Task<std::optional<QDate>> CloseArrangementDialog::ask(QWidget *parent, QDate today)
{
    return liabilityAsk(new CloseArrangementDialog(today, parent), &CloseArrangementDialog::endedOn);
}

// --- a requirement in place ----------------------------------------------------------------------------

RequirementFormDialog::RequirementFormDialog(const QString &kind, const QDate &today, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_save(new QPushButton(u"Record"_s))
{
    m_save->setObjectName(u"saveRequirement"_s);
    // The requirement kind supplies the title, so one class serves several kinds of requirement.
    QVBoxLayout *column =
        liabilityDialogFrame(this, extendedLiabilityRequirementKindLabel(kind), u"requirementFormDialog"_s, m_save);
    column->addWidget(roleLabel(u"Describe what you operate, in your own words. A record with nothing in "
                                u"it cannot be shown to anybody."_s,
                                QString(), this));
    m_description = liabilityTextArea(column, u"What do you have in place?"_s, u"requirementDescriptionField"_s, 3,
                                      QString(), this);
    // Just this kind gets a method and an interval. For other kinds m_method, m_intervalPart and
    // m_interval stay null, which is why canSave(), refresh() and result() test them first.
    if (kind == u"identity_verification"_s) {
        column->addWidget(roleLabel(u"Which method?"_s, u"bold"_s, this));
        m_method = liabilityTiles(column, u"idvMethod_"_s, ldreg::idvMethods(), true, false, this);
        connect(m_method, &ChoiceTileGroup::chosen, this, &RequirementFormDialog::refresh);
        // The interval has a widget of its own, so refresh() can hide its label, input and help
        // text in one step.
        m_intervalPart = new QWidget(this);
        auto *part = new QVBoxLayout(m_intervalPart);
        part->setContentsMargins(0, 0, 0, 0);
        m_interval = liabilityLine(part, u"How often, in hours?"_s, u"reverificationIntervalField"_s, m_intervalPart,
                                   u"The draft Code states no less than once in any 24-hour period of activity."_s);
        // Set before textChanged is connected below. Had refresh() run here, canSave() would have
        // read m_recordedBy and m_reference before they are assigned.
        m_interval->setText(u"24"_s);
        // This only suggests a digit keyboard to input methods; letters can still be typed, and
        // canSave() passes the raw text on to requirementValid().
        m_interval->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(m_interval, &QLineEdit::textChanged, this, &RequirementFormDialog::refresh);
        column->addWidget(m_intervalPart);
    }
    m_recordedBy = liabilityLine(column, u"Who is recording this?"_s, u"requirementRecordedByField"_s, this);
    m_reference = liabilityLine(column, u"Reference (optional)"_s, u"requirementReferenceField"_s, this);
    m_inPlaceSince = liabilityDateTile(column, u"In place since"_s, u"inPlaceSinceField"_s, today, today, this);
    column->addStretch(1);
    connect(m_description, &QPlainTextEdit::textChanged, this, &RequirementFormDialog::refresh);
    connect(m_recordedBy, &QLineEdit::textChanged, this, &RequirementFormDialog::refresh);
    m_description->setFocus();
    // With no method chosen yet, this also hides the interval part of an identity verification
    // form.
    refresh();
    resize(520, m_method ? 720 : 560);
    DiscardGuard::install(this);
}

// Hands the untrimmed texts to the shared rule in requirementValid(). A kind without a method
// passes nullopt and an empty interval text.
bool RequirementFormDialog::canSave() const
{
    return ldreg::requirementValid({m_kind, m_description->toPlainText(), m_recordedBy->text(), m_reference->text(),
                                    m_method ? m_method->choice() : std::nullopt,
                                    m_interval ? m_interval->text() : QString()});
}

void RequirementFormDialog::refresh()
{
    // m_intervalPart and m_method are created together, so this one test covers the use of
    // m_method below. Hiding the part leaves its text as it was, so a typed interval returns when
    // the method is switched back.
    if (m_intervalPart) {
        const std::optional<QString> method = m_method->choice();
        m_intervalPart->setVisible(method && extendedLiabilityRequiresInterval(*method));
    }
    m_save->setEnabled(canSave());
}

RequirementFormResult RequirementFormDialog::result() const
{
    RequirementFormResult out;
    out.description = m_description->toPlainText().trimmed();
    out.inPlaceSince = m_inPlaceSince->date().value_or(QDate());
    out.recordedBy = m_recordedBy->text().trimmed();
    out.method = m_method ? m_method->choice() : std::nullopt;
    // The method has to be filled in first, since intervalValue() takes it along with the text.
    out.intervalHours = m_interval ? ldreg::intervalValue(m_interval->text(), out.method) : std::nullopt;
    // A reference left blank, or made of spaces only, is handed back as nullopt rather than as an
    // empty string.
    if (const QString reference = m_reference->text().trimmed(); !reference.isEmpty())
        out.reference = reference;
    return out;
}

QCoro::Task<std::optional<RequirementFormResult>> RequirementFormDialog::ask(QWidget *parent, QString kind, QDate today)
{
    return liabilityAsk(new RequirementFormDialog(kind, today, parent), &RequirementFormDialog::result);
}

// --- the scope answer ----------------------------------------------------------------------------------

ScopeAnswerFormDialog::ScopeAnswerFormDialog(const QDate &today, QWidget *parent)
    : QDialog(parent)
    , m_save(new QPushButton(u"Record"_s))
{
    m_save->setObjectName(u"saveScopeAnswer"_s);
    QVBoxLayout *column =
        liabilityDialogFrame(this, u"Answer the scope question"_s, u"scopeAnswerFormDialog"_s, m_save);
    column->addWidget(roleLabel(u"The provisions do not reach a person acting solely as an end-user or "
                                u"client of a service where they are not under a contract to provide it "
                                u"onwards as part of a chain."_s,
                                QString(), this));
    // No preset here: the answer has to come from the user, and until a tile is clicked
    // scopeValid() receives nullopt.
    m_answer = liabilityTiles(column, u"scopeAnswerOption_"_s, ldreg::scopeAnswers(), false, true, this);
    column->addWidget(roleLabel(u"Does the contract permit substitution?"_s, u"bold"_s, this));
    m_substitution = liabilityTiles(column, u"substitutionOption_"_s, ldreg::substitutionValues(), true, false, this);
    // "unanswered" is a value in its own right, so an untouched substitution question is still
    // handed back as an explicit statement.
    m_substitution->choose(u"unanswered"_s);
    m_basis = liabilityTextArea(column, u"What in the contract does this rest on?"_s, u"basisNoteField"_s, 3,
                                u"Required — an answer with no stated basis reads as a guess."_s, this);
    m_answeredBy = liabilityLine(column, u"Who is answering?"_s, u"answeredByField"_s, this);
    m_answeredOn = liabilityDateTile(column, u"Answered on"_s, u"answeredOnField"_s, today, today, this);
    column->addStretch(1);
    connect(m_answer, &ChoiceTileGroup::chosen, this, &ScopeAnswerFormDialog::refresh);
    connect(m_substitution, &ChoiceTileGroup::chosen, this, &ScopeAnswerFormDialog::refresh);
    connect(m_basis, &QPlainTextEdit::textChanged, this, &ScopeAnswerFormDialog::refresh);
    connect(m_answeredBy, &QLineEdit::textChanged, this, &ScopeAnswerFormDialog::refresh);
    // Called once all inputs exist, because canSave() reads the answer, the basis and the name
    // together.
    refresh();
    resize(540, 720);
}

// The substitution question and the date take no part in the test; both start with a value.
bool ScopeAnswerFormDialog::canSave() const
{
    return ldreg::scopeValid({m_answer->choice(), m_basis->toPlainText(), m_answeredBy->text()});
}

void ScopeAnswerFormDialog::refresh()
{
    m_save->setEnabled(canSave());
}

ScopeAnswerFormResult ScopeAnswerFormDialog::result() const
{
    // The order is that of ScopeAnswerFormResult, where four of the five fields are QStrings, so a
    // mix-up would go unnoticed by the compiler. A missing date becomes an invalid QDate.
    return {m_answer->choice().value_or(QString()), m_substitution->choice().value_or(u"unanswered"_s),
            m_basis->toPlainText().trimmed(), m_answeredOn->date().value_or(QDate()), m_answeredBy->text().trimmed()};
}

QCoro::Task<std::optional<ScopeAnswerFormResult>> ScopeAnswerFormDialog::ask(QWidget *parent, QDate today)
{
    return liabilityAsk(new ScopeAnswerFormDialog(today, parent), &ScopeAnswerFormDialog::result);
}

// --- how a worker is engaged ---------------------------------------------------------------------------

ContractBasisDialog::ContractBasisDialog(const QString &workerName, const std::optional<QString> &recorded,
                                         QWidget *parent)
    : QDialog(parent)
{
    auto *save = new QPushButton(u"Save"_s);
    save->setObjectName(u"saveContractBasis"_s);
    QVBoxLayout *column =
        liabilityDialogFrame(this, u"How is "_s + workerName + u" engaged?"_s, u"contractBasisDialog"_s, save);
    // The options are copied into Choice rows because that is the type liabilityTiles() takes.
    QList<ldreg::Choice> choices;
    for (const RtwContractBasisOption &o : rtwContractBasisOptions())
        choices << ldreg::Choice{o.value, o.label, o.description};
    m_basis = liabilityTiles(column, u"contractBasisOption_"_s, choices, false, true, this);
    m_basis->choose(recorded.value_or(u"contract_of_employment"_s));
    column->addStretch(1);
    resize(520, 640);
}

std::optional<QString> ContractBasisDialog::choice() const
{
    return m_basis->choice();
}

// Repeats the steps of liabilityAsk() because choice() already answers an optional; passing it
// there would give an optional inside an optional. Here nullopt simply means that the dialog was
// not accepted.
QCoro::Task<std::optional<QString>> ContractBasisDialog::ask(QWidget *parent, QString workerName,
                                                             std::optional<QString> recorded)
{
    QPointer<ContractBasisDialog> dialog = new ContractBasisDialog(workerName, recorded, parent);
    auto answer = std::make_shared<std::optional<QString>>();
    connect(dialog, &QDialog::accepted, dialog, [answer, dialog] { *answer = dialog->choice(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return *answer;
}
