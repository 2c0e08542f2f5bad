/*
 * Shows where staff stand on right-to-work checks as a tile list with counts, and prints the
 * current checks. A load runs through reload(), which awaits readRegister(), wraps the rows in
 * shared entries, sorts them and hands them to the model behind the filter proxy. refresh() then
 * derives what is on display from the members: the print action's state, the filter, the tile
 * counts and whether the list or the no-match line shows. Loads can overlap, so a coroutine checks
 * its ticket after each wait and drops out once a newer load has begun. print() works from what
 * the last good load stored.
 */
#include "app/ui/screens/worker_checks/right_to_work_screen.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"
#include "app/ui/screens/worker_checks/right_to_work_register_source.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The row delegate's name for a verdict's tone.
QString verdictTone(RightToWorkCard::Tone tone)
{
    // There is no default branch, so a compiler can warn when a tone is added. Muted, the one that
    // breaks out, ends as "subdued".
    switch (tone) {
    case RightToWorkCard::Tone::success:
        return u"success"_s;
    case RightToWorkCard::Tone::warning:
        return u"warning"_s;
    case RightToWorkCard::Tone::error:
        return u"error"_s;
    case RightToWorkCard::Tone::muted:
        break;
    }
    return u"subdued"_s;
}

// The first of each pair is both the key in m_tiles and the end of the tile's object name; the
// second is the caption. The order matters as well: refresh() pairs these entries by position with
// its list of counts, so a tile added or moved here has to be added or moved there too.
const QList<std::pair<QString, QString>> &tileCaptions()
{
    static const QList<std::pair<QString, QString>> captions{{u"inScope"_s, u"In scope"_s},
                                                             {u"validCheck"_s, u"Valid check"_s},
                                                             {u"expiringSoon"_s, u"Expiring soon"_s},
                                                             {u"noValidCheck"_s, u"No valid check"_s},
                                                             {u"outOfScope"_s, u"Out of scope"_s}};
    return captions;
}

QLabel *registerText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup into whatever string is passed, error messages
    // included.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

// The source is fetched once and held by reference, so a test has to put its own in place before
// it builds the screen. A fixed day makes verdicts and counts repeatable; without one, today()
// asks the clock at each call.
RightToWorkScreen::RightToWorkScreen(std::optional<QDate> fixedToday, QWidget *parent)
    : ShellScreen(parent)
    , m_today(fixedToday)
    , m_source(RightToWorkRegisterSource::instance())
{
    setObjectName(u"rightToWorkScreen"_s);
    setScreenTitle(u"Right to Work"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20), u"Print checks"_s, this);
    m_print->setObjectName(u"print-rtw-checks"_s);
    m_print->setToolTip(u"Print checks"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({m_print});

    // Created without a parent because it is handed to ScreenLoad further down, which goes into
    // the body layout in its place.
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    scroll->setWidget(content);
    m_error = registerText(QString(), u"error"_s, content);
    m_error->setObjectName(u"rtw-error"_s);
    m_error->hide();
    column->addWidget(m_error);
    column->addWidget(
        registerText(u"Where the evidence you would need in order to demonstrate a statutory excuse is missing."_s,
                     QString(), content));
    column->addWidget(registerText(u"The duty reaches contractor, agency, bank, casual and self-employed workers from "
                                   u"1 October 2026. Before that date it did not, and this screen says so rather than "
                                   u"counting them as gaps."_s,
                                   u"note"_s, content));
    auto *tiles = new QHBoxLayout();
    for (const auto &[key, caption] : tileCaptions()) {
        auto *tile = new QFrame(content);
        tile->setProperty("role", u"card"_s);
        auto *inner = new QVBoxLayout(tile);
        // The dash stands until a load has succeeded, so that an unknown count is not taken for
        // zero.
        auto *count = registerText(u"—"_s, u"statNumber"_s, tile);
        count->setObjectName(u"rtw-tile-"_s + key);
        inner->addWidget(count);
        inner->addWidget(registerText(caption, u"subdued"_s, tile));
        m_tiles.insert(key, count);
        tiles->addWidget(tile);
    }
    column->addLayout(tiles);

    auto *filterRow = new QHBoxLayout();
    filterRow->addWidget(registerText(u"Employment type"_s, u"semibold"_s, content));
    m_filterBox = new QComboBox(content);
    m_filterBox->setObjectName(u"rtw-filter"_s);
    // "all" is also the starting value of m_filter, so the box and the filter agree before
    // anything is chosen.
    m_filterBox->addItem(u"All staff"_s, u"all"_s);
    for (const QString &key : employmentTypeKeys())
        m_filterBox->addItem(employmentTypeLabel(key), key);
    filterRow->addWidget(m_filterBox);
    filterRow->addStretch(1);
    column->addLayout(filterRow);
    // Connected after the items are added: the first addItem moves the index from -1 to 0, and a
    // refresh() at that point would use the proxy, list and no-match label before they exist.
    connect(m_filterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_filter = index < 0 ? u"all"_s : m_filterBox->itemData(index).toString();
        refresh();
    });

    m_noMatch = registerText(u"No staff match this filter."_s, u"subdued"_s, content);
    m_noMatch->setObjectName(u"rtw-no-match"_s);
    column->addWidget(m_noMatch);
    // The first function gives the record's id, the employee id, which a clicked row later hands
    // to openWorker().
    m_model = new RecordTableModel<RightToWorkRegisterEntry>(
        [](const RightToWorkRegisterEntry &e) { return e.row->employee.id(); },
        {{u"Staff"_s, [](const RightToWorkRegisterEntry &e) { return QVariant(e.row->employee.name()); }}}, this);
    // The verdict line and its glyph take the verdict's tone of the theme in force.
    m_model->setRoleData(TileRoles::subtitle, [](const RightToWorkRegisterEntry &e) { return QVariant(e.typeLabel); });
    m_model->setRoleData(TileRoles::accent, [](const RightToWorkRegisterEntry &e) { return QVariant(e.verdict.text); });
    // The tones form a list beside the accent text; the verdict is one line, so the list has one
    // tone.
    m_model->setRoleData(TileRoles::accentTones, [](const RightToWorkRegisterEntry &e) {
        return QVariant(QStringList{verdictTone(e.verdict.tone)});
    });
    m_model->setRoleData(TileRoles::icon, [](const RightToWorkRegisterEntry &e) { return QVariant(e.verdict.icon); });
    m_model->setRoleData(TileRoles::iconTone,
                         [](const RightToWorkRegisterEntry &e) { return QVariant(verdictTone(e.verdict.tone)); });
    m_model->setRoleData(TileRoles::chevron, [](const RightToWorkRegisterEntry &) { return QVariant(true); });
    m_list = new QListView(content);
    m_list->setObjectName(u"rtw-rows"_s);
    m_proxy = new RecordFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    m_list->setModel(m_proxy);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    // Rows are opened, not selected: a click arrives through the delegate's rowClicked signal
    // below.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use that size for the rest, which holds only while the
    // tiles are equally tall.
    m_list->setUniformItemSizes(true);
    // A tile is as wide as the viewport when it is measured: the rows are laid out again when the viewport
    // narrows (its own scroll bar coming in), so they never stand wider than the list and need no sideways bar.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);
    // The id is read through the index's role, so it makes no difference that the index belongs to
    // the proxy and not to the model.
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openWorker(index.data(RecordTableRoles::idRole).toString());
    });

    m_load = new ScreenLoad(scroll, {}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    // Both calls need every widget above to exist. The first puts the empty state on display; the
    // second starts the load, and its task can be dropped because a QCoro task starts at once and
    // runs on without its handle.
    refresh();
    reload();
}

RightToWorkScreen::~RightToWorkScreen() = default;

void RightToWorkScreen::registerForRightToWork()
{
    // Screens opened through the registry get no fixed day, so they follow the clock.
    ScreenRegistry::registerScreen(AppScreen::rightToWork, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new RightToWorkScreen(std::nullopt, parent);
    });
}

QDate RightToWorkScreen::today() const
{
    return m_today.value_or(AppClock::today());
}

QString RightToWorkScreen::errorText() const
{
    // isVisibleTo() asks whether the label would show if the screen did, so the text can be read
    // even while the screen itself is not on display.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QString RightToWorkScreen::tileText(const QString &key) const
{
    const QLabel *tile = m_tiles.value(key);
    return tile ? tile->text() : QString();
}

void RightToWorkScreen::setFilter(const QString &employmentType)
{
    // An unknown key gives -1 and falls back to index 0, "All staff". The filter itself changes in
    // the box's currentIndexChanged handler, which stays silent when the index is already the
    // wanted one.
    const int index = m_filterBox->findData(employmentType);
    m_filterBox->setCurrentIndex(index < 0 ? 0 : index);
}

// Rebuilds everything derived from the members, so it has to run after a change to m_loading,
// m_printing, m_filter or the model's records. It reads no data from the source and can be
// repeated at no harm to the state.
void RightToWorkScreen::refresh()
{
    m_print->setEnabled(!m_loading && !m_printing);
    const QDate day = today();
    // The model holds every row in the register's order; the proxy keeps the filter's, in that order.
    m_proxy->setPredicate<RightToWorkRegisterEntry>([filter = m_filter](const RightToWorkRegisterEntry &e) {
        // The filter is captured by value, so the proxy keeps using the old one until refresh()
        // installs a new predicate.
        return filter == u"all"_s || e.row->status.employmentType == filter;
    });
    // These are bare pointers into rows owned by the entries' shared pointers. They last as long
    // as the current entries do, which is why the list is rebuilt here on every refresh.
    m_shownRows.clear();
    m_shownRows.reserve(m_proxy->rowCount());
    // A proxy row has to be mapped back to its source row before the model is asked. If the filter
    // keeps source rows 1 and 4, proxy row 1 maps to source row 4.
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        m_shownRows << m_model->at(m_proxy->mapToSource(m_proxy->index(row, 0)).row()).row.get();
    // The tiles count the filtered rows, not the whole register, so they change with the
    // employment type.
    const RightToWorkTiles t = RightToWorkRegister::tiles(m_shownRows, day);
    // Same order as tileCaptions(): index 2, for example, is expiringSoon in both.
    const QList<int> counts{t.inScope, t.validCheck, t.expiringSoon, t.noValidCheck, t.outOfScope};
    for (qsizetype i = 0; i < tileCaptions().size(); ++i)
        m_tiles.value(tileCaptions().at(i).first)
            ->setText(m_loadedOnce ? QString::number(counts.at(i)) : u"—"_s); // nothing is counted until a load
    m_noMatch->setVisible(m_shownRows.isEmpty());
    m_list->setVisible(!m_shownRows.isEmpty());
}

// Awaits its reads one after another and returns early, with whatever it has, once the ticket is
// out of date. That partial result is harmless because reload() tests the same ticket before using
// it. After the first wait it works from locals and parameters instead of members, hence the local
// reference to the source.
QCoro::Task<RightToWorkScreen::Register> RightToWorkScreen::readRegister(ScreenLoad::Ticket ticket, QDate day)
{
    RightToWorkRegisterSource &source = m_source;
    Register read;
    const QList<EmployeeModel> staff = co_await OrgDirectory::instance().fetchResolvedEmployees();
    if (!ticket.current())
        co_return read;
    read.checks = co_await source.currentChecks();
    if (!ticket.current())
        co_return read;
    const QList<RightToWorkOverrideRecord> overrides = co_await source.overrides();
    if (!ticket.current())
        co_return read;
    const QHash<QString, RightToWorkScopeFacts> facts = co_await source.scopeFacts();
    if (!ticket.current())
        co_return read;
    read.rows = RightToWorkRegister::buildRows(staff, read.checks, overrides, facts, day);
    co_return read;
}

QCoro::Task<void> RightToWorkScreen::reload()
{
    // Taking a ticket first is what makes an earlier load still in flight stale.
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_error->hide();
    refresh();
    RightToWorkRegisterSource &source = m_source;
    // Read once, so that building, sorting and verdicts share one day even if midnight passes
    // during the load.
    const QDate day = today();
    Partial<Register> read =
        co_await attempt(readRegister(ticket, day), u"RightToWorkScreen: could not load the register"_s);
    // A stale load leaves without clearing m_loading; the load that replaced it does that when it
    // ends.
    if (!ticket.current())
        co_return;
    if (read) {
        QList<RightToWorkRegisterRow> rows = std::move(read.get()->rows);
        const QList<RightToWorkCheckModel> checks = read.get()->checks;
        // Without the gaps the print subtitle says nothing of workers in scope.
        const Partial<RightToWorkGapsSummary> gaps =
            co_await attempt(source.gaps(), u"RightToWorkScreen: could not read the gaps"_s);
        // A failed gaps read leaves this empty and does not fail the load.
        const std::optional<RightToWorkGapsSummary> summary = gaps.value();
        // The gaps read was another wait, so the ticket is tested again before any member is
        // written.
        if (!ticket.current())
            co_return;
        // Ordered once per load; the verdicts are those of the load's day.
        QList<std::shared_ptr<const RightToWorkRegisterRow>> held;
        held.reserve(rows.size());
        QList<const RightToWorkRegisterRow *> order;
        order.reserve(rows.size());
        // Each row is moved into its own shared allocation. Its address stays put while the list
        // grows, so sorting can work on plain pointers.
        for (RightToWorkRegisterRow &row : rows) {
            held << std::make_shared<const RightToWorkRegisterRow>(std::move(row));
            order << held.last().get();
        }
        RightToWorkRegister::sortRows(order, day);
        // Leads from a sorted pointer back to the shared pointer that owns it. With A, B, C held
        // at 0, 1, 2 and sorted as C, A, B, the entries take held 2, 0 and 1.
        QHash<const RightToWorkRegisterRow *, qsizetype> at;
        for (qsizetype i = 0; i < held.size(); ++i)
            at.insert(held.at(i).get(), i);
        QList<RightToWorkRegisterEntry> entries;
        entries.reserve(order.size());
        for (const RightToWorkRegisterRow *row : std::as_const(order))
            entries << RightToWorkRegisterEntry{held.at(at.value(row)), RightToWorkRegister::verdict(*row, day),
                                                employmentTypeLabel(row->status.employmentType)};
        // From here until refresh() below, m_shownRows may still point into the previous load's
        // rows. Nothing in between waits or reads it; keep it that way.
        m_entries = std::move(entries);
        m_model->setRecords(m_entries);
        m_checks = checks;
        m_summary = summary;
        m_loadedOnce = true;
        m_loadFailed = false;
    } else {
        m_loadFailed = true; // what is held is an older load's, or nothing: never printed as the register
        m_error->setText(read.error());
        m_error->show();
    }
    m_loading = false;
    refresh();
    m_load->finish(ticket, true);
}

QCoro::Task<void> RightToWorkScreen::print()
{
    // The action is disabled during a load, so this answers a direct call. After a failed load the
    // action stays enabled, and the next test explains why nothing prints.
    if (m_loading) {
        SnackBar::show(this, u"Cannot print - the checks have not loaded yet."_s);
        co_return;
    }
    if (m_loadFailed) {
        SnackBar::show(this, u"Cannot print - the checks could not be loaded. Retry first."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    // The screen may be destroyed while the print is awaited; this pointer then turns null and the
    // code after the wait leaves the members alone.
    QPointer<RightToWorkScreen> self(this);
    m_printing = true;
    refresh();
    const QList<RightToWorkCheckModel> checks = m_checks;
    QHash<QString, QString> names;
    // Names come from all entries, not the filtered ones: the print covers every current check
    // whatever the filter shows.
    for (const RightToWorkRegisterEntry &entry : std::as_const(m_entries))
        names.insert(entry.row->employee.id(), entry.row->employee.name());
    PdfReportRequest request;
    request.title = u"Right to Work Checks"_s;
    request.subtitle = RightToWorkRegister::printSubtitle(checks.size(), m_summary);
    // The cells of printedRows() have to follow the order of these ten headings.
    request.headers = {u"Staff"_s,      u"Check type"_s,         u"Checked on"_s,    u"Document / share code"_s,
                       u"Permission"_s, u"Permission expires"_s, u"Follow-up due"_s, u"IDSP"_s,
                       u"Outcome"_s,    u"Statutory excuse"_s};
    request.sections = {PdfReportSection{QString(), RightToWorkRegister::printedRows(checks, names)}};
    // Every worker the subtitle counts is named, with the server's reason, checked or not.
    if (m_summary && m_summary->gaps > 0)
        request.sections << PdfReportSection{RightToWorkRegister::printedGapsTitle(*m_summary),
                                             RightToWorkRegister::printedGapRows(*m_summary)};
    request.landscape = true;
    request.emptyMessage = u"No right-to-work checks recorded."_s;
    // Named for the day of printing, which can be later than the day of the load.
    const QString fileName = u"right-to-work-checks-"_s + DateText::format(today(), DateText::IsoDay) + u".pdf"_s;
    co_await ScreenAction::printReport(this, std::move(request), fileName, ScreenAction::printerOf(m_source),
                                       {.logText = u"RightToWorkScreen: could not print the checks"_s,
                                        .messagePrefix = u"Could not print the checks - "_s,
                                        .kind = SnackBar::Kind::neutral});
    if (!self)
        co_return;
    m_printing = false;
    refresh();
}

void RightToWorkScreen::openWorker(const QString &employeeId)
{
    // Searches the whole register, so a worker hidden by the filter can still be opened. An id
    // that is not held does nothing.
    for (const RightToWorkRegisterEntry &entry : std::as_const(m_entries)) {
        const RightToWorkRegisterRow &row = *entry.row;
        if (row.employee.id() != employeeId)
            continue;
        auto *dialog = new QDialog(this);
        dialog->setObjectName(u"rightToWorkCardDialog"_s);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(u"Right to work — "_s + row.employee.name());
        dialog->setMaximumWidth(560);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(new EmployeeRightToWorkCard(row.employee.id(), row.employee.name(), row.status.employmentType,
                                                      today(), dialog));
        auto *close = new QPushButton(u"Close"_s, dialog);
        close->setProperty("variant", u"text"_s);
        // Otherwise Enter pressed in one of the card's fields could trigger Close.
        close->setAutoDefault(false);
        layout->addWidget(close, 0, Qt::AlignRight);
        connect(close, &QPushButton::clicked, dialog, &QDialog::close);
        QPointer<RightToWorkScreen> self(this);
        // finished is emitted however the dialog ends, by button, Escape or window frame, so
        // changes made in the card reach the register each time.
        connect(dialog, &QDialog::finished, this, [self] {
            if (self)
                self->reload();
        });
        dialog->resize(560, 680);
        // open() returns at once; the row reference above is not used after this, so the reload
        // may replace the entries.
        dialog->open();
        return;
    }
}
