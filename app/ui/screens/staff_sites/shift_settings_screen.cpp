/*
 * Lists the shift patterns and lets the user add, edit, delete, assign and print them. reload()
 * reads the patterns from the TeamsSource and their unpaid breaks from the organisation document,
 * then sets m_patterns, m_breaks and the list together. A row's buttons go through onButton() to a
 * dialog or a question, and the work behind them runs in coroutines that check after waiting
 * whether the screen or dialog still exists. Saving or deleting a pattern ends in another
 * reload(), so the rows come from what was read and are not patched by hand. m_breaksRead records
 * whether the breaks could be read, which decides if savePattern() may write one.
 */
#include "app/ui/screens/staff_sites/shift_settings_screen.h"

#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/services/core/time_text.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/staff_sites/client_assignments_dialog.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/theme/shell_theme.h"
#include "app/services/org_directory/org_directory.h"

#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Creates or updates `pattern`; answers the id it is stored under. One await per branch: the compiler
/// mishandles an await inside a conditional expression.
QCoro::Task<QString> saveShiftPattern(TeamsSource &source, ShiftPattern pattern, bool isNew)
{
    if (isNew) {
        // A new pattern is passed in with an empty id, so the id has to come from the answer. The
        // caller needs it to store the break under it.
        const ShiftPattern saved = co_await source.createShiftPattern(pattern);
        co_return saved.id();
    }
    co_await source.updateShiftPattern(pattern);
    co_return pattern.id();
}

HelpTopic shiftPatternsHelp()
{
    return {
        u"Shift Patterns"_s,
        {{u"What shifts are"_s,
          u"Each pattern (e.g. AM 08:00-14:00) becomes a column on the rota for every day. Times must be 24-hour HH:mm."_s},
         {u"Overnight shifts"_s,
          u"An end time earlier than the start time means the shift runs past midnight (e.g. 20:00-08:00). Overlap "
          "and rest-period checks understand this and compare against the next morning's shifts."_s},
         {u"A note on AM/PM"_s,
          u"The built-in \"am\" and \"pm\" patterns are special: a {client}'s AM/PM Staff Required numbers multiply "
          "those columns. Custom patterns always create exactly one slot per {client} per day."_s}}};
}

QString shiftPatternRowTitle(const ShiftPattern &p)
{
    // A pattern AM from 08:00 to 14:00 reads "AM (08:00 - 14:00)".
    return p.name() + u" ("_s + p.startTime() + u" - "_s + p.endTime() + u")"_s;
}

/// The type's label under the name, only for a built-in type other than "standard".
QString shiftPatternTypeLine(const ShiftPattern &p)
{
    // Compares the resolved key and not the stored text, so whatever resolves to "standard" leaves
    // the line empty.
    const QString key = resolveShiftType(p.shiftType());
    return key == u"standard"_s ? QString() : shiftTypeLabel(key);
}

QString shiftPatternAssignmentsTip()
{
    return u"Manage "_s + ChildEntityLabel::instance().singular().value() + u" Assignments"_s;
}

ConfirmDialogOptions shiftPatternDeleteQuestion(const ShiftPattern &pattern)
{
    ConfirmDialogOptions question;
    question.title = u"Delete this shift pattern?"_s;
    question.text = u"\""_s + pattern.name() + u"\" ("_s + pattern.startTime() + u"\u2013"_s + pattern.endTime()
                    + u") will be removed, along with any checklist or recurring-task assignments attached to it. "
                      "This cannot be undone.\n\nShifts already on a rota are not affected \u2014 if there are any, "
                      "the delete will be refused."_s;
    question.cancelLabel = u"Keep it"_s;
    question.confirmLabel = u"Delete"_s;
    question.destructive = true;
    return question;
}

} // namespace

// The widgets are built first and reload() comes last, because it uses the load page, the model
// and the print action at once. The "Add Shift" button is a child of the screen outside its
// layout, so that it can float over the list.
ShiftSettingsScreen::ShiftSettingsScreen(QWidget *parent, TeamsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TeamsSource::instance())
    , m_model(new RecordTableModel<ShiftPattern>(
          [](const ShiftPattern &p) { return p.id(); },
          {{u"Pattern"_s, [](const ShiftPattern &p) { return QVariant(shiftPatternRowTitle(p)); }}}, this))
    , m_list(teamscreens::makeTileList(u"shiftPatternList"_s))
    , m_content(new QStackedWidget())
    , m_print(new BusyAction(u"print"_s, u"Print shift patterns"_s, this))
    , m_add(new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 18), u"Add Shift"_s, this))
{
    setObjectName(u"shiftSettingsScreen"_s);
    setScreenTitle(u"Shift Patterns"_s);
    m_print->setObjectName(u"printShiftPatterns"_s);
    connect(m_print, &QAction::triggered, this, [this] { printPatterns(); });
    setScreenActions({m_print, new HelpButton(shiftPatternsHelp(), this)});

    m_model->setRoleData(TileRoles::subtitle, [](const ShiftPattern &p) { return QVariant(shiftPatternTypeLine(p)); });
    // Buttons, colours and tips are three lists matched by position, and onButton() switches on
    // the same position: 0 people, 1 edit, 2 delete. A button added or moved in one place has to
    // change in all four.
    m_model->setRoleData(TileRoles::buttons, [](const ShiftPattern &) {
        return QVariant(QStringList{u"people"_s, u"edit"_s, u"delete"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const ShiftPattern &) {
        return QVariant(QStringList{u"text"_s, u"primary"_s, u"error"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const ShiftPattern &) {
        return QVariant(QStringList{shiftPatternAssignmentsTip(), u"Edit"_s, u"Delete"_s});
    });
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Shift patterns"_s);
    connect(delegate, &TileRowDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) { onButton(index.row(), button); });

    auto *empty = new EmptyState(u"schedule"_s, u"No shift patterns yet"_s,
                                 u"Shifts define the columns of your rota (e.g. AM 08:00-14:00). Add your first one to "
                                 "start planning."_s,
                                 u"Add Shift"_s, [this] { openPatternDialog(std::nullopt); });
    empty->setObjectName(u"shiftPatternsEmpty"_s);
    // The order fixes the page numbers that reload() uses: 0 is the list, 1 the empty page.
    m_content->addWidget(m_list);
    m_content->addWidget(empty);

    m_load =
        new ScreenLoad(m_content,
                       {.emptyIcon = u"schedule"_s,
                        .errorTitle = u"Your shift patterns could not be read"_s,
                        .errorMessage = u"This is a connection problem, not an empty list \u2014 do not add patterns "
                                        "from here until it loads, or you may end up with duplicates."_s},
                       this);
    m_load->setRetry([this] { reload(); });
    // The button is looked up by its object name; if none is found, the error page keeps its own
    // caption.
    if (auto *retry = m_load->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s))
        retry->setText(u"Try again"_s);
    bodyLayout()->addWidget(m_load, 1);

    m_add->setObjectName(u"addShiftPattern"_s);
    m_add->setProperty("variant", u"filled"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, [this] { openPatternDialog(std::nullopt); });
    m_add->raise();
    placeAddButton();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without being held.
    reload();
}

ShiftSettingsScreen::~ShiftSettingsScreen() = default;

void ShiftSettingsScreen::registerForShiftPatterns()
{
    ScreenRegistry::registerScreen(AppScreen::shiftPatterns, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ShiftSettingsScreen(parent);
    });
}

void ShiftSettingsScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    placeAddButton();
}

// Places the button 24 pixels from the right and bottom edges, by hand since no layout does it;
// resizeEvent() therefore calls this each time. With a width hint of 100 the button is max(116,
// 120) = 120 wide and 48 high, so on an 800 by 600 screen it sits at 656, 528. raise() keeps it
// above the list.
void ShiftSettingsScreen::placeAddButton()
{
    m_add->adjustSize();
    const QSize size(qMax(m_add->sizeHint().width() + 16, 120), 48);
    m_add->resize(size);
    m_add->move(width() - size.width() - 24, height() - size.height() - 24);
    m_add->raise();
}

// Reads the patterns, then the breaks, and changes the list only when both answers are in. The
// ticket marks this run: after each wait, a run whose ticket is no longer current returns without
// touching the screen's state.
QCoro::Task<void> ShiftSettingsScreen::reload()
{
    QPointer<ShiftSettingsScreen> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_failed = false;
    m_print->setAvailable(false);
    const Partial<QList<ShiftPattern>> fetched =
        co_await attempt(m_source.getShiftPatterns(), u"Failed to load shift patterns"_s);
    if (!fetched) {
        if (!ticket.current())
            co_return;
        m_loading = false;
        m_failed = true;
        // The old rows go as well, so patterns from an earlier load are not taken for the present
        // ones.
        m_patterns.clear();
        m_model->setRecords({});
        // Printing is made available again even though there is nothing to print: printPatterns()
        // sees m_failed and tells the user why.
        m_print->setAvailable(true);
        m_load->fail(ticket, fetched.error());
        SnackBar::show(this, u"Failed to load shift patterns: "_s + fetched.error(), SnackBar::Kind::error);
        co_return;
    }
    // Held in a local until the breaks are read too, so that m_patterns and m_breaks do not come
    // from different loads.
    const QList<ShiftPattern> patterns = *fetched.get();
    if (!ticket.current())
        co_return;
    // A failure here does not fail the load. The patterns are still shown with no breaks known,
    // and m_breaksRead stays false so that savePattern() does not take a blank field for "no
    // break".
    const Partial<OrganizationModel> organization = co_await attempt(
        OrgDirectory::instance().fetchOrganization(),
        u"ShiftSettingsScreen: could not read shiftPatternBreakMinutes off the organisation document \u2014 break "
        "fields will show blank"_s);
    const bool breaksRead = organization.ok();
    const QMap<QString, int> breaks =
        breaksRead ? organization.get()->shiftPatternBreakMinutes() : QMap<QString, int>();
    if (!ticket.current() || !self)
        co_return;
    // Nothing waits from here to the end, so no other code on this thread sees the fields half
    // updated.
    m_patterns = patterns;
    m_breaks = breaks;
    m_breaksRead = breaksRead;
    m_loading = false;
    m_model->setRecords(patterns);
    m_content->setCurrentIndex(patterns.isEmpty() ? 1 : 0);
    m_print->setAvailable(true);
    // Reported as having content even when there are no patterns: the empty page with its "Add
    // Shift" button is inside m_content, and was chosen just above.
    m_load->finish(ticket, true);
}

void ShiftSettingsScreen::onButton(int row, int button)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, since a reload can replace the model's records while the chosen action is still
    // under way.
    const ShiftPattern pattern = m_model->at(row);
    switch (button) {
    case 0:
        showClientAssignmentsDialog(pattern);
        break;
    case 1:
        openPatternDialog(pattern);
        break;
    case 2:
        deletePattern(pattern);
        break;
    default:
        break;
    }
}

void ShiftSettingsScreen::openPatternDialog(const std::optional<ShiftPattern> &pattern)
{
    // One pattern dialog at a time: a second click while one is open does nothing.
    if (m_dialog)
        return;
    // Stays empty both when the pattern has no stored break and when the breaks could not be read.
    // The dialog cannot tell the two apart; savePattern() does so through m_breaksRead.
    std::optional<int> minutes;
    if (pattern && m_breaks.contains(pattern->id()))
        minutes = m_breaks.value(pattern->id());
    auto *dialog = new ShiftPatternDialog(pattern, minutes, m_source.offeredShiftTypes(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &ShiftPatternDialog::saveRequested, this, [this, dialog] { savePattern(dialog); });
    dialog->open();
}

// Checks the input, saves the pattern, then records its break, closes the dialog and reloads. The
// break comes second because it is stored under the pattern's id, which a new pattern has only
// once it is created. The dialog stays open until the pattern is saved, and the QPointer shows
// whether the user has closed it meanwhile.
QCoro::Task<void> ShiftSettingsScreen::savePattern(QPointer<ShiftPatternDialog> dialog)
{
    QPointer<ShiftSettingsScreen> self(this);
    if (!dialog)
        co_return;
    const QString name = dialog->nameText().trimmed();
    const std::optional<QString> start = parseTimeString(dialog->startText());
    const std::optional<QString> end = parseTimeString(dialog->endText());
    // What was typed stays in the open dialog: each refused input says why under its own field.
    const QString timeError = u"Enter a 24-hour time as HH:mm, e.g. 08:00"_s;
    QString nameError;
    if (name.isEmpty())
        nameError = u"Enter a name"_s;
    else if (name.size() > maxPatternNameLength)
        nameError = u"Use at most %1 characters (this name has %2)"_s.arg(maxPatternNameLength).arg(name.size());
    // Called even when all inputs are fine, because the empty texts clear the errors of an earlier
    // try.
    dialog->setFieldErrors(nameError, start ? QString() : timeError, end ? QString() : timeError);
    if (!nameError.isEmpty() || !start || !end) {
        SnackBar::show(dialog, u"Please enter a name and valid HH:mm times (e.g. 08:00)"_s, SnackBar::Kind::error,
                       4000);
        co_return;
    }
    const QString breakText = dialog->breakText().trimmed();
    // A blank field means 0 minutes, "30" gives 30, and text that is not a whole number gives no
    // value.
    std::optional<qint64> minutes = 0;
    if (!breakText.isEmpty()) {
        bool ok = false;
        const qint64 n = breakText.toLongLong(&ok);
        minutes = ok ? std::optional<qint64>(n) : std::nullopt;
    }
    // Further down *minutes is read without a check and narrowed to int, so the code after this
    // point relies on a missing or too large number having been refused here.
    if (const std::optional<QString> problem = RotaApiSites::validateBreakMinutes(minutes)) {
        dialog->setBreakError(*problem);
        co_return;
    }
    dialog->setBreakError({});
    dialog->setSaving(true);

    // Read before the first wait, as the dialog may be gone by the time the answer comes.
    const bool isNew = dialog->isNew();
    const bool breakEdited = dialog->breakEdited();
    ShiftPattern::Fields fields;
    fields.id = isNew ? QString() : *dialog->patternId();
    fields.name = name;
    fields.startTime = *start;
    fields.endTime = *end;
    fields.colorValue = ShiftPattern::defaultColorValue;
    fields.shiftType = dialog->shiftTypeKey();
    // The dialog has no colour input, so an edited pattern takes its colour from the loaded list.
    // Without this loop each edit would set it back to the default, which applies to new patterns
    // and to an id not found in the list.
    if (!isNew) {
        for (const ShiftPattern &p : std::as_const(m_patterns))
            if (p.id() == fields.id)
                fields.colorValue = p.colorValue();
    }
    const Partial<QString> saved =
        co_await attempt(saveShiftPattern(m_source, ShiftPattern(fields), isNew), u"Failed to save shift"_s);
    if (!saved) {
        // A refused save keeps the dialog and what was typed in it, so the entry can be corrected.
        if (dialog) {
            dialog->setSaving(false);
            SnackBar::show(dialog, u"Failed to save shift: "_s + saved.error(), SnackBar::Kind::error);
        } else if (self) {
            SnackBar::show(self, u"Failed to save shift: "_s + saved.error(), SnackBar::Kind::error);
        }
        co_return;
    }
    const QString savedId = *saved.get();
    if (!self)
        co_return;

    // While the stored breaks could not be read, a break field left as it opened (blank) says nothing
    // about the stored break: only an edited one is recorded.
    const bool recordBreak = m_breaksRead || breakEdited || isNew;
    // Left as constructed when no break is recorded, and the check further down relies on that
    // counting as success. Example: breaks unread, an existing pattern and an untouched field give
    // false, so nothing is written; typing 30 makes it true and 30 is stored.
    Partial<void> breakSaved;
    if (recordBreak)
        breakSaved = co_await attempt(persistBreakMinutes(savedId, int(*minutes)),
                                      u"ShiftSettingsScreen: pattern "_s + savedId
                                          + (isNew ? u" was created but its break could not be saved"_s
                                                   : u" was updated but its break could not be saved"_s));
    if (dialog)
        dialog->accept(); // saved: closing would ask whether to drop the changes
    if (!self)
        co_return;
    // The pattern itself is stored by now, so this is a warning and not a failed save: the dialog
    // is already closed and the list is reloaded all the same.
    if (!breakSaved) {
        SnackBar::show(this,
                       u"\""_s + name + u"\""_s
                           + (isNew
                                  ? u" was saved, but its unpaid break could not be recorded. Edit it to set the break "
                                    "\u2014 do NOT add the pattern again."_s
                                  : u" was saved, but its unpaid break could not be recorded. Try editing it again."_s),
                       SnackBar::Kind::error, 6000);
    }
    reload();
}

// Writes the break, then brings m_breaks into line. No value, 0 or a negative number removes the
// entry; 30 stores 30. The map changes after the write, so a write that throws leaves it as it
// was, and both callers wrap the call in attempt().
QCoro::Task<void> ShiftSettingsScreen::persistBreakMinutes(QString patternId, std::optional<int> minutes)
{
    QPointer<ShiftSettingsScreen> self(this);
    const bool remove = !minutes || *minutes <= 0;
    co_await m_source.updateShiftPatternBreak(patternId, minutes);
    if (self) {
        // Only this entry changed; any other the screen holds stays as it was read.
        if (remove)
            m_breaks.remove(patternId);
        else
            m_breaks.insert(patternId, *minutes);
    }
}

namespace {

/// How a failed delete is reported: the server's own words where it sent any.
ScreenAction::Report shiftPatternDeleteReport()
{
    return {.logText = u"Failed to delete shift"_s, .messagePrefix = u"Failed to delete shift: "_s};
}

} // namespace

QCoro::Task<void> ShiftSettingsScreen::deletePattern(ShiftPattern pattern)
{
    QPointer<ShiftSettingsScreen> self(this);
    // The delete gets the source and a copy of the id instead of the screen, so the function does
    // not depend on the screen's members when it is run.
    TeamsSource *source = &m_source;
    const QString patternId = pattern.id();
    const std::function<QCoro::Task<void>()> remove = [source, patternId] {
        return source->deleteShiftPattern(patternId);
    };
    // Without a true answer the break entry is left alone, so a pattern that was not deleted keeps
    // its break.
    const bool deleted = co_await ScreenAction::confirmThenRun(this, shiftPatternDeleteQuestion(pattern), remove,
                                                               shiftPatternDeleteReport());
    if (!deleted || !self)
        co_return;
    // No value takes the removing path of persistBreakMinutes(). The result is not looked at: the
    // pattern is gone either way, and the reload follows.
    co_await attempt(persistBreakMinutes(pattern.id(), std::nullopt),
                     u"ShiftSettingsScreen: shift pattern "_s + pattern.id()
                         + u" was deleted but its shiftPatternBreakMinutes entry could not be cleared (harmless "
                           "orphan, nothing reads it)"_s);
    if (self)
        self->reload();
}

QCoro::Task<void> ShiftSettingsScreen::showClientAssignmentsDialog(ShiftPattern pattern)
{
    QPointer<ShiftSettingsScreen> self(this);
    if (m_assignments)
        co_return;
    // The clients are read anew for each dialog, so its rows start from the staffing stored at
    // that moment.
    const Partial<QList<ServiceUserModel>> fetched =
        co_await attempt(OrgDirectory::instance().fetchClients(), u"Could not load the clients"_s);
    if (!self)
        co_return;
    if (!fetched) {
        SnackBar::show(self,
                       u"Failed to load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s + fetched.error(),
                       SnackBar::Kind::error);
        co_return;
    }
    const QList<ServiceUserModel> clients = *fetched.get();
    auto *dialog =
        new ClientAssignmentsDialog(pattern, clientassignments::rowsFor(pattern, clients, m_patterns), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_assignments = dialog;
    connect(dialog, &ClientAssignmentsDialog::saveRequested, this,
            [this, dialog, pattern] { saveAssignments(dialog, pattern); });
    dialog->open();
}

// Works out all writes from the dialog's rows first, then sends them one after another. A refused
// staff count stops it before anything is sent and leaves the dialog open for correction.
QCoro::Task<void> ShiftSettingsScreen::saveAssignments(QPointer<ClientAssignmentsDialog> dialog, ShiftPattern pattern)
{
    QPointer<ShiftSettingsScreen> self(this);
    if (!dialog)
        co_return;
    const QList<ClientAssignmentRow> rows = dialog->rows();
    const QStringList invalid = clientassignments::invalidCountNames(rows);
    if (!invalid.isEmpty()) {
        SnackBar::show(dialog, u"Enter a staff count of 1 or more for: "_s + invalid.join(u", "_s),
                       SnackBar::Kind::error);
        co_return;
    }
    dialog->setSaving();
    const QList<ClientAssignmentWrite> writes = clientassignments::writesFor(pattern.id(), rows, m_patterns);
    for (const ClientAssignmentWrite &write : writes) {
        const Partial<void> written =
            co_await attempt(m_source.updateClientStaffing(write), u"Failed to save assignments"_s);
        // The first failure ends the loop. With three writes and the second failing, the first
        // stays stored and the third is not sent. The dialog closes here too, so the message goes
        // to the screen.
        if (!written) {
            if (dialog) {
                dialog->close();
                if (self)
                    SnackBar::show(self, u"Failed to save assignments: "_s + written.error(), SnackBar::Kind::error);
            }
            co_return;
        }
    }
    // If the user has closed the dialog in the meantime, the writes are done but no success
    // message is shown.
    if (!dialog)
        co_return;
    dialog->close();
    if (self)
        SnackBar::show(self, ChildEntityLabel::instance().singular().value() + u" assignments saved"_s,
                       SnackBar::Kind::success);
}

QCoro::Task<void> ShiftSettingsScreen::printPatterns()
{
    if (ScreenAction::isRunning(m_print))
        co_return;
    // An empty m_patterns can mean still loading, failed or really none. The first two are turned
    // away here and just below, so the report's "No shift patterns configured." is kept for the
    // third.
    if (m_loading) {
        SnackBar::show(this, u"Still loading the shift patterns."_s);
        co_return;
    }
    if (m_failed) {
        SnackBar::show(this, u"The shift patterns could not be read, so there is nothing to print. Try again first."_s);
        co_return;
    }
    // One pattern gives "1 pattern"; none gives "0 patterns".
    const qsizetype n = m_patterns.size();
    PdfReportRequest request;
    request.title = u"Shift Patterns"_s;
    request.subtitle = QString::number(n) + u" pattern"_s + (n == 1 ? QString() : u"s"_s)
                       + u" \u00B7 Paid hours are the clock span less this organisation's own unpaid break"_s;
    // The headings are matched to the cells by position, so they have to follow the column order
    // of buildShiftPatternReportRows().
    request.headers = QStringList{u"Pattern"_s,      u"Starts"_s,     u"Ends"_s, u"Clock hours"_s,
                                  u"Unpaid break"_s, u"Paid hours"_s, u"Type"_s};
    request.sections.append(
        teamscreens::untitledSection(reportrows::buildShiftPatternReportRows(m_patterns, m_breaks)));
    request.emptyMessage = u"No shift patterns configured."_s;
    request.landscape = false;
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await ScreenAction::printReport(
        this, request, u"shift-patterns-"_s + teamscreens::todayText(DateText::IsoDay) + u".pdf"_s, printer,
        {.logText = u"Could not print the shift patterns"_s,
         .messagePrefix = u"Could not print the shift patterns - "_s},
        m_print);
}
