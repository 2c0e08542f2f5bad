/*
 * Shows one client's important dates as a list of tiles and lets the user add a date, nominate
 * staff, delete a date and print the list as a report. The constructor wires the widgets and then
 * starts the first load, which fetches the dates through the source and fills both the table model
 * and the list kept for printing. Adding, assigning and deleting don't edit those copies; each
 * hands its work to ScreenAction together with a report whose follow-up step is another load. The
 * free functions at the top supply the label, file name, help text, report and title bar, and take
 * what they need as parameters, so they hold no screen state.
 */
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/staff_client_results.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/important_date_report_rows.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace importantdates {

// Without a start the result is an empty string, even if an end is given. An end equal to the
// start is still written as a range, because the two dates are not compared here.
QString dateRangeLabel(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    if (!start)
        return {};
    if (!end)
        return DateText::format(*start, DateText::NumericDay);
    return DateText::format(*start, DateText::NumericDayMonth) + u" - "_s
           + DateText::format(*end, DateText::NumericDay);
}

QString reportFileName(const QString &clientName, const QDate &today)
{
    // A whole run of characters outside ASCII letters and digits becomes one underscore, so "A.
    // B-2" gives "A_B_2". Accented letters are replaced too, and a name made up only of such
    // characters shrinks to a single underscore. The expression is static so that it is built
    // once.
    static const QRegularExpression unsafe(u"[^A-Za-z0-9]+"_s);
    QString name = clientName;
    name.replace(unsafe, u"_"_s);
    return u"Important_Dates_"_s + name + u"_"_s + DateText::format(today, DateText::CompactDay) + u".pdf"_s;
}

QString reportSubtitle(const QString &clientName, qsizetype count)
{
    // Only a count of exactly 1 takes the singular, so an empty list reads "0 dates".
    return clientName + u" · "_s + QString::number(count) + (count == 1 ? u" date"_s : u" dates"_s);
}

HelpTopic helpTopic()
{
    // This is display text only: the job title matching it describes is not done here, so the
    // wording has to follow the scheduler's rules when they change. The "{client}" marker is
    // returned as written, not filled in by this function.
    return {
        u"Important Dates"_s,
        {{u"What important dates do"_s,
          u"Mark days that matter for a {client} — a medical review, a family visit, an inspection, an audit. The rota "
          "shows a star on those days, and Auto-Fill fills them FIRST, while staff still have free capacity. Ranges (a "
          "hospital stay, a week-long audit) prioritise every day in the range."_s},
         {u"Staffing Requirement"_s,
          u"Optional free text. Write \"<Job title> Only\" — \"Nurse Only\", \"Security Guard Only\", \"Duty Manager "
          "Only\" — and the scheduler and manual drag-drop will refuse anyone whose job title does not match on that "
          "date; a more specific title still counts, so a \"Senior Carer\" satisfies \"Carer Only\". Offer "
          "alternatives "
          "with \"or\" (\"Nurse or Senior Carer Only\"). Leave it blank, or write anything that is not in the \"… "
          "Only\" "
          "form, and it is just a note for the coordinator — no restriction."_s},
         {u"Assigned staff"_s,
          u"Optionally nominate specific people for the date — they get a strong scheduling preference (but it is not "
          "a hard lock). Pick them straight from the list shown when you add the date, or come back and tap \"Assign\" "
          "on an existing one to change who's nominated later."_s}}};
}

namespace {

// Built outside the coroutine: the compiler mishandles aggregate temporaries in a coroutine frame.
PdfReportRequest importantDatesReportRequest(const ServiceUserModel &client, const QList<ImportantDateModel> &dates,
                                             const OrganizationModel &organization)
{
    PdfReportRequest request;
    request.title = u"Important Dates"_s;
    request.subtitle = reportSubtitle(client.name(), dates.size());
    // The headers label the cells of the report rows by position, so a column added or moved here
    // needs the same change in the row builder.
    request.headers = QStringList{u"Date"_s, u"Type"_s, u"Requirement"_s, u"Description"_s, u"Staff Assigned"_s};
    request.sections.append(teamscreens::untitledSection(reportrows::buildImportantDatesReportRows(dates)));
    request.landscape = true;
    request.organization = organization;
    request.emptyMessage = u"No Important Dates configured for "_s + client.name() + u"."_s;
    return request;
}

} // namespace

// Client and dates are taken by value so that the coroutine frame owns them: the caller's lists
// may be replaced by a reload while the organization is being fetched. The source is only a
// reference and must outlive the task. If the fetch throws, nothing is printed and the exception
// reaches the caller.
QCoro::Task<void> printImportantDatesReport(ServiceUserModel client, QList<ImportantDateModel> dates,
                                            ImportantDatesSource &source)
{
    const OrganizationModel organization = co_await OrgDirectory::instance().fetchOrganization();
    PdfReportRequest request = importantDatesReportRequest(client, dates, organization);
    co_await source.printReport(std::move(request), reportFileName(client.name(), AppClock::today()));
}

QCoro::Task<QList<ImportantDateModel>> loadClientDates(ServiceUserModel client, ImportantDatesSource &source)
{
    QList<ServiceUserModel> one;
    // The directory call takes a list, so the single client is wrapped in one. It is a named
    // local, which stays alive in the frame across the await.
    one.append(client);
    co_await OrgDirectory::instance().resolveClientIds(one);
    // The employees are awaited for their effect on the directory; the result is not used here.
    co_await OrgDirectory::instance().fetchResolvedEmployees();
    // The id is looked up only after both awaits, so it reflects what the directory holds once
    // resolving has finished. An exception from either earlier step means the dates are never
    // requested.
    co_return co_await source.getImportantDates(OrgDirectory::instance().brokerClientId(client.id()));
}

// Builds a title bar owned by the parent, with one button per action in list order. The tool
// buttons do not take ownership of the actions, so the caller must give them an owner that lives
// as long as the bar.
QWidget *makeBar(const QString &title, const QString &objectName, const QList<QAction *> &actions, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(objectName);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 8, 8);
    auto *label = new QLabel(title, bar);
    label->setObjectName(objectName + u"Title"_s);
    // The title contains a client name, and plain text keeps any markup characters in it from
    // being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"heading"_s);
    // The stretch of 1 gives the label all spare width, which pushes the buttons to the far edge.
    row->addWidget(label, 1);
    for (QAction *action : actions) {
        auto *button = new QToolButton(bar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        row->addWidget(button);
    }
    return bar;
}

} // namespace importantdates

namespace {

// With an end date both months are joined by a hyphen, and they are not compared, so a range
// inside one month shows that month twice.
QString managerDateBadgeMonth(const ImportantDateModel &d)
{
    const QString start = DateText::format(d.date().date(), DateText::MonthAbbreviation, DateText::British);
    return d.endDate()
               ? start + u"-"_s + DateText::format(d.endDate()->date(), DateText::MonthAbbreviation, DateText::British)
               : start;
}

// Builds the tile's subtitle, one fact per line, leaving out a type or description that is blank
// after trimming. The staff line is added in every case, so the result is never empty. A date of
// type "Manual" with no end, no description and two staff gives "Manual" and then "Assigned: 2
// staff member(s)".
QString managerDateLines(const ImportantDateModel &d)
{
    QStringList lines;
    if (!d.type().trimmed().isEmpty())
        lines << d.type().trimmed();
    if (d.endDate())
        lines << u"Range: "_s + DateText::format(d.date().date(), DateText::DayMonthPadded, DateText::British)
                     + u" - "_s + DateText::format(d.endDate()->date(), DateText::DayPadded, DateText::British);
    if (!d.description().trimmed().isEmpty())
        lines << d.description().trimmed();
    lines << (d.assignedStaffIds().isEmpty()
                  ? u"No staff manually assigned"_s
                  : u"Assigned: "_s + QString::number(d.assignedStaffIds().size()) + u" staff member(s)"_s);
    return lines.join(u'\n');
}

} // namespace

// The client parameter is moved into m_client, so the body must read the member and not the
// parameter. A source passed in is held by reference and must outlive the screen; with null the
// shared instance is used.
ImportantDatesManagerScreen::ImportantDatesManagerScreen(ServiceUserModel client, std::function<void()> onClose,
                                                         QWidget *parent, ImportantDatesSource *source)
    : QWidget(parent)
    , m_client(std::move(client))
    , m_source(source ? *source : ImportantDatesSource::instance())
    , m_model(new RecordTableModel<ImportantDateModel>(
          [](const ImportantDateModel &d) { return d.id(); },
          {{u"Requirement"_s, [](const ImportantDateModel &d) { return QVariant(d.requirement()); },
            [](const ImportantDateModel &d) { return QVariant(d.date()); }}},
          this))
    , m_list(teamscreens::makeTileList(u"importantDateCards"_s))
    , m_print(new BusyAction(u"print"_s, u"Print Important Dates"_s, this))
{
    setObjectName(u"importantDatesManagerScreen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_print->setObjectName(u"printImportantDates"_s);
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    auto *close = new QAction(ShellIcons::icon(u"close"_s, palette().color(QPalette::WindowText)), u"Close"_s, this);
    close->setObjectName(u"closeImportantDates"_s);
    close->setToolTip(u"Close"_s);
    // The callback is copied into the handler, and an empty one is allowed: the close action then
    // does nothing.
    connect(close, &QAction::triggered, this, [onClose] {
        if (onClose)
            onClose();
    });
    layout->addWidget(importantdates::makeBar(m_client.name() + u" - Important Dates"_s, u"importantDatesManagerBar"_s,
                                              {new HelpButton(importantdates::helpTopic(), this), m_print, close},
                                              this));

    m_model->setRoleData(TileRoles::avatar, [](const ImportantDateModel &d) {
        return QVariant(DateText::format(d.date().date(), DateText::DayNumber));
    });
    m_model->setRoleData(TileRoles::accent,
                         [](const ImportantDateModel &d) { return QVariant(managerDateBadgeMonth(d)); });
    m_model->setRoleData(TileRoles::subtitle,
                         [](const ImportantDateModel &d) { return QVariant(managerDateLines(d)); });
    // The position in this list is the button number that the click handler receives: 0 assigns
    // staff, 1 deletes. The tips and colours below are matched by the same position, so the three
    // lists must keep one order and length.
    m_model->setRoleData(TileRoles::buttons, [](const ImportantDateModel &) {
        return QVariant(QStringList{u"person"_s, u"delete"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const ImportantDateModel &) {
        return QVariant(QStringList{u"Assign Staff"_s, u"Delete"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const ImportantDateModel &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    // Every tile reports itself as selected, whatever the list's own selection is.
    m_model->setRoleData(TileRoles::selected, [](const ImportantDateModel &) { return QVariant(true); });
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Important Dates"_s);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        if (!index.isValid())
            return;
        // The record is copied, because a reload can replace the model's rows while a dialog for
        // this date is still open.
        const ImportantDateModel date = m_model->at(index.row());
        // Any number other than 0 deletes, so a third button needs its own branch here before it
        // is added to the lists.
        if (button == 0)
            assignStaff(date);
        else
            deleteImportantDate(date);
    });

    m_load = new ScreenLoad(m_list,
                            {.emptyIcon = u"event"_s,
                             .emptyTitle = u"No important dates added"_s,
                             .emptyMessage = u"Tap the button below to add an important date"_s},
                            this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);

    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addStretch();
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, palette().color(QPalette::ButtonText)), u"Add Date"_s, this);
    m_add->setObjectName(u"addImportantDate"_s);
    m_add->setProperty("variant", u"filled"_s);
    connect(m_add, &QPushButton::clicked, this, [this] { addImportantDate(); });
    bottom->addWidget(m_add);
    layout->addLayout(bottom);

    // This comes last because load uses m_load and m_model straight away: a QCoro task starts
    // running when it is called, without being awaited.
    load();
}

ImportantDatesManagerScreen::~ImportantDatesManagerScreen() = default;

QCoro::Task<void> ImportantDatesManagerScreen::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    Partial<QList<ImportantDateModel>> loaded = co_await attempt(importantdates::loadClientDates(m_client, m_source),
                                                                 u"Could not load a client's important dates"_s);
    // A reload may have begun during the await. A result whose ticket is no longer current is
    // dropped here, before the table or m_dates is touched.
    if (!ticket.current())
        co_return;
    // On failure m_dates and the model keep the contents of the last successful load, and the
    // error text goes to the load view.
    if (!loaded) {
        m_load->fail(ticket, u"Failed to load important dates: "_s + loaded.error());
        co_return;
    }
    QList<ImportantDateModel> dates = std::move(*loaded.get());
    // The copy is taken before sorting, so the report receives the dates in the source's order and
    // only the tiles are sorted. It stays empty until a load has succeeded.
    m_dates = dates;
    // The stable sort keeps dates with the same start in the order the source returned them, so
    // equal tiles do not swap places between reloads.
    std::stable_sort(dates.begin(), dates.end(),
                     [](const ImportantDateModel &a, const ImportantDateModel &b) { return a.date() < b.date(); });
    m_model->setRecords(dates);
    m_load->finish(ticket, !dates.isEmpty());
}

// Shared by adding, assigning and deleting, which differ only in their texts. The follow-up
// returns the load task rather than dropping it, so whoever runs the report can await the reload.
ScreenAction::Report ImportantDatesManagerScreen::changeReport(QString messagePrefix, QString successText)
{
    return {.logText = u"Could not change a client's important dates"_s,
            .messagePrefix = std::move(messagePrefix),
            .successText = std::move(successText),
            .successKind = SnackBar::Kind::success,
            .then = [this] { return load(); }};
}

QCoro::Task<void> ImportantDatesManagerScreen::addImportantDate()
{
    QPointer<ImportantDatesManagerScreen> self(this);
    auto *dialog = new ImportantDateRangeDialog(window() ? window()->size() : QSize(800, 700), this);
    // The shared pointer is taken before the wait, since the dialog may be gone by the time it
    // returns while the values must still be readable.
    const std::shared_ptr<ImportantDateRangeDialog::Values> values = dialog->values();
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // The screen can be destroyed while the dialog is open, so self is tested first and no member
    // is used after a null. An accepted dialog without a start date also saves nothing.
    if (!self || result != QDialog::Accepted || !values->start)
        co_return;
    // A new record has an empty id and midnight as its time. The dialog's single text goes into
    // both description and requirement, so entering "Nurse Only" shows it as the tile's
    // requirement and again as a line of its subtitle.
    const ImportantDateModel date(
        {.id = QString(),
         .date = QDateTime(*values->start, QTime(0, 0)),
         .endDate = values->end ? std::optional(QDateTime(*values->end, QTime(0, 0))) : std::nullopt,
         .type = u"Manual"_s,
         .description = values->requirement,
         .requirement = values->requirement,
         .assignedStaffIds = values->staffIds});
    // This lambda is itself a coroutine and reads its captures from the closure object. Keeping it
    // in a named local holds that closure in this frame until the awaited run has finished; a
    // temporary that died earlier would leave the captures dangling.
    const std::function<QCoro::Task<void>()> creation = [this, date]() -> QCoro::Task<void> {
        co_await m_source.createImportantDate(OrgDirectory::instance().brokerClientId(m_client.id()), date);
    };
    co_await ScreenAction::run(this, creation, changeReport(u"Error saving: "_s, u"Important date added"_s));
}

QCoro::Task<void> ImportantDatesManagerScreen::assignStaff(ImportantDateModel date)
{
    QPointer<ImportantDatesManagerScreen> self(this);
    auto *dialog = new AssignStaffDialog(date, window() ? window()->width() : 800, this);
    const std::shared_ptr<QStringList> selection = dialog->selection();
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    // The change is built from the record as it was when the button was clicked, combined with the
    // dialog's final selection.
    const ImportantDateModel changed = date.copyWith(*selection);
    const std::function<QCoro::Task<void>()> update = [this, changed]() -> QCoro::Task<void> {
        co_await m_source.updateImportantDate(OrgDirectory::instance().brokerClientId(m_client.id()), changed);
    };
    ScreenAction::Report report = changeReport(u"Failed to save staff assignment: "_s, u"Staff assignment saved"_s);
    // Overrides only the general kind; the success kind set by changeReport stays as it is.
    report.kind = SnackBar::Kind::neutral;
    co_await ScreenAction::run(this, update, std::move(report));
}

QCoro::Task<void> ImportantDatesManagerScreen::deleteImportantDate(ImportantDateModel date)
{
    // Only the id is needed for the removal, so the lambda captures that instead of the whole
    // record. The client id is looked up when the removal runs, not when the question is asked.
    const QString id = date.id();
    const std::function<QCoro::Task<void>()> removal = [this, id] {
        return m_source.deleteImportantDate(OrgDirectory::instance().brokerClientId(m_client.id()), id);
    };
    co_await ScreenAction::confirmThenRun(this,
                                          {.title = u"Delete Important Date"_s,
                                           .text = u"Are you sure you want to delete this important date?"_s,
                                           .confirmLabel = u"Delete"_s,
                                           .destructive = true},
                                          removal, changeReport(u"Error deleting: "_s, u"Important date deleted"_s));
}

QCoro::Task<void> ImportantDatesManagerScreen::printReport()
{
    // Not a coroutine itself: calling it copies the client and the current dates into the report
    // task's parameters, so a reload during printing does not alter the report.
    const std::function<QCoro::Task<void>()> print = [this] {
        return importantdates::printImportantDatesReport(m_client, m_dates, m_source);
    };
    // No follow-up load is given, because printing changes no dates.
    co_await ScreenAction::run(this, print,
                               {.logText = u"Could not print a client's important dates"_s,
                                .messagePrefix = u"Error generating PDF: "_s,
                                .kind = SnackBar::Kind::neutral},
                               m_print);
}
