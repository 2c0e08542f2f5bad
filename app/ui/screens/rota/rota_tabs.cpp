/*
 * Builds three sidebar widgets: an editable list of shift patterns, a list of training sessions,
 * and a static page with a button for the priority settings. The two lists share a header builder
 * and a list set-up, and each feeds its record model through role callbacks that a tile delegate
 * paints. Records come in from outside through the setters, and the tabs never change their own
 * lists. A save or a delete runs as a coroutine through the injected write functions, and success
 * is reported with a signal asking for a reload. Because the tab or dialog may be destroyed while
 * a request is pending, the coroutines hold guarded pointers and test them after each wait.
 */
#include "app/ui/screens/rota/rota_tabs.h"

#include "app/services/core/date_text.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/core/time_text.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/shift_type_presentation.h"
#include "app/ui/widgets/snack_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The colour given to a pattern added here; an edited pattern keeps its own. The value is larger
// than a signed 32-bit integer can hold, so it has to stay a qint64.
constexpr qint64 newPatternColor = 0xFFE0F2F1;

// Returns the header row and hands its button back through `add`, so that the caller can connect
// it. `add` is written without a check and must not be null. The label takes the stretch, which
// pushes the button to the right edge.
QWidget *tabHeader(const QString &title, const QString &addName, const QString &addTip, QWidget *parent,
                   QToolButton **add)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    auto *label = new QLabel(title, box);
    label->setProperty("role", u"subdued"_s);
    row->addWidget(label, 1);
    *add = new QToolButton(box);
    (*add)->setObjectName(addName);
    (*add)->setIcon(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 20));
    (*add)->setAutoRaise(true);
    if (!addTip.isEmpty())
        (*add)->setToolTip(addTip);
    row->addWidget(*add);
    return box;
}

// Gives both lists the same look and behaviour. Rows cannot be selected, so an action has to come
// from a button the delegate reports rather than from a selection. Mouse tracking makes the view
// receive pointer moves while no mouse button is held down.
void setUpList(QListView *view, const QString &objectName)
{
    view->setObjectName(objectName);
    view->setProperty("role", u"tiles"_s);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSpacing(4);
    view->setMouseTracking(true);
}

ShiftPattern patternWith(const QString &id, const QString &name, const QString &start, const QString &end, qint64 color,
                         const QString &type)
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = name;
    f.startTime = start;
    f.endTime = end;
    f.colorValue = color;
    f.shiftType = type;
    return ShiftPattern(f);
}

/// The shift type a pattern card names, as its chip would: none for the plain types a chip leaves out.
QString patternTypeLine(const ShiftPattern &p)
{
    // Two different cases end up without chip text. A type that wants no chip gives an empty line,
    // while a type that wants one but whose look has no text falls back to its plain label.
    if (!shiftTypeChipWanted(p.shiftType()))
        return {};
    const ShiftTypeChipLook look = shiftTypeChipLook(p.shiftType(), ShellTheme::current().subdued);
    return look.text.isEmpty() ? shiftTypeLabel(p.shiftType()) : look.text;
}

ConfirmDialogOptions deleteQuestion()
{
    ConfirmDialogOptions question;
    question.title = u"Delete Shift Pattern?"_s;
    question.text = u"This will remove the column from the Rota View immediately."_s;
    question.confirmLabel = u"Delete"_s;
    question.destructive = true;
    return question;
}

} // namespace

// Each function looks up the shared server object when it is called, not when this set is built,
// so creating a tab does not touch the server object yet. Arguments are taken by value and moved
// on, so nothing refers back to the caller's data.
ShiftPatternWrites ShiftPatternWrites::shared()
{
    ShiftPatternWrites w;
    w.create = [](ShiftPattern p) { return RotaApiSites::instance().createShiftPattern(std::move(p)); };
    w.update = [](ShiftPattern p) { return RotaApiSites::instance().updateShiftPattern(std::move(p)); };
    w.remove = [](QString id) { return RotaApiSites::instance().deleteShiftPattern(std::move(id)); };
    return w;
}

// --- the shift-pattern tab --------------------------------------------------------------------------

RotaShiftPatternsTab::RotaShiftPatternsTab(QWidget *parent, ShiftPatternWrites writes)
    : QWidget(parent)
    , m_writes(std::move(writes))
    , m_view(new QListView(this))
    , m_model(new RecordTableModel<ShiftPattern>([](const ShiftPattern &p) { return p.id(); },
                                                 {{u"Pattern"_s,
                                                   [](const ShiftPattern &p) {
                                                       // A pattern named Early from 08:00 to 14:00 reads
                                                       // "Early (08:00-14:00)".
                                                       return QVariant(p.name() + u" ("_s + p.startTime() + u"-"_s
                                                                       + p.endTime() + u")"_s);
                                                   }}},
                                                 this))
{
    setObjectName(u"rotaShiftPatternsTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QToolButton *add = nullptr;
    column->addWidget(tabHeader(u"Defined Shifts"_s, u"addRotaShift"_s, u"Add Shift"_s, this, &add));
    connect(add, &QToolButton::clicked, this, [this] { showShiftEditDialog(std::nullopt); });
    column->addWidget(dividerLine(this));
    m_model->setRoleData(TileRoles::subtitle, [](const ShiftPattern &p) { return QVariant(patternTypeLine(p)); });
    // The three button lists run in parallel: position 0 is edit and position 1 is delete in the
    // icons, the colours and the tips alike. The click handler below decides by that position, so
    // a reordering or a new button has to be made in all of them together.
    m_model->setRoleData(TileRoles::buttons, [](const ShiftPattern &) {
        return QVariant(QStringList{u"edit"_s, u"close"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const ShiftPattern &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const ShiftPattern &) {
        return QVariant(QStringList{u"Edit"_s, u"Delete"_s});
    });
    setUpList(m_view, u"rotaShiftPatternsList"_s);
    m_view->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_view);
    m_view->setItemDelegate(delegate);
    // The pattern is copied out of the model first, so what follows does not depend on the row
    // staying where it is when the records are replaced. Button 0 edits; any other number deletes.
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        const ShiftPattern pattern = m_model->at(index.row());
        if (button == 0)
            showShiftEditDialog(pattern);
        else
            deleteShiftPattern(pattern.id());
    });
    column->addWidget(m_view, 1);
}

RotaShiftPatternsTab::~RotaShiftPatternsTab() = default;

void RotaShiftPatternsTab::setPatterns(const QList<ShiftPattern> &patterns)
{
    m_model->setRecords(patterns);
}

void RotaShiftPatternsTab::showShiftEditDialog(const std::optional<ShiftPattern> &pattern)
{
    // One dialog at a time: a second request is ignored while one exists. The guarded pointer
    // turns null by itself once the closed dialog is deleted, which is what lets the next one
    // open, so the delete-on-close attribute below is needed for this check.
    if (m_dialog)
        return;
    auto *dialog = ShiftPatternDialog::rotaForm(pattern, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &ShiftPatternDialog::saveRequested, this, [this, dialog] { savePattern(dialog); });
    // Returns at once instead of blocking; the rest of the work starts from the dialog's save
    // signal.
    dialog->open();
}

// The dialog is passed as a guarded pointer by value, so it lives in the coroutine's own frame and
// turns null if the user closes the dialog while the save is pending.
QCoro::Task<void> RotaShiftPatternsTab::savePattern(QPointer<ShiftPatternDialog> dialog)
{
    QPointer<RotaShiftPatternsTab> self(this);
    if (!dialog)
        co_return;
    const QString name = dialog->nameText().trimmed();
    // An empty result means the text is no valid time. The parsed string is what gets saved, not
    // the text as typed.
    const std::optional<QString> start = parseTimeString(dialog->startText());
    const std::optional<QString> end = parseTimeString(dialog->endText());
    // Checked before the dialog is put into its saving state, so after this message it stays open
    // and the input can be corrected. A name of nothing but spaces counts as empty because it was
    // trimmed above. The end is not compared with the start, so 22:00 to 06:00 passes.
    if (name.isEmpty() || !start || !end) {
        SnackBar::show(this, u"Please enter a name and valid HH:mm times (e.g. 08:00)"_s, SnackBar::Kind::error, 4000);
        co_return;
    }
    // From here on the dialog is in its saving state and is not switched back, since it is closed
    // below whatever the outcome.
    dialog->setSaving(true);
    const std::optional<ShiftPattern> old = dialog->pattern();
    // A new pattern gets its id from the server; an edited one keeps its id, colour and shift type.
    const ShiftPattern pattern = old ? patternWith(old->id(), name, *start, *end, old->colorValue(), old->shiftType())
                                     : patternWith({}, name, *start, *end, newPatternColor, u"standard"_s);
    // This lambda is not a coroutine itself. It passes a copy of the pattern to writePattern,
    // whose frame then owns it while the request runs.
    const std::function<QCoro::Task<void>()> save = [this, edited = old.has_value(), pattern] {
        return writePattern(edited, pattern);
    };
    const bool saved = co_await ScreenAction::run(this, save,
                                                  ScreenAction::Report{.logText = u"Could not save a shift pattern"_s,
                                                                       .messagePrefix = u"Failed to save shift: "_s});
    // The dialog closes after a failed save too; the reload, however, is asked for only after a
    // successful one.
    if (dialog)
        dialog->close();
    // The tab may have gone during the wait, so the guard is tested before the signal is sent from
    // it.
    if (self && saved)
        Q_EMIT reloadRequested();
}

// Turns the two writes, which return a pattern, into one task without a result, the shape
// ScreenAction takes. The returned pattern is dropped, as the reload brings the list up to date.
QCoro::Task<void> RotaShiftPatternsTab::writePattern(bool edited, ShiftPattern pattern)
{
    if (edited)
        co_await m_writes.update(std::move(pattern));
    else
        co_await m_writes.create(std::move(pattern));
}

// The id is taken by value because the coroutine goes on after the caller's argument is gone: the
// delete button passes a temporary.
QCoro::Task<void> RotaShiftPatternsTab::deleteShiftPattern(QString patternId)
{
    QPointer<RotaShiftPatternsTab> self(this);
    const std::function<QCoro::Task<void>()> removal = [this, patternId] { return m_writes.remove(patternId); };
    const bool deleted =
        co_await ScreenAction::confirmThenRun(this, deleteQuestion(), removal,
                                              ScreenAction::Report{.logText = u"Could not delete a shift pattern"_s,
                                                                   .messagePrefix = u"Failed to delete shift: "_s});
    // Without a completed delete nothing is emitted, and the list stays as it is.
    if (self && deleted)
        Q_EMIT reloadRequested();
}

// --- the training tab -------------------------------------------------------------------------------

RotaTrainingTab::RotaTrainingTab(QWidget *parent)
    : QWidget(parent)
    , m_view(new QListView(this))
    , m_model(new RecordTableModel<TrainingModel>(
          [](const TrainingModel &t) { return t.id(); },
          {{u"Training"_s, [](const TrainingModel &t) { return QVariant(t.name()); }}}, this))
{
    setObjectName(u"rotaTrainingTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QToolButton *add = nullptr;
    column->addWidget(tabHeader(u"Active Training"_s, u"addRotaTraining"_s, {}, this, &add));
    connect(add, &QToolButton::clicked, this, &RotaTrainingTab::trainingManagementRequested);
    column->addWidget(dividerLine(this));
    // A two-line subtitle: the number of assigned staff, then the day. The time is converted to
    // local time before the date is taken, since the day can differ: 23:30 UTC on 1 June is 2 June
    // at UTC+1.
    m_model->setRoleData(TileRoles::subtitle, [](const TrainingModel &t) {
        return QVariant(QString::number(t.assignedStaffIds().size()) + u" Assigned\n"_s
                        + DateText::format(t.date().toLocalTime().date(), DateText::DayMonthPadded, DateText::British));
    });
    setUpList(m_view, u"rotaTrainingList"_s);
    m_view->setModel(m_model);
    // No button roles are set on this model, so there is no click handler to connect as in the
    // pattern list.
    m_view->setItemDelegate(new TileRowDelegate(m_view));
    column->addWidget(m_view, 1);
}

RotaTrainingTab::~RotaTrainingTab() = default;

void RotaTrainingTab::setTrainings(const QList<TrainingModel> &trainings)
{
    m_model->setRecords(trainings);
}

// --- the priorities link ----------------------------------------------------------------------------

RotaPrioritiesLink::RotaPrioritiesLink(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rotaPrioritiesLink"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the block
    // vertically centred.
    column->addStretch(1);
    column->addWidget(new ShellIconLabel(u"low_priority"_s, &ShellColors::subdued, 48, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *title = new QLabel(u"Schedule Priorities"_s, this);
    title->setProperty("role", u"bold"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);
    // Fixed wording, not read from the stored priorities, so a change to the rules or their names
    // has to be made here as well.
    auto *text =
        new QLabel(u"Blocking rules: contract, training, holiday, availability, role requirements, rest "
                   "periods.\n\nScoring priorities: drag to reorder \u2014 Team Leader, nominated staff, hours "
                   "targets, continuity, group and location matches."_s,
                   this);
    text->setProperty("role", u"note"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(24);
    auto *edit = new QPushButton(u"Edit Settings"_s, this);
    edit->setObjectName(u"editPrioritySettings"_s);
    edit->setProperty("variant", u"filled"_s);
    connect(edit, &QPushButton::clicked, this, &RotaPrioritiesLink::prioritySettingsRequested);
    column->addWidget(edit, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
