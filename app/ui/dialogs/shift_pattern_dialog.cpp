/*
 * Builds both forms of the dialog in one private constructor; the public constructor and
 * rotaForm() only choose the form. Save emits `saveRequested` and leaves the dialog open: the
 * receiver reads the raw texts through the getters, answers with setFieldErrors(), setBreakError()
 * or setSaving(), and closes it. The break and shift type widgets exist only in the settings form,
 * so their pointers stay null in the rota form and each method both forms can reach checks them
 * first. No text is validated here.
 */
#include "app/ui/dialogs/shift_pattern_dialog.h"

#include "app/models/shift_pattern.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/widgets/form_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Keeps the order of the offered keys and puts an unlisted current key last. With "a" and "b"
// offered, a current "c" gives three choices, a current "a" gives two, and a blank current key
// adds none.
QList<ShiftTypeChoice> shiftTypeChoices(const QStringList &offered, const QString &currentKey)
{
    const QStringList keys = offered.isEmpty() ? knownShiftTypes() : offered;
    QList<ShiftTypeChoice> choices;
    // A blank key is shown as "Standard" but stays blank as the stored key.
    for (const QString &key : keys)
        choices.append({key, key.trimmed().isEmpty() ? u"Standard"_s : shiftTypeLabel(key)});
    // The comparison is exact, so a key that differs only in case or spaces counts as not offered
    // and gets its own entry.
    if (!currentKey.trimmed().isEmpty() && !keys.contains(currentKey)) {
        // A key this app knows has a proper label; an unknown one can only be shown as its raw
        // key.
        if (isKnownShiftType(currentKey))
            choices.append({currentKey, shiftTypeLabel(currentKey) + u" (not offered for your service)"_s});
        else
            choices.append({currentKey, currentKey + u" (set in a newer version)"_s});
    }
    return choices;
}

ShiftPatternDialog::ShiftPatternDialog(const std::optional<ShiftPattern> &pattern, std::optional<int> breakMinutes,
                                       const QStringList &offeredShiftTypes, QWidget *parent)
    : ShiftPatternDialog(Form::settings, pattern, breakMinutes, offeredShiftTypes, parent)
{
}

ShiftPatternDialog *ShiftPatternDialog::rotaForm(const std::optional<ShiftPattern> &pattern, QWidget *parent)
{
    // The break and the type list are placeholders: the rota form never calls addBreakAndType(),
    // the one place that reads them.
    return new ShiftPatternDialog(Form::rota, pattern, std::nullopt, {}, parent);
}

// The steps depend on each other: the fields come first, then the shortcuts to their editors, then
// break and type, and the starting texts go in through those shortcuts. `m_pattern` is set before
// the body because addBreakAndType() reads it.
ShiftPatternDialog::ShiftPatternDialog(Form form, const std::optional<ShiftPattern> &pattern,
                                       std::optional<int> breakMinutes, const QStringList &offeredShiftTypes,
                                       QWidget *parent)
    : QDialog(parent)
    , m_pattern(pattern)
{
    const bool rota = form == Form::rota;
    // The object names of each form's parts stay as each place has always named them.
    const QString prefix = rota ? u"rotaPattern"_s : u"pattern"_s;
    setObjectName(rota ? u"rotaShiftPatternDialog"_s : u"shiftPatternDialog"_s);
    const QString title = !pattern ? u"Add Shift"_s : rota ? u"Edit Shift Pattern"_s : u"Edit Shift"_s;
    setWindowTitle(title);
    setMinimumWidth(rota ? 400 : 440);
    // Left unset for a new pattern, which is what isNew() tests.
    if (pattern)
        m_patternId = pattern->id();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(rota ? u"rotaShiftPatternTitle"_s : u"shiftPatternDialogTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);

    if (rota) {
        m_nameField =
            FormField::add(layout, {.label = u"Name (e.g. AM, PM, Night)"_s, .name = u"rotaPatternName"_s}, this);
        m_nameField->edit()->setPlaceholderText(u"Short code preferred"_s);
        auto *times = new QHBoxLayout();
        times->setSpacing(12);
        m_startField =
            new FormField(new QLineEdit(), {.label = u"Start (HH:MM)"_s, .name = u"rotaPatternStart"_s}, this);
        m_endField = new FormField(new QLineEdit(), {.label = u"End (HH:MM)"_s, .name = u"rotaPatternEnd"_s}, this);
        // Equal stretch gives both time fields the same share of the row's width.
        times->addWidget(m_startField, 1);
        times->addWidget(m_endField, 1);
        layout->addLayout(times);
    } else {
        m_nameField = FormField::add(layout,
                                     {.label = u"Name (e.g. AM, Long)"_s,
                                      .name = u"patternName"_s,
                                      .help = u"Shown on the rota grid column header"_s},
                                     this);
        m_startField = FormField::add(
            layout, {.label = u"Start Time"_s, .name = u"patternStart"_s, .help = u"24-hour HH:mm, e.g. 08:00"_s},
            this);
        m_endField = FormField::add(layout,
                                    {.label = u"End Time"_s,
                                     .name = u"patternEnd"_s,
                                     .help = u"HH:mm \u2014 an end before the start means an overnight shift"_s},
                                    this);
    }
    // The editors are for reading, filling and focusing; the FormField objects are kept as well
    // because errors are set on them.
    m_name = m_nameField->edit();
    m_start = m_startField->edit();
    m_end = m_endField->edit();
    // Called at this point so that break and type land below the times and above the buttons.
    if (!rota)
        addBreakAndType(layout, breakMinutes, offeredShiftTypes);

    m_name->setText(pattern ? pattern->name() : QString());
    // A new shift starts as 08:00 to 14:00 in the settings form and 08:00 to 20:00 in the rota
    // form; an existing one shows its stored times.
    m_start->setText(pattern ? pattern->startTime() : u"08:00"_s);
    m_end->setText(pattern ? pattern->endTime() : rota ? u"20:00"_s : u"14:00"_s);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(prefix + u"Cancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_save = new QPushButton(u"Save"_s, this);
    m_save->setObjectName(prefix + u"Save"_s);
    m_save->setProperty("variant", u"filled"_s);
    // Makes Enter in a text field click Save.
    m_save->setDefault(true);
    // A child of the button, so its position is in the button's coordinates; setSaving() centres
    // it there.
    m_spinner = new BusySpinner(m_save, 18);
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ShiftPatternDialog::saveRequested);
    // Only the settings form gets the guard, installed once the inputs hold their starting values.
    if (!rota)
        DiscardGuard::install(this);
}

// Fills the inputs before connecting their signals, so setting the starting values triggers no
// handler; the description is therefore brought up to date by hand at the end.
void ShiftPatternDialog::addBreakAndType(QVBoxLayout *layout, std::optional<int> breakMinutes,
                                         const QStringList &offeredShiftTypes)
{
    m_breakField =
        FormField::add(layout,
                       {.label = u"Unpaid break (minutes)"_s,
                        .name = u"patternBreak"_s,
                        .help = u"Deducted from every shift on this pattern in WTR, timesheet and pay calculations. "
                                "Blank or 0 = no break."_s},
                       this);
    m_break = m_breakField->edit();
    m_break->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The hint is found by its object name, the field's name plus "Help". If no such label is
    // found, the hint just keeps its default wrapping.
    if (auto *help = m_breakField->findChild<QLabel *>(u"patternBreakHelp"_s))
        help->setWordWrap(true);

    m_type = new QComboBox();
    m_type->setObjectName(u"patternShiftType"_s);
    auto *typeField = new FormField(m_type,
                                    {.label = u"Shift type"_s,
                                     .name = u"patternShiftType"_s,
                                     .help = u"How this shift counts for pay and working time"_s},
                                    this);
    layout->addWidget(typeField);
    m_description = new QLabel(this);
    m_description->setObjectName(u"patternShiftTypeDescription"_s);
    m_description->setProperty("role", u"note"_s);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    const QString key = m_pattern ? m_pattern->shiftType() : u"standard"_s;
    const QList<ShiftTypeChoice> choices = shiftTypeChoices(offeredShiftTypes, key);
    for (const ShiftTypeChoice &choice : choices)
        m_type->addItem(choice.label, choice.key);
    // findData() returns -1 if no entry has the key. That can happen for a blank key, for which
    // shiftTypeChoices() adds no entry; the first choice is then selected.
    const int at = m_type->findData(key);
    m_type->setCurrentIndex(at >= 0 ? at : 0);

    // No stored break leaves the field blank, while a stored 0 shows as "0".
    m_break->setText(breakMinutes ? QString::number(*breakMinutes) : QString());
    // textEdited fires for the user's typing but not for setText(). The flag is never reset, so
    // typing a change and then restoring the old text still counts as edited.
    connect(m_break, &QLineEdit::textEdited, this, [this] { m_breakEdited = true; });
    connect(m_type, &QComboBox::currentIndexChanged, this, &ShiftPatternDialog::showDescription);
    showDescription();
}

ShiftPatternDialog::~ShiftPatternDialog() = default;

QString ShiftPatternDialog::nameText() const
{
    return m_name->text();
}
QString ShiftPatternDialog::startText() const
{
    return m_start->text();
}
QString ShiftPatternDialog::endText() const
{
    return m_end->text();
}
// Empty means either the rota form or a blank field in the settings form; the caller must know
// which form it opened.
QString ShiftPatternDialog::breakText() const
{
    return m_break ? m_break->text() : QString();
}
QString ShiftPatternDialog::shiftTypeKey() const
{
    return m_type ? m_type->currentData().toString() : QString();
}

// Does nothing in the rota form, which has no break field.
void ShiftPatternDialog::setBreakError(const QString &text)
{
    if (m_breakField)
        m_breakField->setError(text);
}

// Sets all three on each call, so errors from an earlier attempt disappear. If start and end both
// fail, both messages show and the start field gets the focus; with no errors the focus stays
// where it is.
void ShiftPatternDialog::setFieldErrors(const QString &name, const QString &start, const QString &end)
{
    m_nameField->setError(name);
    m_startField->setError(start);
    m_endField->setError(end);
    if (!name.isEmpty())
        m_name->setFocus();
    else if (!start.isEmpty())
        m_start->setFocus();
    else if (!end.isEmpty())
        m_end->setFocus();
}

void ShiftPatternDialog::setSaving(bool saving)
{
    // The list holds null for break and type in the rota form, hence the test in the loop.
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_start, m_end, m_break, m_type, m_cancel, m_save})
        if (w)
            w->setEnabled(!saving);
    // The label is emptied so the spinner doesn't cover it, and set again when saving ends.
    m_save->setText(saving ? QString() : u"Save"_s);
    // Worked out on each call from the button's current size: an 80 px wide button and an 18 px
    // spinner give x = 31.
    m_spinner->move((m_save->width() - m_spinner->width()) / 2, (m_save->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(saving);
}

// Runs once while the form is built and then on each change of the type box. A type without a
// description hides the label, so no empty line is left in the layout.
void ShiftPatternDialog::showDescription()
{
    const std::optional<QString> description = shiftTypeDescription(shiftTypeKey());
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
}
