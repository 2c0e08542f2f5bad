/*
 * Runs a dialog that gathers one rota constraint and hands it back as a draft. ask() opens it and
 * waits; a choice in the type box goes through selectType(), which drops what was chosen for the
 * previous type and has rebuildTypeArea() make the controls for the new one. Ticks, the block
 * switch and the dates are written to members as they change, while the number stays in its field
 * until draft() reads it. save() checks the draft and stores it before accepting, and ask() copies
 * it out while the dialog still exists.
 */
#include "app/ui/screens/worker_checks/adjustment_constraint_editor.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/services/core/date_text.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QLabel *editorText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses the format, so a text that looks like markup would be drawn as
    // rich text. This shows it as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

QString editorDate(const QDate &day)
{
    return DateText::format(day, DateText::DayPadded);
}

} // namespace

// Fills the type box and sets both dates before connecting their signals, so none of that set-up
// runs a handler. The type area is built near the end because rebuildTypeArea() writes to m_effect
// and m_typeAreaLayout, which must exist by then.
AdjustmentConstraintEditor::AdjustmentConstraintEditor(QString adjustmentId, QDate today,
                                                       QList<AdjustmentPickItem> sites,
                                                       QList<AdjustmentPickItem> patterns, QWidget *parent,
                                                       bool sitesLoaded, bool patternsLoaded)
    : QDialog(parent)
    , m_adjustmentId(std::move(adjustmentId))
    , m_today(today)
    , m_sites(std::move(sites))
    , m_patterns(std::move(patterns))
    , m_sitesLoaded(sitesLoaded)
    , m_patternsLoaded(patternsLoaded)
    , m_type(AdjustmentConstraintType::noNightShifts.toString())
    , m_from(today)
{
    setObjectName(u"adjustmentConstraintEditor"_s);
    setWindowTitle(u"Add a rota constraint"_s);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    // The horizontal scroll bar is off, so the content must fit the dialog's width; long texts
    // wrap within this width and the column grows downwards instead.
    content->setFixedWidth(420);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    column->addWidget(editorText(u"Add a rota constraint"_s, u"dialogTitle"_s, content));
    column->addWidget(editorText(u"Constraint"_s, u"semibold"_s, content));
    m_typeBox = new QComboBox(content);
    m_typeBox->setObjectName(u"constraint-type-field"_s);
    for (const QString &type : AdjustmentConstraintType::values())
        m_typeBox->addItem(AdjustmentConstraintType::label(type), type);
    column->addWidget(m_typeBox);
    m_effect = editorText(QString(), u"notice"_s, content);
    m_effect->setObjectName(u"constraint-effect-help"_s);
    column->addWidget(m_effect);

    m_typeArea = new QWidget(content);
    m_typeAreaLayout = new QVBoxLayout(m_typeArea);
    m_typeAreaLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_typeArea);

    auto *dates = new QHBoxLayout();
    m_fromButton = new DateChoiceButton(u"constraint-from-field"_s, content);
    // The range is counted in whole years from today's year: for a day in 2025 it runs from 1
    // January 2023 to 1 January 2035. setStartDate() and setEndDate() use the same upper limit for
    // the end date.
    m_fromButton->setBounds(QDate(today.year() - 2, 1, 1), QDate(today.year() + 10, 1, 1));
    m_fromButton->setWording(
        [](const std::optional<QDate> &d) -> QString { return u"From "_s + (d ? editorDate(*d) : QString()); });
    m_fromButton->setDate(m_from);
    m_toButton = new DateChoiceButton(u"constraint-to-field"_s, content);
    m_toButton->setBounds(m_from, QDate(today.year() + 10, 1, 1));
    m_toButton->setFallback(m_from);
    m_toButton->setWording(
        [](const std::optional<QDate> &d) -> QString { return d ? u"Until "_s + editorDate(*d) : u"No end date"_s; });
    // No date means an open-ended constraint, and m_to starts as none to match.
    m_toButton->setDate(std::nullopt);
    dates->addWidget(m_fromButton);
    dates->addWidget(m_toButton);
    column->addLayout(dates);
    connect(m_fromButton, &DateChoiceButton::dateChanged, this, [this] {
        if (m_fromButton->date())
            setStartDate(*m_fromButton->date());
    });
    connect(m_toButton, &DateChoiceButton::dateChanged, this, [this] {
        if (m_toButton->date())
            m_to = *m_toButton->date();
    });

    m_error = editorText(QString(), u"error"_s, content);
    m_error->setObjectName(u"constraint-error"_s);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setProperty("variant", u"text"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // Cancel. With this off, Enter in a field goes to Add.
    cancel->setAutoDefault(false);
    auto *add = new QPushButton(u"Add"_s, this);
    add->setObjectName(u"constraint-save"_s);
    add->setProperty("variant", u"filled"_s);
    actions->addWidget(cancel);
    actions->addWidget(add);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &AdjustmentConstraintEditor::save);
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the box has no current item, and then there is no type to select.
        if (index >= 0)
            selectType(m_typeBox->itemData(index).toString());
    });
    rebuildTypeArea();
    resize(460, 560);
}

AdjustmentConstraintEditor::~AdjustmentConstraintEditor() = default;

// Waits for the dialog and gives the draft only when it was accepted. The dialog does not outlive
// the wait, so the answer has to be copied out by the handler below rather than read afterwards.
QCoro::Task<std::optional<AdjustmentConstraintDraft>>
AdjustmentConstraintEditor::ask(QWidget *parent, QString adjustmentId, QDate today, QList<AdjustmentPickItem> sites,
                                QList<AdjustmentPickItem> patterns, bool sitesLoaded, bool patternsLoaded)
{
    QPointer<AdjustmentConstraintEditor> editor(new AdjustmentConstraintEditor(
        std::move(adjustmentId), today, std::move(sites), std::move(patterns), parent, sitesLoaded, patternsLoaded));
    // Lives in the coroutine's frame, which stays in place while the wait is suspended, so the
    // handler may fill it by reference.
    std::optional<AdjustmentConstraintDraft> answer;
    // The answer is read when the dialog finishes, before DialogAwait deletes it.
    QObject::connect(editor, &QDialog::accepted, editor, [editor, &answer] { answer = editor->result(); });
    const int code = co_await DialogAwait::openAndAwait(editor);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return answer;
}

// Switches to another type from the drop-down or from code. Sites, patterns and any shown error
// belong to the old type and are dropped, and the block choice returns to the new type's default;
// the dates are kept.
void AdjustmentConstraintEditor::selectType(const QString &type)
{
    if (type == m_type)
        return;
    // Set before the drop-down is moved below: that move signals back into this method, and the
    // check above then ends the second call at once.
    m_type = type;
    m_error->hide();
    m_error->clear();
    m_chosenSites.clear();
    m_chosenPatterns.clear();
    // Blocking is the default wherever the type allows it, even if the user had switched it off
    // for the previous type.
    m_hardBlock = !AdjustmentConstraintType::isWarningOnly(type);
    const int index = m_typeBox->findData(type);
    if (index >= 0 && index != m_typeBox->currentIndex())
        m_typeBox->setCurrentIndex(index);
    rebuildTypeArea();
}

// Takes a new start date from the button or from code and moves the end picker's lower bound with
// it. With a start of 10 March and an end of 5 March the bound is 5 March; with an end of 20
// March, or none, it is 10 March.
void AdjustmentConstraintEditor::setStartDate(const QDate &day)
{
    m_from = day;
    // When the change came from the button itself it already shows this day, so it is not set
    // again.
    if (m_fromButton->date() != day)
        m_fromButton->setDate(day);
    m_toButton->setFallback(m_to.value_or(day));
    // The end picker starts at the start date; a chosen end before it stays shown so "Add" can say so.
    m_toButton->setBounds(qMin(day, m_to.value_or(day)), QDate(m_today.year() + 10, 1, 1));
}

void AdjustmentConstraintEditor::setEndDate(const QDate &day)
{
    m_to = day;
    // The bounds are widened first so that an end before the start already lies within them when
    // it is set.
    m_toButton->setBounds(qMin(m_from, day), QDate(m_today.year() + 10, 1, 1));
    m_toButton->setDate(day);
}

// Throws away the controls of the previous type and builds those for m_type. A number field, a
// pick list and a block switch or note are added as the type calls for them. It reads the m_chosen
// lists and m_hardBlock, so selectType() must reset those before calling it.
void AdjustmentConstraintEditor::rebuildTypeArea()
{
    m_effect->setText(AdjustmentConstraintType::schedulerEffect(m_type));
    // Every value of the previous type goes with its controls.
    while (QLayoutItem *item = m_typeAreaLayout->takeAt(0)) {
        // Taking an item out of a layout leaves its widget alive under its parent, so the widget
        // and the item are deleted separately.
        delete item->widget(); // never a sender here: only the type drop-down rebuilds this area
        delete item;
    }
    // These pointed into the controls just deleted. draft() tests m_value for null to tell whether
    // there is a number field to read.
    m_value = nullptr;
    m_blockSwitch = nullptr;
    m_blockSubtitle = nullptr;
    if (const auto unit = AdjustmentConstraintType::numericUnit(m_type)) {
        m_typeAreaLayout->addWidget(editorText(u"Value ("_s + *unit + u")"_s, u"semibold"_s, m_typeArea));
        m_value = new QLineEdit(m_typeArea);
        m_value->setObjectName(u"constraint-value-field"_s);
        m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_typeAreaLayout->addWidget(m_value);
    }
    if (m_type == AdjustmentConstraintType::permittedSitesOnly) {
        m_typeAreaLayout->addWidget(pickerList(
            u"constraint-site"_s, m_sites, m_sitesLoaded, u"Sites this worker may be scheduled at"_s,
            u"This organisation has no branches recorded, so there is nothing to restrict this worker to yet."_s,
            u"The sites could not be loaded."_s, m_chosenSites));
    }
    if (m_type == AdjustmentConstraintType::excludedShiftPatterns) {
        m_typeAreaLayout->addWidget(
            pickerList(u"constraint-pattern"_s, m_patterns, m_patternsLoaded, u"Shift patterns to avoid"_s,
                       u"This organisation has no shift patterns recorded, so there is nothing to exclude yet."_s,
                       u"The shift patterns could not be loaded."_s, m_chosenPatterns));
    }
    // These two types get a note instead of a switch. draft() decides by isWarningOnly(), a
    // separate test, so a further warning-only type needs handling here as well.
    if (m_type == AdjustmentConstraintType::fixedPattern || m_type == AdjustmentConstraintType::breakFrequencyMinutes) {
        auto *note = editorText(
            m_type == AdjustmentConstraintType::fixedPattern
                ? u"Recorded as a warning. Blocking every shift outside a fixed pattern would leave the rota "
                  u"unbuildable."_s
                : u"Recorded only. The scheduler does not act on break frequency, so there is nothing to block or "
                  u"warn about."_s,
            u"notice"_s, m_typeArea);
        note->setObjectName(u"constraint-warning-only-note"_s);
        m_typeAreaLayout->addWidget(note);
    } else {
        m_blockSwitch = new QCheckBox(u"Block the assignment"_s, m_typeArea);
        m_blockSwitch->setObjectName(u"constraint-hard-block-switch"_s);
        // Set before the signal is connected, so restoring the state does not count as a change by
        // the user.
        m_blockSwitch->setChecked(m_hardBlock);
        m_blockSubtitle = editorText(QString(), u"subdued"_s, m_typeArea);
        // Shared by the first display and the toggle handler. The handler keeps its own copy, as
        // this local one is gone once the method returns.
        const auto word = [this] {
            m_blockSubtitle->setText(
                m_hardBlock ? u"The rota refuses a shift that goes against this. An admin can still assign it by "
                              u"recording why."_s
                            : u"The rota flags a shift that goes against this and lets it through."_s);
        };
        word();
        connect(m_blockSwitch, &QCheckBox::toggled, this, [this, word](bool on) {
            m_hardBlock = on;
            word();
        });
        m_typeAreaLayout->addWidget(m_blockSwitch);
        m_typeAreaLayout->addWidget(m_blockSubtitle);
    }
}

// Builds a tick list whose handlers write straight into `chosen`. They keep the reference after
// this method returns, so it must be one of the dialog's members, never a local list.
QWidget *AdjustmentConstraintEditor::pickerList(const QString &stem, const QList<AdjustmentPickItem> &items,
                                                bool loaded, const QString &heading, const QString &emptyText,
                                                const QString &failedText, QStringList &chosen)
{
    auto *box = new QWidget(m_typeArea);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    if (items.isEmpty()) {
        // A list that failed to load is not the organisation having none.
        auto *empty = editorText(loaded ? emptyText : failedText, loaded ? u"subdued"_s : u"error"_s, box);
        empty->setObjectName(stem + u"-empty"_s);
        column->addWidget(empty);
        return box;
    }
    column->addWidget(editorText(heading, u"semibold"_s, box));
    for (const AdjustmentPickItem &item : items) {
        const QString id = item.first;
        auto *tick = new QCheckBox(item.second, box);
        tick->setObjectName(stem + u'-' + id);
        tick->setChecked(chosen.contains(id));
        connect(tick, &QCheckBox::toggled, this, [&chosen, id](bool on) {
            // Removing first keeps an id from being listed twice. Ids stand in the order they were
            // ticked: ticking A and B, then unticking and re-ticking A, leaves B, A.
            chosen.removeAll(id);
            if (on)
                chosen << id;
        });
        column->addWidget(tick);
    }
    return box;
}

// Builds the draft afresh on each call and checks nothing, so it may be incomplete; save() does
// the validation.
AdjustmentConstraintDraft AdjustmentConstraintEditor::draft() const
{
    AdjustmentConstraintDraft d;
    d.adjustmentId = m_adjustmentId;
    d.constraintType = m_type;
    d.effectiveFrom = m_from;
    d.effectiveTo = m_to;
    if (m_value && AdjustmentConstraintType::isNumeric(m_type)) {
        bool ok = false;
        // The C locale takes a point as the decimal sign whatever the user's system setting: " 7.5
        // " is trimmed and read as 7.5. Empty or unreadable text leaves numericValue as the draft
        // was created, with no error raised here.
        const double number = QLocale::c().toDouble(m_value->text().trimmed(), &ok);
        if (ok)
            d.numericValue = number;
    }
    // An empty choice leaves the draft's list untouched rather than assigning an empty one.
    if (!m_chosenSites.isEmpty() && m_type == AdjustmentConstraintType::permittedSitesOnly)
        d.siteIds = m_chosenSites;
    if (!m_chosenPatterns.isEmpty() && m_type == AdjustmentConstraintType::excludedShiftPatterns)
        d.shiftPatternIds = m_chosenPatterns;
    // A warning-only type never blocks, whatever m_hardBlock holds.
    d.isHardBlock = AdjustmentConstraintType::isWarningOnly(m_type) ? false : m_hardBlock;
    return d;
}

void AdjustmentConstraintEditor::save()
{
    const AdjustmentConstraintDraft d = draft();
    if (const auto message = d.validationError()) {
        m_error->setText(*message);
        m_error->show();
        return;
    }
    // Stored before accept(), because accepting emits the signal on which ask() reads result().
    m_result = d;
    accept();
}

QString AdjustmentConstraintEditor::errorText() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the dialog is not on screen, and a shown error would then be missed.
    return m_error->isHidden() ? QString() : m_error->text();
}
