/*
 * Lists statutory leave records beside one open card and lets the user preview, save, correct,
 * withdraw and print them. load() fetches the staff and then the records; the choice of person and
 * of withdrawn records is applied locally by isShown(), which the list, the card and the print
 * share. The card shows either the unsaved preview or the record named by m_openKey, and
 * refreshCard() decides which. Saving, correcting and withdrawing share the m_busy flag and are
 * followed by a new load(), so m_records is not patched by hand.
 */
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"

#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/services/core/reports/leave_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/theme/shell_theme.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace leaverecords {

rotaapi::FailureWords failureWords()
{
    return {.fallback = u"Could not load the statutory leave records."_s};
}

QString money(qint64 pence)
{
    return Money::format(pence, u"GBP"_s, {.thousands = true});
}

// The key by which the model finds a row again after a reload. A record without an id gets one
// made of the staff id, the start of the leave year and the calculation time to the millisecond,
// so two calculations for the same person and year stay apart.
QString recordKey(const AnnualLeaveRecordModel &record)
{
    if (record.id)
        return *record.id;
    return u"unsaved|"_s + record.staffId + u"|"_s + record.leaveYearStart.toString(Qt::ISODate) + u"|"_s
           + (record.computedAt ? record.computedAt->toString(Qt::ISODateWithMs) : QString());
}

// The counts overlap: a withdrawn record that is not fully evidenced is in both. Three records,
// two of them not fully evidenced and one withdrawn, give "3 records · 2 with unevidenced weeks ·
// 1 withdrawn"; a count of zero is left out.
QString printSubtitle(const QList<AnnualLeaveRecordModel> &visible)
{
    const qsizetype n = visible.size();
    QStringList parts{QString::number(n) + u" record"_s + (n == 1 ? QString() : u"s"_s)};
    const qsizetype gaps = std::count_if(visible.cbegin(), visible.cend(),
                                         [](const AnnualLeaveRecordModel &r) { return !r.fullyEvidenced; });
    if (gaps > 0)
        parts << QString::number(gaps) + u" with unevidenced weeks"_s;
    const qsizetype withdrawn = std::count_if(visible.cbegin(), visible.cend(),
                                              [](const AnnualLeaveRecordModel &r) { return r.voidedAt.has_value(); });
    if (withdrawn > 0)
        parts << QString::number(withdrawn) + u" withdrawn"_s;
    return parts.join(u" · "_s);
}

// Returns the staff member's own leave type when it differs from the one the record was computed
// with. No mismatch is reported when the staff member has no type or is not in the list, so the
// card's note appears only when there are two values to compare.
std::optional<QString> mismatchedRegimeFor(const AnnualLeaveRecordModel &record, const QList<EmployeeModel> &staff)
{
    for (const EmployeeModel &e : staff) {
        if (e.id() != record.staffId)
            continue;
        const QString own = e.workerLeaveType().value_or(QString());
        if (!own.isEmpty() && own != record.workerLeaveType)
            return own;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace leaverecords

namespace {

QString dateText(const QDate &d)
{
    return DateText::format(d, DateText::DayPadded, DateText::British);
}

QString timestampText(const QDateTime &at)
{
    // A timestamp is converted to local time before it is formatted. A plain date has no zone and
    // goes through dateText() unchanged.
    return DateText::format(at.toLocalTime(), DateText::DateTimePadded, DateText::British);
}

QString hoursText(double hours)
{
    // Two decimals in every case: 7.5 becomes "7.50 h".
    return QString::number(hours, 'f', 2) + u" h"_s;
}

// Puts the newest leave year first and, within one year, the latest calculation first. The list
// and the print both sort with it, which keeps them in the same order.
bool laterFirst(const AnnualLeaveRecordModel &a, const AnnualLeaveRecordModel &b)
{
    if (a.leaveYearStart != b.leaveYearStart)
        return a.leaveYearStart > b.leaveYearStart;
    if (a.computedAt && b.computedAt)
        return *a.computedAt > *b.computedAt;
    return false;
}

/// A listed record's lines under its name: the leave year, its kinds and its main figures.
QString alrTileLines(const AnnualLeaveRecordModel &r)
{
    QStringList figures{u"Accrued "_s + hoursText(r.accruedHours), u"Taken "_s + hoursText(r.takenHours),
                        u"Remaining "_s + hoursText(r.remainingHours)};
    figures << u"Holiday pay "_s
                   + (r.totalHolidayPayPence ? leaverecords::money(*r.totalHolidayPayPence) : u"Not calculated"_s);
    // A narrow list wraps between figures, never inside one ("Holiday pay" / "Not calculated").
    for (QString &figure : figures)
        figure.replace(u' ', QChar(QChar::Nbsp));
    // A regular worker's leave type and accrual method carry the same words: the row says them once.
    QStringList kinds{workerLeaveTypeLabel(r.workerLeaveType)};
    // Types "regular" and "fixed" both read "Fixed entitlement", so `kinds` gets the words once;
    // "irregular_hours" with "percent_12_07" gives two entries.
    if (const QString accrual = leaveAccrualMethodLabel(r.accrualMethod); accrual != kinds.front())
        kinds << accrual;
    kinds << leavePayMethodLabel(r.payMethod);
    return u"Leave year "_s + dateText(r.leaveYearStart) + u" — "_s + dateText(r.leaveYearEnd) + u"\n"_s
           + kinds.join(u" · "_s) + u"\n"_s + figures.join(u" · "_s);
}

/// A listed record's flags, one line each: withdrawn, and gaps in its evidence.
QStringList alrTileFlags(const AnnualLeaveRecordModel &r)
{
    QStringList flags;
    if (r.voidedAt)
        flags << u"Withdrawn "_s + timestampText(*r.voidedAt);
    if (r.hasEvidenceGap())
        flags << u"This record has gaps"_s;
    return flags;
}

/// Repaints (and measures again) the row of `key`, when it is listed.
void alrTouchRow(RecordTableModel<AnnualLeaveRecordModel> *model, const std::optional<QString> &key)
{
    // The selected mark is worked out from the screen's members and not stored in the record, so
    // the model cannot notice that it changed. Sending dataChanged by hand makes the view ask for
    // the row's roles again.
    if (!key)
        return;
    const int row = model->rowOf(*key);
    if (row >= 0)
        Q_EMIT model->dataChanged(model->index(row, 0), model->index(row, model->columnCount() - 1));
}

ConfirmDialogOptions withdrawQuestion()
{
    ConfirmDialogOptions options;
    options.title = u"Withdraw this record?"_s;
    options.text = u"The record is kept and stays retrievable — withdrawing says it should no longer be treated as the "
                   "operative figure, not that it never existed."_s;
    options.cancelLabel = u"Cancel"_s;
    options.confirmLabel = u"Withdraw"_s;
    options.destructive = true;
    return options;
}

// Built outside the coroutine: the compiler mishandles aggregate temporaries in a coroutine frame.
PdfReportRequest registerRequest(const QList<AnnualLeaveRecordModel> &visible)
{
    // The sections are left empty here; printWithRows() appends them once the worker is done. The
    // headers have to stay in the order of the cells that buildAnnualLeaveRecordRows() writes.
    PdfReportRequest request;
    request.title = u"Annual Leave Records"_s;
    request.subtitle = leaverecords::printSubtitle(visible);
    request.landscape = true;
    request.headers = QStringList{u"Staff"_s,           u"Leave year"_s, u"Worker type"_s,  u"Accrual"_s,
                                  u"Entitlement (h)"_s, u"Accrued"_s,    u"Carried over"_s, u"Taken"_s,
                                  u"Remaining"_s,       u"Pay method"_s, u"Holiday pay"_s,  u"Termination pay"_s,
                                  u"Evidenced"_s,       u"Computed"_s,   u"Retain until"_s, u"Status"_s};
    request.emptyMessage = u"No leave records for this leave year."_s;
    return request;
}

} // namespace

// Named (not anonymous): the print's coroutine frame holds what these return.
namespace alrprint {

/// The register's rows, built on a worker thread from a copy of the records shown.
QFuture<QList<ReportRow>> rowsOnWorker(QList<AnnualLeaveRecordModel> records)
{
    // The list is moved into the lambda, so the worker owns its records and does not read
    // m_records, which the UI thread may replace meanwhile. The two formatting lambdas capture
    // nothing and so touch no screen state.
    return QtConcurrent::run([records = std::move(records)] {
        return reportrows::buildAnnualLeaveRecordRows(
            records, [](const QDate &d) { return dateText(d); }, [](qint64 p) { return leaverecords::money(p); });
    });
}

/// Prints `request` with the rows once the worker has them; the source outlives the print.
QCoro::Task<void> printWithRows(LeaveSource *source, QFuture<QList<ReportRow>> rows, PdfReportRequest request,
                                QString fileName)
{
    // Waiting on the future suspends the coroutine and leaves the UI thread free. The parameters
    // other than the source are values, because the frame must own them after the caller has
    // returned.
    request.sections.append(teamscreens::untitledSection(co_await rows));
    co_await source->printReport(std::move(request), std::move(fileName));
}

} // namespace alrprint

AnnualLeaveRecordsScreen::AnnualLeaveRecordsScreen(std::optional<QString> initialStaffId, QWidget *parent,
                                                   LeaveSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : LeaveSource::instance())
    , m_initialStaffId(std::move(initialStaffId))
{
    setObjectName(u"annualLeaveRecordsScreen"_s);
    setScreenTitle(u"Leave Records"_s);
    m_print = new BusyAction(u"print"_s, u"Print records"_s, this);
    m_print->setObjectName(u"print-leave-records"_s);
    m_print->setText(u"Print records"_s);
    connect(m_print, &QAction::triggered, this, [this] { printRegister(); });
    m_refresh = new QAction(ShellIcons::icon(u"schedule"_s, palette().color(QPalette::WindowText)), u"Refresh"_s, this);
    m_refresh->setObjectName(u"refreshLeaveRecords"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    setScreenActions({m_print, m_refresh});

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(10);
    column->addWidget(roleLabel(u"A record of the leave a worker received and how their holiday pay was worked "
                                "out: the evidence you would need in order to demonstrate compliance with "
                                "regulation 16B."_s,
                                QString(), content));
    column->addWidget(roleLabel(u"The duty applies from 6 April 2026. Records must be kept for 6 years, and the Fair "
                                "Work Agency can ask to see them."_s,
                                u"note"_s, content));

    auto *controls = new QHBoxLayout();
    auto *caption = roleLabel(u"Staff member"_s, u"semibold"_s, content);
    caption->setWordWrap(false);
    controls->addWidget(caption);
    m_filter = new QComboBox(content);
    m_filter->setObjectName(u"record-staff-filter"_s);
    m_filter->setFixedWidth(260);
    controls->addWidget(m_filter);
    m_previewButton = new QPushButton(ShellIcons::icon(u"visibility"_s, palette().color(QPalette::ButtonText)),
                                      u"Preview record"_s, content);
    m_previewButton->setObjectName(u"preview-record"_s);
    m_previewButton->setProperty("variant", u"filled"_s);
    controls->addWidget(m_previewButton);
    controls->addStretch();
    column->addLayout(controls);
    m_hint =
        roleLabel(u"Choose a staff member to produce a record for."_s, u"subdued"_s, content, u"recordChooseHint"_s);
    column->addWidget(m_hint);
    m_switch = new QCheckBox(u"Show withdrawn records"_s, content);
    m_switch->setObjectName(u"show-withdrawn-records"_s);
    column->addWidget(m_switch);
    m_switchLine = roleLabel(QString(), u"note"_s, content, u"withdrawnRecordsLine"_s);
    column->addWidget(m_switchLine);

    // One painted row per record (thousands for all staff over six years), and the one card that is open
    // beside them: the preview, or the record the user chose.
    m_pane = new RecordListPane<AnnualLeaveRecordModel>(
        &leaverecords::recordKey,
        {{u"Staff"_s, [this](const AnnualLeaveRecordModel &r) { return QVariant(nameFor(r)); }}},
        {.objectName = u"leaveRecordList"_s,
         .texts = {.emptyIcon = u"event_note"_s,
                   .emptyTitle = u"No statutory leave records for this selection."_s,
                   .emptyMessage = u"Records are produced on demand and are not created automatically, so a leave "
                                   "year that has ended may have no record behind it yet."_s},
         .tiles = true,
         .listWidth = 420},
        content);
    // The role lambdas below compute their values from the record, and some also from the screen's
    // members. A change in those members needs a repaint through alrTouchRow() or a refilter to
    // show.
    RecordTableModel<AnnualLeaveRecordModel> *model = m_pane->model();
    model->setRoleData(TileRoles::subtitle, [](const AnnualLeaveRecordModel &r) { return QVariant(alrTileLines(r)); });
    model->setRoleData(TileRoles::accent,
                       [](const AnnualLeaveRecordModel &r) { return QVariant(alrTileFlags(r).join(u'\n')); });
    // One tone for each line of alrTileFlags(), under the same two conditions and in the same
    // order. A flag added there needs its tone here, or the colours shift to the wrong lines.
    model->setRoleData(TileRoles::accentTones, [](const AnnualLeaveRecordModel &r) {
        QStringList tones;
        if (r.voidedAt)
            tones << u"warning"_s;
        if (r.hasEvidenceGap())
            tones << u"error"_s;
        return QVariant(tones);
    });
    // While the preview holds the card no row counts as selected, even though m_openKey may still
    // name the record that was open before.
    model->setRoleData(TileRoles::selected, [this](const AnnualLeaveRecordModel &r) {
        return QVariant(!m_previewOpen && m_openKey == leaverecords::recordKey(r));
    });
    model->setRoleData(TileRoles::chevron, [](const AnnualLeaveRecordModel &) { return QVariant(true); });
    auto *placeholder = roleLabel(u"Choose a record to see its figures and what it evidences."_s, u"subdued"_s, nullptr,
                                  u"leaveRecordPlaceholder"_s);
    placeholder->setAlignment(Qt::AlignCenter);
    m_pane->setPlaceholder(placeholder);
    // The click is turned into a record key at once, since a reload can move records to other rows
    // while their keys stay valid.
    connect(m_pane, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const std::optional<AnnualLeaveRecordModel> r = m_pane->recordAt(row))
            open(leaverecords::recordKey(*r));
    });
    connect(m_pane, &RecordListPaneBase::backToList, this, [this] {
        // The old key is kept aside because the row has to be repainted after m_openKey is
        // cleared; repainted earlier, it would still read as selected.
        const std::optional<QString> was = m_openKey;
        m_previewOpen = false;
        m_openKey.reset();
        alrTouchRow(m_pane->model(), was);
    });
    // The predicate reads m_selection and m_showWithdrawn at the time it runs. Changing either has
    // no effect on the list until refreshList() filters again.
    m_pane->proxy()->setPredicate<AnnualLeaveRecordModel>(
        [this](const AnnualLeaveRecordModel &r) { return isShown(r); });
    // Rows are measured a batch at a time between events, so a long list never holds the window.
    m_pane->list()->setLayoutMode(QListView::Batched);
    m_pane->list()->setBatchSize(100);
    column->addWidget(m_pane, 1);

    // Two load states work together: this one covers the page while load() fetches, and the pane's
    // own one says whether any row is left after filtering.
    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);

    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    // The refresh action is disabled during a load, but the shortcut is not tied to it, so it has
    // to check m_loading itself.
    connect(reload, &QShortcut::activated, this, [this] {
        if (!m_loading)
            load();
    });
    // QComboBox sends activated for a user's choice only, so an index set by refresh() does not
    // lead back into select().
    connect(m_filter, &QComboBox::activated, this, [this](int index) { select(m_filter->itemData(index).toString()); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { runPreview(); });
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { setShowWithdrawn(on); });
    // Comes last because the coroutine runs at once up to its first wait, and by then
    // refreshControls() has already used the buttons, the hint and the switch.
    load();
}

AnnualLeaveRecordsScreen::~AnnualLeaveRecordsScreen() = default;

void AnnualLeaveRecordsScreen::registerForAnnualLeaveRecords()
{
    ScreenRegistry::registerScreen(AppScreen::annualLeaveRecords,
                                   [](const ScreenContext &, QWidget *parent) -> QWidget * {
                                       return new AnnualLeaveRecordsScreen(std::nullopt, parent);
                                   });
}

// "Nothing chosen yet" and "all" both give nullopt, so the callers treat them alike: no filter by
// person, no preview button, and no card that opens by itself.
std::optional<QString> AnnualLeaveRecordsScreen::selectedWorkerId() const
{
    if (!m_selection || *m_selection == u"all")
        return std::nullopt;
    return m_selection;
}

// Filters by person only and ignores the withdrawn switch. withdrawnCount() needs that: counting
// the shown records would give 0 while the switch is off, and the switch would then stay hidden.
QList<AnnualLeaveRecordModel> AnnualLeaveRecordsScreen::scoped() const
{
    const std::optional<QString> worker = selectedWorkerId();
    if (!worker)
        return m_records;
    QList<AnnualLeaveRecordModel> out;
    for (const AnnualLeaveRecordModel &r : m_records)
        if (r.staffId == *worker)
            out.append(r);
    return out;
}

// The one rule for what the user sees. The proxy, visible(), open() and refreshCard() all ask it,
// so a new filter added here reaches the list, the card and the print together.
bool AnnualLeaveRecordsScreen::isShown(const AnnualLeaveRecordModel &record) const
{
    if (record.voidedAt && !m_showWithdrawn)
        return false;
    const std::optional<QString> worker = selectedWorkerId();
    return !worker || record.staffId == *worker;
}

QList<AnnualLeaveRecordModel> AnnualLeaveRecordsScreen::visible() const
{
    QList<AnnualLeaveRecordModel> out;
    for (const AnnualLeaveRecordModel &r : m_records)
        if (isShown(r))
            out.append(r);
    // The same order that setRows() gives the model, so the printed register follows the list on
    // screen.
    std::stable_sort(out.begin(), out.end(), laterFirst);
    return out;
}

int AnnualLeaveRecordsScreen::withdrawnCount() const
{
    const QList<AnnualLeaveRecordModel> list = scoped();
    return int(std::count_if(list.cbegin(), list.cend(),
                             [](const AnnualLeaveRecordModel &r) { return r.voidedAt.has_value(); }));
}

// The name stored with the record comes first, then the name of the staff member with the same id.
// The last text keeps a record readable when its staff id is not in m_staff.
QString AnnualLeaveRecordsScreen::nameFor(const AnnualLeaveRecordModel &record) const
{
    if (record.staffName && !record.staffName->isEmpty())
        return *record.staffName;
    for (const EmployeeModel &e : m_staff)
        if (e.id() == record.staffId)
            return e.name();
    return u"Unknown staff member"_s;
}

// Buttons of an open card took their state from m_busy when recordCard() built them, so they have
// to be switched here. A card built later reads the flag itself.
void AnnualLeaveRecordsScreen::setBusy(bool busy)
{
    m_busy = busy;
    refreshControls();
    if (QFrame *card = openCard())
        for (QPushButton *button : card->findChildren<QPushButton *>())
            button->setEnabled(!m_busy);
}

QCoro::Task<void> AnnualLeaveRecordsScreen::load()
{
    // The screen can be destroyed during either request, so nothing of it may be touched after the
    // waits until this pointer has been checked.
    QPointer<AnnualLeaveRecordsScreen> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_error.reset();
    refreshControls();
    Partial<QList<EmployeeModel>> staff = co_await attempt(OrgDirectory::instance().fetchResolvedEmployees(),
                                                           u"Could not load the staff"_s, leaverecords::failureWords());
    Partial<QList<AnnualLeaveRecordModel>> records;
    // Records are requested only after the staff arrived, because the filter and the names are
    // built from the staff list. A staff failure thus ends the load without a second request.
    if (staff)
        records = co_await attempt(m_source.getAnnualLeaveRecords(std::nullopt, true),
                                   u"Could not load the statutory leave records"_s, leaverecords::failureWords());
    // A load overtaken by a newer one drops its result here. It leaves m_loading set on purpose,
    // since the newer call is still running and clears the flag itself.
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    if (!staff || !records) {
        // The staff error goes first, because in that case the records were not asked for. Keeping
        // it in m_error also stops printRegister(), although records of an earlier load may still
        // be in memory.
        m_error = staff ? records.error() : staff.error();
        m_load->fail(ticket, *m_error);
        refreshControls();
        co_return;
    }
    m_staff = std::move(*staff.get());
    // Sorted without regard to case. The order matters beyond the combo box: the first person in
    // it is the default selection below.
    std::stable_sort(m_staff.begin(), m_staff.end(), [](const EmployeeModel &a, const EmployeeModel &b) {
        return a.name().toLower() < b.name().toLower();
    });
    m_records = std::move(*records.get());
    // A selection is picked only while there is none: the person the screen was opened for,
    // otherwise the first by name. A reload after saving or withdrawing therefore keeps what the
    // user chose, "all" included.
    if (!m_selection) {
        if (m_initialStaffId)
            m_selection = m_initialStaffId;
        else if (!m_staff.isEmpty())
            m_selection = m_staff.first().id();
    }
    // Finished as having content even with no records, because the pane inside shows its own text
    // for an empty list.
    m_load->finish(ticket, true);
    // The order counts. refresh() looks up the selection among the combo box entries and filters
    // the model's rows, so both must be filled before it runs.
    refreshFilter();
    setRows();
    refresh();
}

// The preview is dropped because it was worked out for the person selected before. m_openKey is
// left alone; refreshCard() clears it if that record is not shown under the new selection.
void AnnualLeaveRecordsScreen::select(const QString &selection)
{
    m_selection = selection;
    m_preview.reset();
    m_previewOpen = false;
    refresh();
}

void AnnualLeaveRecordsScreen::setShowWithdrawn(bool show)
{
    m_showWithdrawn = show;
    // Hiding withdrawn records can also close the open card or change it, because refreshCard()
    // lets go of a record that isShown() now rejects.
    refresh();
}

void AnnualLeaveRecordsScreen::open(const QString &key)
{
    const int row = m_pane->model()->rowOf(key);
    // A key that is not in the model, or whose record is filtered out, is ignored, and the card
    // stays as it was.
    if (row < 0 || !isShown(m_pane->model()->at(row)))
        return;
    const std::optional<QString> was = m_openKey;
    m_openKey = key;
    m_previewOpen = false;
    // Both rows are repainted after the members have changed: the old one loses its selected mark
    // and the new one gains it. When both keys are the same the row is simply repainted twice.
    alrTouchRow(m_pane->model(), was);
    alrTouchRow(m_pane->model(), m_openKey);
    refreshCard();
}

QFrame *AnnualLeaveRecordsScreen::openCard() const
{
    // Follows the nesting that refreshCard() builds: scroll area, holder, card. Only direct
    // children of the holder are searched, since the card contains frames of its own, such as the
    // gap banner. Gives null when the detail is not such a scroll area.
    const auto *scroll = qobject_cast<QScrollArea *>(m_pane->detail());
    return scroll && scroll->widget() ? scroll->widget()->findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly)
                                      : nullptr;
}

// Gives ScreenAction access to m_busy. Preview, save, correct, withdraw and print all take their
// report from here, so they share that one flag, and setting it goes through setBusy() so that the
// controls follow.
ScreenAction::Report AnnualLeaveRecordsScreen::actionReport(QString successText)
{
    return {.logText = u"AnnualLeaveRecordsScreen: an action failed"_s,
            .words = leaverecords::failureWords(),
            .successText = std::move(successText),
            .successKind = SnackBar::Kind::success,
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

QCoro::Task<void> AnnualLeaveRecordsScreen::runPreview()
{
    const std::optional<QString> worker = selectedWorkerId();
    if (!worker)
        co_return;
    // The lambda is itself a coroutine, and its captures live in the closure and not in its own
    // frame. The function object must therefore last until the wait is over.
    const std::function<QCoro::Task<void>()> task = [this, worker]() -> QCoro::Task<void> {
        QPointer<AnnualLeaveRecordsScreen> alive(this);
        AnnualLeaveRecordModel preview = co_await m_source.previewAnnualLeaveRecord(*worker);
        // The user may pick someone else while the figures are being worked out. If the answer for
        // A arrives after B was chosen it is discarded, as it would otherwise open under B's
        // selection.
        if (alive && selectedWorkerId() == worker) {
            m_preview = std::move(preview);
            m_previewOpen = true;
            refreshCard();
        }
    };
    co_await ScreenAction::run(this, task, actionReport());
}

QCoro::Task<void> AnnualLeaveRecordsScreen::saveRecord()
{
    const std::optional<QString> worker = selectedWorkerId();
    if (!worker)
        co_return;
    const std::function<QCoro::Task<void>()> task = [this, worker]() -> QCoro::Task<void> {
        QPointer<AnnualLeaveRecordsScreen> alive(this);
        // Only the staff id is sent, not the figures held in m_preview. The saved record reaches
        // the screen through the load() that follows.
        co_await m_source.createAnnualLeaveRecord(*worker);
        if (alive) {
            // With the preview gone, refreshCard() can go back to a listed record; left open, the
            // preview would keep the card after the reload and still offer to be saved.
            m_preview.reset();
            m_previewOpen = false;
            refreshCard();
        }
    };
    ScreenAction::Report report = actionReport(u"Statutory leave record saved."_s);
    report.then = [this] { return load(); };
    co_await ScreenAction::run(this, task, std::move(report));
}

QCoro::Task<void> AnnualLeaveRecordsScreen::correct(AnnualLeaveRecordModel record)
{
    // An unsaved record has no id to refer to, so there is nothing to replace.
    if (!record.id)
        co_return;
    // The task keeps its own copy of the id, as the record and the card it came from can be
    // replaced by a reload while the request is running.
    const QString id = *record.id;
    const std::function<QCoro::Task<void>()> task = [this, id]() -> QCoro::Task<void> {
        co_await m_source.correctAnnualLeaveRecord(id);
    };
    ScreenAction::Report report = actionReport(u"A replacement record was created; the earlier one was withdrawn."_s);
    report.then = [this] { return load(); };
    co_await ScreenAction::run(this, task, std::move(report));
}

QCoro::Task<void> AnnualLeaveRecordsScreen::withdraw(AnnualLeaveRecordModel record)
{
    // m_busy is tested before the question is asked, so no dialog opens while another action is
    // running.
    if (!record.id || m_busy)
        co_return;
    const QString id = *record.id;
    // Unlike the lambdas above this one is no coroutine: it reads its captures during the call and
    // hands back the source's task.
    const std::function<QCoro::Task<void>()> task = [this, id] { return m_source.voidAnnualLeaveRecord(id); };
    ScreenAction::Report report = actionReport();
    report.then = [this] { return load(); };
    co_await ScreenAction::confirmThenRun(this, withdrawQuestion(), task, std::move(report));
}

QCoro::Task<void> AnnualLeaveRecordsScreen::printRegister()
{
    // Both are tested because load() clears m_error when it starts, so during a retry only
    // m_loading tells that the records are not ready. A failed load gets the message that points
    // to Retry.
    if (m_loading || m_error) {
        SnackBar::show(this, m_error ? u"Cannot print - the records could not be loaded. Retry first."_s
                                     : u"Cannot print - the records have not loaded yet."_s);
        co_return;
    }
    ScreenAction::Report report = actionReport();
    report.logText = u"Could not print the statutory leave records"_s;
    report.messagePrefix = u"Could not print the records - "_s;
    // Replaces the words from actionReport(), whose fallback speaks of loading and would be wrong
    // for a failed print.
    report.words = {};
    // What the list shows now is what prints; its rows are written on a worker meanwhile.
    const QList<AnnualLeaveRecordModel> shown = visible();
    // The printer below holds the source by pointer and the future by value, so it can finish
    // without going through the screen.
    LeaveSource *source = &m_source;
    // The worker starts on the same list from which registerRequest() takes its subtitle. Rows and
    // counts therefore agree, even if the selection changes during the print.
    const QFuture<QList<ReportRow>> rows = alrprint::rowsOnWorker(shown);
    const ScreenAction::Printer printer = [source, rows](PdfReportRequest request, QString fileName) {
        return alrprint::printWithRows(source, rows, std::move(request), std::move(fileName));
    };
    co_await ScreenAction::printReport(this, registerRequest(shown),
                                       ScreenAction::datedFileName(u"annual-leave-records"_s), printer,
                                       std::move(report), m_print);
}

void AnnualLeaveRecordsScreen::refreshFilter()
{
    // "All staff", then every staff member in the staff order.
    const QSignalBlocker quiet(m_filter);
    // Clearing also loses the current entry; refresh() sets it again from m_selection afterwards.
    m_filter->clear();
    m_filter->addItem(u"All staff"_s, u"all"_s);
    // Names are cut to 220 px to fit the box of 260 px. The id travels as item data, so two long
    // names cut to the same text still select the right person.
    const QFontMetrics metrics(m_filter->font());
    for (const EmployeeModel &e : std::as_const(m_staff))
        m_filter->addItem(metrics.elidedText(e.name(), Qt::ElideRight, 220), e.id());
}

void AnnualLeaveRecordsScreen::refresh()
{
    {
        const QSignalBlocker quiet(m_filter);
        const int index = m_selection ? m_filter->findData(*m_selection) : -1;
        // Without a selection the index is -1 and becomes 0, the "All staff" entry.
        m_filter->setCurrentIndex(std::max(index, 0));
    }
    refreshControls();
    // The list is filtered before the card is refreshed, because refreshCard() may open the first
    // row that the filter leaves.
    refreshList();
    refreshCard();
}

void AnnualLeaveRecordsScreen::refreshControls()
{
    // Printing is not tied to m_error: after a failed load the action stays available and
    // printRegister() explains why it cannot print.
    m_print->setAvailable(!m_loading && !m_busy);
    m_refresh->setEnabled(!m_loading);
    const bool worker = selectedWorkerId().has_value();
    m_previewButton->setVisible(worker);
    m_previewButton->setEnabled(!m_busy);
    m_hint->setVisible(!worker);
    // Counted within the chosen person's records, so the switch and its line disappear for someone
    // who has no withdrawn record.
    const int withdrawn = withdrawnCount();
    m_switch->setVisible(withdrawn > 0);
    m_switchLine->setVisible(withdrawn > 0);
    {
        // QCheckBox sends toggled for changes made in code as well. Without the blocker, setting
        // the state here could lead through setShowWithdrawn() and refresh() back into this
        // method.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_showWithdrawn);
    }
    // A count of 1 reads "1 withdrawn record is kept as part of the 6-year chain."; 2 reads "2
    // withdrawn records are kept" and so on.
    m_switchLine->setText(QString::number(withdrawn) + u" withdrawn record"_s + (withdrawn == 1 ? u" is"_s : u"s are"_s)
                          + u" kept as part of the "_s + QString::number(6) + u"-year chain."_s);
}

// The model gets all loaded records, hidden ones too, so changing the person or the switch needs a
// refilter and no new rows. refreshCard() relies on the sorting when it takes the first visible
// row as the latest.
void AnnualLeaveRecordsScreen::setRows()
{
    QList<AnnualLeaveRecordModel> rows = m_records;
    std::stable_sort(rows.begin(), rows.end(), laterFirst);
    m_pane->model()->setRecords(rows);
}

void AnnualLeaveRecordsScreen::refreshList()
{
    m_pane->proxy()->refilter();
    ScreenLoad *pageOf = m_pane->load();
    // Nothing is being fetched here. A quiet ticket is begun and finished at once only to tell the
    // pane whether rows are left, which decides between the list and its empty text.
    pageOf->finish(pageOf->beginQuiet(), m_pane->proxy()->rowCount() > 0);
}

// Chooses the record for the card and builds it anew. An open preview wins, then the record of
// m_openKey if it is still listed and shown, then the latest one when a single person is selected.
// With none of these the detail is closed.
void AnnualLeaveRecordsScreen::refreshCard()
{
    std::optional<AnnualLeaveRecordModel> record;
    if (m_previewOpen && m_preview) {
        record = m_preview;
    } else {
        // Reached also when the flag is set but there is no preview, so the flag is brought back
        // in line before the rows are consulted.
        m_previewOpen = false;
        const int row = m_openKey ? m_pane->model()->rowOf(*m_openKey) : -1;
        if (row >= 0 && isShown(m_pane->model()->at(row)))
            record = m_pane->model()->at(row);
        else
            m_openKey.reset();
        // One staff member's records: the latest is open until another is chosen, as their file opens.
        if (!record && selectedWorkerId() && m_pane->proxy()->rowCount() > 0) {
            // Row 0 of the proxy is the first record that passes the filter, and it is mapped back
            // because the model counts its rows without the filter. Under "All staff" this step is
            // skipped and no card opens by itself.
            const QModelIndex latest = m_pane->proxy()->mapToSource(m_pane->proxy()->index(0, 0));
            if (latest.isValid()) {
                record = m_pane->model()->at(latest.row());
                m_openKey = leaverecords::recordKey(*record);
                // m_openKey has just changed without a click, so the row must be told to show its
                // selected mark.
                alrTouchRow(m_pane->model(), m_openKey);
            }
        }
    }
    if (!record) {
        m_pane->closeDetail();
        return;
    }
    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"leaveRecordCard"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The card keeps its own height at the top of the place beside the list.
    auto *holder = new QWidget(scroll);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(12, 0, 12, 12);
    stack->addWidget(recordCard(*record, m_previewOpen));
    stack->addStretch(1);
    scroll->setWidget(holder);
    m_pane->showDetail(scroll);
}

QFrame *AnnualLeaveRecordsScreen::recordCard(const AnnualLeaveRecordModel &r, bool isPreview)
{
    // Keeps the object names of the card's parts apart from one record to the next: "preview", the
    // record's id, or "unsaved" when there is none.
    const QString suffix = isPreview ? u"preview"_s : r.id.value_or(u"unsaved"_s);
    auto *card = new QFrame();
    // The suffix is added only in the second branch, as + binds more tightly than the conditional.
    // A preview is named "record-preview", a record with id 42 "annual-leave-record-42".
    card->setObjectName(isPreview ? u"record-preview"_s : u"annual-leave-record-"_s + suffix);
    card->setProperty("role", u"card"_s);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->addWidget(roleLabel(nameFor(r), u"strong"_s, card, u"recordName"_s));
    v->addWidget(roleLabel(u"Leave year "_s + dateText(r.leaveYearStart) + u" — "_s + dateText(r.leaveYearEnd),
                           u"subdued"_s, card, u"recordYear"_s));
    auto *chips = new QHBoxLayout();
    chips->addWidget(chip(workerLeaveTypeLabel(r.workerLeaveType), QString(), card));
    chips->addWidget(chip(leaveAccrualMethodLabel(r.accrualMethod), u"secondary"_s, card));
    chips->addWidget(chip(leavePayMethodLabel(r.payMethod), u"secondary"_s, card));
    if (r.voidedAt)
        chips->addWidget(chip(u"Withdrawn"_s, u"warning"_s, card));
    chips->addStretch();
    v->addLayout(chips);
    if (isPreview)
        v->addWidget(roleLabel(u"This record has not been saved. Saving it writes a permanent row that can afterwards "
                               "only be superseded, never edited."_s,
                               u"semibold"_s, card, u"recordUnsaved"_s));
    if (r.supersedesId)
        v->addWidget(
            roleLabel(u"Replaces an earlier record, which was withdrawn rather than deleted."_s, u"note"_s, card));
    // Compares with the staff list loaded together with the records, so the note reflects the
    // staff member's type at the last load.
    if (const std::optional<QString> own = leaverecords::mismatchedRegimeFor(r, m_staff)) {
        auto *note = new QFrame(card);
        note->setObjectName(u"regime-mismatch-"_s + suffix);
        note->setProperty("role", u"notice"_s);
        auto *nv = new QVBoxLayout(note);
        nv->addWidget(roleLabel(u"This staff member is recorded as \""_s + workerLeaveTypeLabel(*own)
                                    + u"\", but the record was computed as \""_s
                                    + workerLeaveTypeLabel(r.workerLeaveType)
                                    + u"\". Leave accrual is held on the server and is not yet updated from this "
                                      "app, so a record produced now uses the server's value."_s,
                                QString(), note));
        v->addWidget(note);
    }
    // The banner names each cause on its own line. Several can apply together, for example two
    // unevidenced periods, a missing pay total and the coverage items that gaps() returns.
    if (r.hasEvidenceGap()) {
        auto *gap = new QFrame(card);
        gap->setObjectName(u"evidence-gap-"_s + suffix);
        gap->setProperty("role", u"warningBanner"_s);
        auto *gv = new QVBoxLayout(gap);
        gv->addWidget(roleLabel(u"This record has gaps"_s, u"bold"_s, gap));
        if (r.unevidencedWeeks > 0)
            gv->addWidget(
                roleLabel(QString::number(r.unevidencedWeeks)
                              + u" period(s) of approved leave have no holiday-pay calculation behind them."_s,
                          QString(), gap));
        if (!r.totalHolidayPayPence)
            gv->addWidget(roleLabel(u"No holiday pay has been calculated for this leave year, so this record cannot "
                                    "show that pay was worked out correctly."_s,
                                    QString(), gap));
        for (const LeaveRecordCoverageItem &item : r.gaps())
            gv->addWidget(roleLabel(u"Regulation "_s + item.regulation + u" ("_s + item.description + u") — "_s
                                        + item.reason.value_or(u"not evidenced"_s),
                                    QString(), gap));
        v->addWidget(gap);
    }

    auto *figures = new QGridLayout();
    int col = 0;
    // The card sits beside the list: four figures of 150 px to a line, two on a compact window.
    const int perRow = ScreenSizeOf::of(this) == ScreenSize::compact ? 2 : 4;
    // Places figures in the order of the calls and counts `col` up. The fifth figure has col 4:
    // with four to a line it goes to row 1, column 0, on a compact window to row 2, column 0. A
    // figure that is left out moves the later ones up, so no cell stays empty.
    auto figure = [&](const QString &label, const QString &value) {
        auto *box = new QVBoxLayout();
        box->addWidget(roleLabel(label, u"note"_s, card));
        box->addWidget(roleLabel(value, u"semibold"_s, card, u"figure"_s + label));
        figures->addLayout(box, col / perRow, col % perRow);
        ++col;
    };
    figure(u"Entitlement"_s, r.entitlementTotalHours ? hoursText(*r.entitlementTotalHours) : u"Not evidenced"_s);
    figure(u"Accrued"_s, hoursText(r.accruedHours));
    // Zero hours carried over take no cell, unlike the other hour figures, which are shown at zero
    // too.
    if (r.carriedOverHours != 0)
        figure(u"Carried over"_s, hoursText(r.carriedOverHours));
    figure(u"Taken"_s, hoursText(r.takenHours));
    figure(u"Remaining"_s, hoursText(r.remainingHours));
    figure(u"Holiday pay"_s,
           r.totalHolidayPayPence ? leaverecords::money(*r.totalHolidayPayPence) : u"Not calculated"_s);
    // The termination date decides whether the figure appears; a missing amount then reads "Not
    // calculated" instead of hiding it.
    if (r.terminationDate)
        figure(u"Payment in lieu"_s,
               r.terminationPaymentPence ? leaverecords::money(*r.terminationPaymentPence) : u"Not calculated"_s);
    v->addLayout(figures);

    v->addWidget(roleLabel(u"What this record evidences"_s, u"semibold"_s, card));
    v->addWidget(roleLabel(u"Regulation 16B names seven things an employer must be able to show."_s, u"note"_s, card));
    for (const LeaveRecordCoverageItem &item : r.coverage) {
        auto *row = new QWidget(card);
        row->setObjectName(u"coverage-"_s + suffix + u"-"_s + item.regulation);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // `required` marks an item that counts as evidenced but still carries a reason; it is
        // shown as "Not required" with a neutral sign. An item without evidence gets the error
        // sign whether or not it has a reason, and an evidenced one without a reason gets the
        // check mark.
        const bool required = item.evidenced && item.reason.has_value();
        const QString glyph = !item.evidenced ? u"close"_s : (required ? u"remove"_s : u"check"_s);
        const ShellColors theme = ShellTheme::current();
        const QColor tint = !item.evidenced ? theme.error : (required ? theme.neutral : theme.success);
        auto *icon = new QLabel(row);
        icon->setPixmap(ShellIcons::icon(glyph, tint).pixmap(16, 16));
        h->addWidget(icon);
        auto *reg = roleLabel(u"Reg "_s + item.regulation, u"semibold"_s, row);
        reg->setWordWrap(false);
        h->addWidget(reg);
        h->addWidget(chip(!item.evidenced ? u"Not evidenced"_s : (required ? u"Not required"_s : u"Evidenced"_s),
                          !item.evidenced ? u"warning"_s : u"secondary"_s, row));
        QString text = item.description;
        auto *desc = roleLabel(text, QString(), row);
        h->addWidget(desc, 1);
        if (item.reason) {
            // The same reason field serves both cases: in the error style it says why evidence is
            // missing, in the subdued style why none was needed.
            auto *why = roleLabel(*item.reason, item.evidenced ? u"subdued"_s : u"error"_s, row, u"coverageReason"_s);
            QFont italic = why->font();
            italic.setItalic(true);
            why->setFont(italic);
            h->addWidget(why, 1);
        }
        v->addWidget(row);
    }

    QStringList provenance;
    if (r.computedAt)
        provenance << u"Produced "_s + timestampText(*r.computedAt);
    if (r.retainUntil)
        provenance << u"Retained until "_s + dateText(*r.retainUntil);
    if (r.voidedAt)
        provenance << u"Withdrawn "_s + timestampText(*r.voidedAt);
    if (!provenance.isEmpty())
        v->addWidget(roleLabel(provenance.join(u" · "_s), u"note"_s, card, u"recordProvenance"_s));
    if (!r.sourceSummary.isEmpty()) {
        // The counts are stored as doubles and cut to whole numbers for display, so 3.0 reads "3".
        // A key that is absent reads "0", which keeps the sentence complete.
        auto count = [&](const char *key) {
            return QString::number(static_cast<qint64>(r.sourceCount(QString::fromLatin1(key)).value_or(0)));
        };
        v->addWidget(roleLabel(u"Composed from "_s + count("accrual_events") + u" accrual event(s), "_s
                                   + count("approved_annual_leave_requests") + u" approved leave request(s) and "_s
                                   + count("holiday_pay_calculations") + u" holiday-pay calculation(s)."_s,
                               u"note"_s, card, u"recordSources"_s));
    }

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    // A preview can only be saved. A stored record that is not withdrawn can be withdrawn or
    // corrected. A withdrawn record, or one without an id, gets no buttons.
    if (isPreview) {
        auto *save = new QPushButton(ShellIcons::icon(u"check"_s, palette().color(QPalette::ButtonText)),
                                     u"Save this record"_s, card);
        save->setObjectName(u"save-record"_s);
        save->setProperty("variant", u"filled"_s);
        // A card may be built while an action is running; its buttons then start disabled and
        // setBusy() enables them at the end.
        save->setEnabled(!m_busy);
        connect(save, &QPushButton::clicked, this, [this] { saveRecord(); });
        buttons->addWidget(save);
    } else if (!r.voidedAt && r.id) {
        auto *withdrawButton = new QPushButton(u"Withdraw"_s, card);
        withdrawButton->setObjectName(u"withdraw-"_s + suffix);
        withdrawButton->setEnabled(!m_busy);
        // The record is captured as a copy. `r` refers to a local of refreshCard(), which is long
        // gone when the button is clicked.
        connect(withdrawButton, &QPushButton::clicked, this, [this, r] { withdraw(r); });
        auto *correctButton = new QPushButton(u"Correct"_s, card);
        correctButton->setObjectName(u"correct-"_s + suffix);
        correctButton->setProperty("variant", u"filled"_s);
        correctButton->setEnabled(!m_busy);
        connect(correctButton, &QPushButton::clicked, this, [this, r] { correct(r); });
        buttons->addWidget(withdrawButton);
        buttons->addWidget(correctButton);
    }
    v->addLayout(buttons);
    return card;
}
