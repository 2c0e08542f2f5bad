/*
 * Shows the evidence held on shift offers, cancellations and guaranteed hours in three tabs, and
 * lets the user run assessments, record offers and print the tab on screen. One load reads the
 * sources in turn under a ticket, stores the answers in the screen's members and has showData()
 * redraw from them; assessing, recording and changing the dates each end in a new load. The
 * actions are coroutines that outlive the click that started them, so they test a guarded pointer
 * or the ticket after waiting, before touching the screen again. Flags for loading, assessing,
 * recording and printing keep the matching controls off meanwhile. The dialog at the end collects
 * one offer event and hands it back as plain values.
 */
#include "app/ui/screens/compliance/compliance_evidence_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/organisation_field_conversions.h"
#include "app/services/core/reports/evidence_register_rows.h"
#include "app/services/core/reports/report_window.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/compliance/compliance_evidence_output.h"
#include "app/ui/screens/compliance/compliance_evidence_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_controller_scope.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString evOneDecimal(double value)
{
    // Fixed notation keeps the decimal place even for whole numbers: 40 reads "40.0" and 37.5
    // reads "37.5".
    return QString::number(value, 'f', 1);
}

QString evCardDate(const QDate &date)
{
    return DateText::format(date, DateText::Day, DateText::British);
}

/// A local instant as "5 Jan 2026 14:05".
QString evCardStamp(const QDateTime &instant)
{
    // Converted once, before the date and the time are taken from it, so both belong to the same
    // local moment. 23:30 UTC seen one hour ahead reads 00:30 on the following day.
    const QDateTime local = instant.toLocalTime();
    return evCardDate(local.date()) + u' ' + DateText::format(local.time(), DateText::Time);
}

QString evMinutes(qint64 minutes)
{
    // Whole hours, then the remainder without padding: 450 reads "7h 30m", 425 reads "7h 5m" and
    // 45 reads "0h 45m".
    return QString::number(minutes / 60) + u"h "_s + QString::number(minutes % 60) + u"m"_s;
}

QString evKindLabel(const QString &kind)
{
    if (kind == u"cancelled")
        return u"Cancelled"_s;
    if (kind == u"curtailed")
        return u"Curtailed"_s;
    if (kind == u"moved")
        return u"Moved"_s;
    // A kind not listed here is shown as it was stored, so the row still says something.
    return kind;
}

QLabel *evLabel(const QString &role, QWidget *parent, bool wrap = true)
{
    auto *label = new QLabel(parent);
    // Names, reasons and disclaimers pass through these labels. Plain text shows any markup
    // characters in them as typed instead of letting Qt detect rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setProperty("role", role);
    return label;
}

QLabel *evEmptyLabel(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = evLabel(u"subdued"_s, parent);
    label->setText(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

/// A painted list that scrolls itself: a year's ledger is tens of thousands of rows.
QListView *evList(const QString &name, QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setModel(model);
    // QListView takes ownership of neither its delegate nor its model. The delegate therefore gets
    // the view as its parent, while the models get the screen as theirs.
    view->setItemDelegate(new TileRowDelegate(view));
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows differ in height because some carry extra lines, such as a reason or a note. With
    // uniform sizes Qt would measure one row and apply its height to the rest, so only a list
    // whose rows all have the same number of lines may turn that on.
    view->setUniformItemSizes(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setProperty("role", u"tileList"_s);
    return view;
}

template<typename T>
RecordTableModel<T> *evModel(QObject *parent, std::function<QString(const T &)> id,
                             std::function<QVariant(const T &)> title)
{
    // The model starts with a single title column; the callers add the other parts of a tile
    // through setRoleData().
    return new RecordTableModel<T>(std::move(id), {typename RecordTableModel<T>::Column(u"Title"_s, std::move(title))},
                                   parent);
}

/// A new answer replaces the list whole: the view is detached meanwhile, so tens of thousands of rows
/// are not laid out one insertion at a time.
template<typename T>
void evReplaceRecords(QListView *view, RecordTableModel<T> *model, const QList<T> &records)
{
    view->setModel(nullptr);
    model->setRecords(records);
    view->setModel(model);
}

} // namespace

// Named (not anonymous): the load's coroutine frame holds these.
namespace evidencescreen {

/// What one load of the evidence page reads, one source after another.
struct EvidenceGathered
{
    NoticeSummary summary;
    OfferLedgerReport ledger;
    CancellationRegisterReport cancellations;
    // The report and the offers are read without the date range, so changing the dates does not
    // narrow the guaranteed hours tab.
    GuaranteedHoursReport report;
    QList<GuaranteedHoursOffer> offers;
};

/// Reads every source for `range`; stops early (with what it has) once `ticket` is no longer current.
QCoro::Task<EvidenceGathered> evGather(ComplianceEvidenceSource *source, QPair<QDate, QDate> range,
                                       ScreenLoad::Ticket ticket)
{
    // Sources that were not reached keep their default values. A result cut short looks like an
    // empty one, so the caller has to test the ticket itself before using it, as load() does.
    EvidenceGathered out;
    out.summary = co_await source->noticeSummary(range.first, range.second);
    // Another load can begin during any of these waits. Testing after each one spares the
    // remaining requests, whose answers would be thrown away.
    if (!ticket.current())
        co_return out;
    out.ledger = co_await source->offerLedger(range.first, range.second);
    if (!ticket.current())
        co_return out;
    out.cancellations = co_await source->cancellationRegister(range.first, range.second);
    if (!ticket.current())
        co_return out;
    out.report = co_await source->guaranteedHoursReport();
    if (!ticket.current())
        co_return out;
    out.offers = co_await source->guaranteedHoursOffers();
    co_return out;
}

/// The assessment of `employeeId`, kept in `into` when it arrives.
std::function<QCoro::Task<void>()> evAssessment(ComplianceEvidenceSource *source, QString employeeId,
                                                std::shared_ptr<std::optional<GuaranteedHoursAssessment>> into)
{
    // The captures live in the function object and not in the coroutine's frame, so the function
    // has to stay alive until its task ends. The result goes through a shared pointer because the
    // task itself returns nothing; `into` stays empty if the source throws.
    return [source, employeeId, into]() -> QCoro::Task<void> {
        *into = co_await source->assessGuaranteedHours(employeeId);
    };
}

/// The offer the dialog describes, recorded against `assessmentId`.
std::function<QCoro::Task<void>()> evOfferRecording(ComplianceEvidenceSource *source, QString assessmentId,
                                                    QString employeeId, GuaranteedHoursOfferInput input)
{
    // Hours, note and name are passed on as the dialog gave them, and the hours may be absent. The
    // dialog has already decided whether that is acceptable for the chosen event.
    return [source, assessmentId, employeeId, input]() -> QCoro::Task<void> {
        co_await source->recordGuaranteedHoursOffer(assessmentId, employeeId, input.event, input.note, input.hours,
                                                    input.recordedBy);
    };
}

/// How a failed assessment of `name` is reported: a second one in a period in its own sentence, another
/// refusal in its own words, anything else after the sentence.
ScreenAction::Report assessmentReport(const QString &name)
{
    // Status 409 is the conflict answer and gets a sentence naming the person, because it means
    // the period is already covered and not that something broke.
    return {.logText = u"Could not run the assessment"_s,
            .messagePrefix = u"Could not run the assessment — "_s,
            .words = {.byStatus = {{409, u"An assessment for "_s + name
                                             + u"'s current reference period has already been recorded."_s}}},
            .refusalAlone = true};
}

} // namespace evidencescreen

QString guaranteedHoursOfferEventLabel(const QString &event)
{
    if (event == u"offered")
        return u"Offer made"_s;
    if (event == u"accepted")
        return u"Accepted by the worker"_s;
    if (event == u"declined")
        return u"Declined by the worker"_s;
    if (event == u"withdrawn")
        return u"Offer withdrawn"_s;
    if (event == u"expired")
        return u"Offer expired"_s;
    // An event without a wording of its own still reads as words: "on_hold" would show as "on
    // hold".
    return QString(event).replace(u'_', u' ');
}

QString offerChannelLabel(const QString &channel)
{
    // A stored code such as "not_delivered" (nothing leaves this machine) reads as words, never as the code.
    return QString(channel).replace(u'_', u' ');
}

ComplianceEvidenceScreen::ComplianceEvidenceScreen(ComplianceEvidenceTab tab, QList<EmployeeModel> staff,
                                                   QWidget *parent, ComplianceEvidenceSource *source)
    : ShellScreen(parent)
    , m_source(source ? source : &ComplianceEvidenceSource::instance())
    , m_staff(std::move(staff))
    , m_print(new QAction(this))
    , m_rangeAction(new QAction(this))
    , m_refresh(new QAction(this))
    , m_tabs(new QTabBar())
    , m_pages(new QStackedWidget())
{
    // The widgets and models are built first, then the load wrapper around them, and the first
    // load starts last. showData() touches nearly every label and list made here, so a new one has
    // to exist before the calls at the end.
    setObjectName(u"complianceEvidenceScreen"_s);
    setScreenTitle(u"Compliance evidence"_s);
    // Walking backwards lets an earlier person overwrite a later one with the same id. For ids A,
    // B, A the entries go in as A at 2, B at 1, then A at 0, which replaces the 2. The index holds
    // positions, so m_staff must keep its order from here on.
    for (qsizetype i = m_staff.size() - 1; i >= 0; --i)
        m_staffIndex.insert(m_staff.at(i).id(), i); // the first of a repeated id, as the list's order had it
    // Only the dates of the window are kept; its times of day are dropped, and the sources are
    // asked by whole days.
    const ReportWindow window = reportWindow(AppClock::now(), 90, false);
    m_range = {window.start.date(), window.end.date()};

    const QColor primary = ShellTheme::current().primary;
    m_print->setObjectName(u"print-compliance-evidence"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, primary, 22));
    m_print->setText(u"Print"_s);
    m_print->setToolTip(u"Print the tab on screen"_s);
    m_rangeAction->setObjectName(u"compliance-evidence-range"_s);
    m_rangeAction->setIcon(ShellIcons::icon(u"date_range"_s, primary, 22));
    m_rangeAction->setText(u"Dates"_s);
    m_rangeAction->setToolTip(u"Change date range"_s);
    m_refresh->setObjectName(u"compliance-evidence-refresh"_s);
    m_refresh->setIcon(ShellIcons::icon(u"refresh"_s, primary, 22));
    m_refresh->setText(u"Refresh"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    // These handlers drop the task they get back. A QCoro task starts at once and runs on without
    // its handle, so each coroutine has to guard itself against the screen closing meanwhile.
    connect(m_print, &QAction::triggered, this, [this] { printCurrentTab(); });
    connect(m_rangeAction, &QAction::triggered, this, [this] { pickRange(); });
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    setScreenActions({m_print, m_rangeAction, m_refresh});

    m_tabs->setObjectName(u"complianceEvidenceTabs"_s);
    // The tabs, the pages added to m_pages below and the values of ComplianceEvidenceTab must keep
    // one common order, because the enum is cast to an index and back, and the tab bar's index
    // selects the page.
    m_tabs->addTab(u"Shift offers"_s);
    m_tabs->addTab(u"Cancellations"_s);
    m_tabs->addTab(u"Guaranteed hours"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    m_rangeLabel = evLabel(u"bold"_s, content, false);
    m_rangeLabel->setObjectName(u"complianceEvidenceRange"_s);
    column->addWidget(m_rangeLabel);
    column->addWidget(m_pages, 1);

    // --- shift offers ---
    auto *offersPage = new QWidget();
    auto *offers = new QVBoxLayout(offersPage);
    offers->setContentsMargins(0, 0, 0, 0);
    // The card stays hidden until a summary has been read; showData() fills its three labels and
    // decides whether it shows.
    m_summaryCard = new QFrame(offersPage);
    m_summaryCard->setObjectName(u"card"_s);
    auto *summary = new QVBoxLayout(m_summaryCard);
    m_summaryHeadline = evLabel(u"title"_s, m_summaryCard);
    m_summaryCounts = evLabel(QString(), m_summaryCard);
    m_summaryDelivery = evLabel(u"subdued"_s, m_summaryCard);
    summary->addWidget(m_summaryHeadline);
    summary->addWidget(m_summaryCounts);
    summary->addWidget(m_summaryDelivery);
    offers->addWidget(m_summaryCard);
    m_offerModel = evModel<OfferLedgerEntry>(
        this, [](const OfferLedgerEntry &e) { return e.id; },
        [this](const OfferLedgerEntry &e) { return staffLabel(e.staffId); });
    // Two lines a row, such as "47.5h notice · " with the stored outcome and "not delivered", then
    // the local time of recording. A further line that only some rows have would break the uniform
    // row height set on this list.
    m_offerModel->setRoleData(TileRoles::subtitle, [](const OfferLedgerEntry &e) {
        return QVariant(evOneDecimal(e.noticeHours) + u"h notice · "_s + e.outcome + u" · "_s
                        + offerChannelLabel(e.channel) + u'\n' + evCardStamp(e.recordedAt));
    });
    m_offerModel->setRoleData(TileRoles::icon, [](const OfferLedgerEntry &e) {
        return QVariant(e.metThreshold ? u"check_circle"_s : u"error"_s);
    });
    m_offerModel->setRoleData(TileRoles::iconTone, [](const OfferLedgerEntry &e) {
        return QVariant(e.metThreshold ? u"success"_s : u"warning"_s);
    });
    m_offerModel->setRoleData(TileRoles::trailing, [](const OfferLedgerEntry &e) {
        return QVariant(e.metThreshold ? u"Met"_s : u"Short"_s);
    });
    m_offerList = evList(u"complianceEvidenceOffers"_s, m_offerModel, offersPage);
    m_offerList->setUniformItemSizes(true); // every ledger row has the same two lines
    offers->addWidget(m_offerList, 1);
    m_offersEmpty = evEmptyLabel(u"No shift-offer records in this date range."_s, u"offersEmpty"_s, offersPage);
    offers->addWidget(m_offersEmpty, 1);
    m_offersDisclaimer = evLabel(u"note"_s, offersPage);
    offers->addWidget(m_offersDisclaimer);
    m_pages->addWidget(offersPage);

    // --- cancellations ---
    auto *cancellationsPage = new QWidget();
    auto *cancellations = new QVBoxLayout(cancellationsPage);
    cancellations->setContentsMargins(0, 0, 0, 0);
    m_cancellationModel = evModel<CancellationRegisterEntry>(
        this, [](const CancellationRegisterEntry &e) { return e.id; },
        [this](const CancellationRegisterEntry &e) { return staffLabel(e.staffId); });
    m_cancellationModel->setRoleData(TileRoles::subtitle, [](const CancellationRegisterEntry &e) {
        // Three lines, or four when a reason was given; a reason that is present but empty adds
        // none. This varying count is why the list keeps measuring each row.
        QStringList lines{evKindLabel(e.kind) + u" · "_s + evOneDecimal(e.noticeHours) + u"h notice"_s,
                          durationLabelFor(e)};
        if (e.reason && !e.reason->isEmpty())
            lines.append(u"Reason: "_s + *e.reason);
        lines.append(evCardStamp(e.recordedAt));
        return QVariant(lines.join(u'\n'));
    });
    m_cancellationModel->setRoleData(TileRoles::icon,
                                     [](const CancellationRegisterEntry &) { return QVariant(u"event_note"_s); });
    m_cancellationModel->setRoleData(TileRoles::iconTone,
                                     [](const CancellationRegisterEntry &) { return QVariant(u"warning"_s); });
    m_cancellationList = evList(u"complianceEvidenceCancellations"_s, m_cancellationModel, cancellationsPage);
    cancellations->addWidget(m_cancellationList, 1);
    m_cancellationsEmpty = evEmptyLabel(u"No cancellations, curtailments or moves in this date range."_s,
                                        u"cancellationsEmpty"_s, cancellationsPage);
    cancellations->addWidget(m_cancellationsEmpty, 1);
    m_cancellationsDisclaimer = evLabel(u"note"_s, cancellationsPage);
    cancellations->addWidget(m_cancellationsDisclaimer);
    m_pages->addWidget(cancellationsPage);

    // --- guaranteed hours ---
    auto *hoursPage = new QWidget();
    auto *hours = new QVBoxLayout(hoursPage);
    hours->setContentsMargins(0, 0, 0, 0);
    auto *runCard = new QFrame(hoursPage);
    runCard->setObjectName(u"card"_s);
    auto *run = new QVBoxLayout(runCard);
    QLabel *runTitle = evLabel(u"bold"_s, runCard);
    runTitle->setText(u"Run an assessment"_s);
    QLabel *runText = evLabel(QString(), runCard);
    runText->setText(u"Calculates a staff member's average weekly hours over the reference period and records "
                     u"whether they qualify for a guaranteed-hours offer."_s);
    m_assess = new QPushButton(ShellIcons::icon(u"bar_chart"_s, primary, 18), u"Assess a staff member"_s, runCard);
    m_assess->setObjectName(u"assess-staff-member"_s);
    // Shown by showData() when the roster is empty, which is also when setAssessing() keeps the
    // button off, so the disabled button is explained.
    m_noStaff = evLabel(u"note"_s, runCard);
    m_noStaff->setText(u"No staff roster was available to this screen, so there is nobody to assess."_s);
    auto *assessRow = new QHBoxLayout();
    assessRow->addWidget(m_assess);
    assessRow->addStretch(1);
    run->addWidget(runTitle);
    run->addWidget(runText);
    run->addLayout(assessRow);
    run->addWidget(m_noStaff);
    hours->addWidget(runCard);
    connect(m_assess, &QPushButton::clicked, this, [this] { pickStaffAndAssess(); });

    m_assessmentModel = evModel<GuaranteedHoursAssessment>(
        this, [](const GuaranteedHoursAssessment &a) { return a.id; },
        [this](const GuaranteedHoursAssessment &a) { return staffLabel(a.staffId); });
    m_assessmentModel->setRoleData(TileRoles::subtitle, [](const GuaranteedHoursAssessment &a) {
        // Reads like "32.5h/week average over 12 weeks vs 20.0h contracted"; the last part is left
        // out when no contracted hours are known.
        QString figure = evOneDecimal(a.avgWeeklyHours) + u"h/week average over "_s + QString::number(a.referenceWeeks)
                         + u" weeks"_s;
        if (a.contractedHours)
            figure += u" vs "_s + evOneDecimal(*a.contractedHours) + u"h contracted"_s;
        QStringList lines{figure, evCardDate(a.periodStart) + u" — "_s + evCardDate(a.periodEnd)};
        if (!a.rationale.isEmpty())
            lines.append(a.rationale);
        return QVariant(lines.join(u'\n'));
    });
    // True means the opposite of what it means in the offer ledger: a person who qualifies gets
    // the warning look, because an offer may be due, and one who does not gets the success look.
    m_assessmentModel->setRoleData(TileRoles::icon, [](const GuaranteedHoursAssessment &a) {
        return QVariant(a.qualifies ? u"report"_s : u"check_circle"_s);
    });
    m_assessmentModel->setRoleData(TileRoles::iconTone, [](const GuaranteedHoursAssessment &a) {
        return QVariant(a.qualifies ? u"warning"_s : u"success"_s);
    });
    m_assessmentModel->setRoleData(TileRoles::trailing, [](const GuaranteedHoursAssessment &a) {
        return QVariant(a.qualifies ? u"Qualifies"_s : u"No"_s);
    });
    // Only a qualifying row carries the button for recording an offer. The tip below depends on
    // the same condition, so the button and its text appear together.
    m_assessmentModel->setRoleData(TileRoles::buttons, [](const GuaranteedHoursAssessment &a) {
        return a.qualifies ? QVariant(QStringList{u"email"_s}) : QVariant();
    });
    m_assessmentModel->setRoleData(TileRoles::buttonTips, [](const GuaranteedHoursAssessment &a) {
        return a.qualifies ? QVariant(QStringList{u"Record offer"_s}) : QVariant();
    });
    // Read from the screen's flag whenever the row is painted, not stored in the record. The model
    // does not notice when the flag changes, so setRecordingOffer() has to ask for the repaint.
    m_assessmentModel->setRoleData(TileRoles::disabled,
                                   [this](const GuaranteedHoursAssessment &) { return QVariant(m_recordingOffer); });
    m_assessmentList = evList(u"complianceEvidenceAssessments"_s, m_assessmentModel, hoursPage);
    hours->addWidget(m_assessmentList, 2);
    m_assessmentsEmpty =
        evEmptyLabel(u"No guaranteed-hours assessments recorded yet."_s, u"assessmentsEmpty"_s, hoursPage);
    hours->addWidget(m_assessmentsEmpty, 1);
    // evList() installed this delegate, and the view hands it back under its base type, so the
    // cast is needed to reach the button signal.
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_assessmentList->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
            // The painted state can lag behind the flag and the list can be replaced, so the click
            // is checked again here before a row is read.
            if (m_recordingOffer || !index.isValid() || index.row() >= m_assessmentModel->rowCount())
                return;
            // Copied, because a load may replace the model's records while the offer dialog is
            // open.
            const GuaranteedHoursAssessment assessment = m_assessmentModel->records().at(index.row());
            if (assessment.qualifies)
                recordOffer(assessment);
        });

    QLabel *offersHeading = evLabel(u"heading"_s, hoursPage);
    offersHeading->setText(u"Offers"_s);
    QLabel *offersNote = evLabel(u"note"_s, hoursPage);
    offersNote->setText(u"Append-only: an acceptance follows the offer rather than replacing it, so what was "
                        u"offered stays on the record whatever the answer was."_s);
    hours->addWidget(offersHeading);
    hours->addWidget(offersNote);
    m_eventModel = evModel<GuaranteedHoursOffer>(
        this, [](const GuaranteedHoursOffer &o) { return o.id; },
        [this](const GuaranteedHoursOffer &o) { return staffLabel(o.staffId); });
    m_eventModel->setRoleData(TileRoles::subtitle, [](const GuaranteedHoursOffer &o) {
        QString first = guaranteedHoursOfferEventLabel(o.event);
        if (o.offeredWeeklyHours)
            first += u" — "_s + evOneDecimal(*o.offeredWeeklyHours) + u"h/week"_s;
        QStringList lines{first};
        // An effective date is a day and is shown as it stands. The time of recording is an
        // instant, so it is converted to local time first, and its line says "Recorded" to tell
        // the two apart.
        lines.append(o.effectiveOn ? evCardDate(o.effectiveOn->date())
                                   : u"Recorded "_s + evCardDate(o.recordedAt.toLocalTime().date()));
        if (o.recordedByName)
            lines.append(u"Recorded by "_s + *o.recordedByName);
        if (o.note && !o.note->isEmpty())
            lines.append(*o.note);
        return QVariant(lines.join(u'\n'));
    });
    // "offered" and any unknown event fall through to the envelope icon, and to the warning tone
    // below: nothing has closed them yet. Both functions have to list the same closing events, or
    // a row's icon and colour would disagree.
    m_eventModel->setRoleData(TileRoles::icon, [](const GuaranteedHoursOffer &o) {
        if (o.event == u"accepted")
            return QVariant(u"check_circle"_s);
        if (o.event == u"declined" || o.event == u"withdrawn" || o.event == u"expired")
            return QVariant(u"close"_s);
        return QVariant(u"email"_s);
    });
    m_eventModel->setRoleData(TileRoles::iconTone, [](const GuaranteedHoursOffer &o) {
        if (o.event == u"accepted")
            return QVariant(u"success"_s);
        if (o.event == u"declined" || o.event == u"withdrawn" || o.event == u"expired")
            return QVariant(u"subdued"_s);
        return QVariant(u"warning"_s);
    });
    m_eventList = evList(u"complianceEvidenceOfferEvents"_s, m_eventModel, hoursPage);
    hours->addWidget(m_eventList, 2);
    m_eventsEmpty = evEmptyLabel(u"No offers recorded yet."_s, u"offerEventsEmpty"_s, hoursPage);
    hours->addWidget(m_eventsEmpty, 1);
    m_reportDisclaimer = evLabel(u"note"_s, hoursPage);
    hours->addWidget(m_reportDisclaimer);
    m_pages->addWidget(hoursPage);

    // The tab bar signals only a change of tab. Selecting the tab that is already current sends
    // nothing, so the page is also set directly below.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrentIndex(int(tab));
    m_pages->setCurrentIndex(int(tab));

    // The content, with its pages, goes inside the load wrapper while the tab bar sits above it.
    // load() asks this object for its ticket, so it must exist before the first load starts.
    m_load = new ScreenLoad(content, {}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_tabs);
    bodyLayout()->addWidget(m_load, 1);
    // Draws the range and the empty state before any answer has come. load() then runs straight
    // away up to its first wait, still inside the constructor.
    showRange();
    showData();
    setLoading(true);
    load();
}

ComplianceEvidenceScreen::~ComplianceEvidenceScreen() = default;

QCoro::Task<void> ComplianceEvidenceScreen::openOver(QWidget *host, ComplianceEvidenceTab tab,
                                                     QList<EmployeeModel> staff)
{
    auto *screen = new ComplianceEvidenceScreen(tab, std::move(staff));
    screen->setMayLiveOutsideShell(true);
    PageOver::addBackButton(screen);
    // The task ends together with PageOver's own, so a caller can wait for it and continue
    // afterwards.
    co_await PageOver::openWithOwnBar(host, screen);
}

QString ComplianceEvidenceScreen::durationLabelFor(const CancellationRegisterEntry &entry)
{
    // The wording turns on whether a revised length is present. 480 minutes alone reads "8h 0m
    // cancelled"; 480 revised to 300 reads "8h 0m shortened to 5h 0m".
    if (!entry.revisedMinutes)
        return evMinutes(entry.originalMinutes) + u" cancelled"_s;
    return evMinutes(entry.originalMinutes) + u" shortened to "_s + evMinutes(*entry.revisedMinutes);
}

ComplianceEvidenceTab ComplianceEvidenceScreen::currentTab() const
{
    return ComplianceEvidenceTab(m_tabs->currentIndex());
}

void ComplianceEvidenceScreen::setCurrentTab(ComplianceEvidenceTab tab)
{
    // The page and the tab bar move together through the signal connected in the constructor.
    m_tabs->setCurrentIndex(int(tab));
}

// The records carry a different staff id from the roster's. OrgDirectory translates it, the index
// turns the result into a position in m_staff, and no match gives an empty answer that the caller
// must handle.
std::optional<QString> ComplianceEvidenceScreen::nameForBrokerStaffId(const QString &staffId) const
{
    // Looked up by id: a year's ledger asks this for every row it compares or paints.
    const auto found = m_staffIndex.constFind(OrgDirectory::instance().firestoreEmployeeId(staffId));
    if (found == m_staffIndex.constEnd())
        return std::nullopt;
    return m_staff.at(*found).name();
}

QString ComplianceEvidenceScreen::staffLabel(const QString &staffId) const
{
    // Someone missing from the roster is shown by the raw id, so a row is not left without a
    // title.
    return nameForBrokerStaffId(staffId).value_or(staffId);
}

// Same lookup as for the name, but it returns the roster's id, which is what recording an offer
// needs. It has no fallback, because the raw staff id would not identify a roster record.
std::optional<QString> ComplianceEvidenceScreen::employeeIdForStaffId(const QString &staffId) const
{
    const auto found = m_staffIndex.constFind(OrgDirectory::instance().firestoreEmployeeId(staffId));
    if (found == m_staffIndex.constEnd())
        return std::nullopt;
    return m_staff.at(*found).id();
}

void ComplianceEvidenceScreen::setLoading(bool loading)
{
    m_loading = loading;
    // Printing waits for both flags. setPrinting() applies the same condition, so whichever of the
    // two ends first does not switch the button on while the other is still running.
    m_print->setEnabled(!loading && !m_printing);
    m_rangeAction->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
}

void ComplianceEvidenceScreen::setAssessing(bool assessing)
{
    m_assessing = assessing;
    m_assess->setText(assessing ? u"Assessing…"_s : u"Assess a staff member"_s);
    // An empty roster keeps the button off even when nothing is running.
    m_assess->setEnabled(!assessing && !m_staff.isEmpty());
}

void ComplianceEvidenceScreen::setRecordingOffer(bool recording)
{
    m_recordingOffer = recording;
    // Repaints the visible rows, whose buttons read the flag as they are drawn; the records
    // themselves have not changed.
    m_assessmentList->viewport()->update();
}

void ComplianceEvidenceScreen::setPrinting(bool printing)
{
    m_printing = printing;
    m_print->setEnabled(!m_loading && !printing);
}

void ComplianceEvidenceScreen::showRange()
{
    m_rangeLabel->setText(evCardDate(m_range.first) + u" — "_s + evCardDate(m_range.second));
}

void ComplianceEvidenceScreen::showData()
{
    // Redraws everything from the stored answers and may be called at any time. A report that has
    // not been read is drawn like an empty one, which is how the page looks before its first load.
    m_summaryCard->setVisible(m_summary.has_value());
    if (m_summary) {
        const NoticeSummary &s = *m_summary;
        // The rate is already a percentage, so 92.5 reads "92.5% met the notice threshold". Its
        // absence is taken to mean there were no offers to measure, not a rate of zero.
        m_summaryHeadline->setText(s.noticeComplianceRate
                                       ? evOneDecimal(*s.noticeComplianceRate) + u"% met the notice threshold"_s
                                       : u"No shift offers in this period"_s);
        m_summaryCounts->setText(QString::number(s.totalOffers) + u" offers · "_s + QString::number(s.metThresholdCount)
                                 + u" met · "_s + QString::number(s.breachCount) + u" short notice"_s);
        m_summaryDelivery->setText(QString::number(s.deliveredCount) + u" delivered · "_s
                                   + QString::number(s.notDeliveredCount) + u" not delivered"_s);
    }
    const QList<OfferLedgerEntry> ledger = m_ledger ? m_ledger->rows : QList<OfferLedgerEntry>();
    // The list and its empty message are switched as a pair below, so exactly one of them takes
    // the page's space.
    evReplaceRecords(m_offerList, m_offerModel, ledger);
    m_offerList->setVisible(!ledger.isEmpty());
    m_offersEmpty->setVisible(ledger.isEmpty());
    m_offersDisclaimer->setVisible(m_summary.has_value());
    m_offersDisclaimer->setText(m_summary ? m_summary->disclaimer : QString());

    const QList<CancellationRegisterEntry> cancellations =
        m_register ? m_register->rows : QList<CancellationRegisterEntry>();
    evReplaceRecords(m_cancellationList, m_cancellationModel, cancellations);
    m_cancellationList->setVisible(!cancellations.isEmpty());
    m_cancellationsEmpty->setVisible(cancellations.isEmpty());
    // This note shows only beside rows. The offers' note follows the summary and the assessments'
    // note follows the report, so those two can appear with an empty list.
    m_cancellationsDisclaimer->setVisible(!cancellations.isEmpty());
    m_cancellationsDisclaimer->setText(m_register ? m_register->disclaimer : QString());

    const QList<GuaranteedHoursAssessment> assessments = m_report ? m_report->rows : QList<GuaranteedHoursAssessment>();
    evReplaceRecords(m_assessmentList, m_assessmentModel, assessments);
    m_assessmentList->setVisible(!assessments.isEmpty());
    m_assessmentsEmpty->setVisible(assessments.isEmpty());
    evReplaceRecords(m_eventList, m_eventModel, m_offers);
    m_eventList->setVisible(!m_offers.isEmpty());
    m_eventsEmpty->setVisible(m_offers.isEmpty());
    m_reportDisclaimer->setVisible(m_report.has_value());
    m_reportDisclaimer->setText(m_report ? m_report->disclaimer : QString());
    m_noStaff->setVisible(m_staff.isEmpty());
    // Applies the present state again, not a new one: it sets the button's text and keeps it off
    // when there is no roster.
    setAssessing(m_assessing);
}

QStringList ComplianceEvidenceScreen::shownTexts() const
{
    QStringList out{m_rangeLabel->text()};
    const QWidget *page = m_pages->currentWidget();
    // isVisibleTo() asks whether a label would show if the page did, so the answer holds even
    // while the screen itself is hidden. List rows are painted and not made of labels, so their
    // texts are not included.
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            out.append(label->text());
    return out;
}

QCoro::Task<void> ComplianceEvidenceScreen::load()
{
    // Beginning a load makes this ticket the current one. A slower, earlier load then finds its
    // own ticket out of date and leaves the screen alone.
    const ScreenLoad::Ticket ticket = m_load->begin();
    setLoading(true);
    // attempt() turns an exception into a result without a value and with an error text, so a
    // failed read arrives here as a null pointer and not as a throw.
    Partial<evidencescreen::EvidenceGathered> gathered =
        co_await attempt(evidencescreen::evGather(m_source, m_range, ticket), u"Could not load compliance evidence"_s);
    // Tested before any member is touched. A superseded load must not switch the buttons back on
    // or store its data, since both belong to the newer one.
    if (!ticket.current())
        co_return;
    setLoading(false);
    evidencescreen::EvidenceGathered *read = gathered.get();
    // On failure the stored answers are left as they were; only the load wrapper is told, with the
    // reason.
    if (!read) {
        m_load->fail(ticket, u"Couldn't load compliance evidence — "_s + gathered.error());
        co_return;
    }
    // The five answers are replaced together, after the whole read succeeded, so the tabs do not
    // mix the results of two loads.
    m_summary = std::move(read->summary);
    m_ledger = std::move(read->ledger);
    m_register = std::move(read->cancellations);
    m_report = std::move(read->report);
    m_offers = std::move(read->offers);
    showData();
    m_load->finish(ticket, true);
}

QCoro::Task<void> ComplianceEvidenceScreen::pickRange()
{
    QPointer<ComplianceEvidenceScreen> self(this);
    const QDate tomorrow = AppClock::now().addSecs(24 * 60 * 60).date();
    const std::optional<QPair<QDate, QDate>> picked =
        co_await EvidenceRangeDialog::ask(this, m_range, QDate(2020, 1, 1), tomorrow);
    // A cancelled dialog leaves the dates and the lists as they were and starts no load.
    if (!self || !picked)
        co_return;
    // Set before load(), which reads m_range when it starts. The heading changes at once, while
    // the lists keep the old rows until the answers arrive.
    m_range = {picked->first, picked->second};
    showRange();
    co_await load();
}

QCoro::Task<void> ComplianceEvidenceScreen::pickStaffAndAssess()
{
    // The button is off in both cases, but the method checks for itself, so starting it another
    // way cannot run two assessments side by side.
    if (m_staff.isEmpty() || m_assessing)
        co_return;
    QPointer<ComplianceEvidenceScreen> self(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"assessWhichStaffDialog"_s);
    dialog->setWindowTitle(u"Assess which staff member?"_s);
    auto *layout = new QVBoxLayout(dialog);
    QLabel *title = evLabel(u"dialogTitle"_s, dialog);
    title->setText(u"Assess which staff member?"_s);
    layout->addWidget(title);
    auto *list = new QListWidget(dialog);
    list->setObjectName(u"assessStaffList"_s);
    // Added in roster order and never sorted, so a row number in the list is also a position in
    // m_staff. Choosing by row also tells two people with the same name apart.
    for (const EmployeeModel &member : std::as_const(m_staff))
        list->addItem(member.name());
    layout->addWidget(list);
    // Lives in the coroutine's frame, which stays in place while the dialog is awaited; that is
    // why the click handler may hold it by reference. -1 means that nobody was clicked.
    int chosen = -1;
    connect(list, &QListWidget::itemClicked, dialog, [dialog, list, &chosen](QListWidgetItem *item) {
        chosen = list->row(item);
        dialog->accept();
    });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    // The pointer is tested first because the last condition reads a member. Closing the dialog
    // without a click ends here and nothing is run.
    if (!self || result != QDialog::Accepted || chosen < 0 || chosen >= m_staff.size())
        co_return;
    co_await runAssessment(m_staff.at(chosen));
}

QCoro::Task<void> ComplianceEvidenceScreen::runAssessment(EmployeeModel member)
{
    QPointer<ComplianceEvidenceScreen> self(this);
    setAssessing(true);
    // ScreenAction::run() answers only whether the action succeeded, so the assessment itself
    // comes back through this shared slot, which the action and this method both hold.
    const auto assessed = std::make_shared<std::optional<GuaranteedHoursAssessment>>();
    const bool ran = co_await ScreenAction::run(this, evidencescreen::evAssessment(m_source, member.id(), assessed),
                                                evidencescreen::assessmentReport(member.name()));
    if (!self)
        co_return;
    // A failure has already been handled through the report passed to run(), so only a result that
    // arrived is announced.
    if (ran && *assessed) {
        const GuaranteedHoursAssessment &assessment = **assessed;
        // Closes the bracket that either sentence opens, giving an ending such as "(32.5h/week
        // average)."
        const QString average = evOneDecimal(assessment.avgWeeklyHours) + u"h/week average)."_s;
        SnackBar::show(this, assessment.qualifies
                                 ? QString(member.name() + u" qualifies for a guaranteed-hours offer ("_s + average)
                                 : QString(member.name() + u" does not currently qualify ("_s + average));
    }
    // Switched back after failure too, so the user can try again. The reload follows only a
    // success, to bring the new assessment into the list.
    setAssessing(false);
    if (ran)
        co_await load();
}

QCoro::Task<void> ComplianceEvidenceScreen::recordOffer(GuaranteedHoursAssessment assessment)
{
    // The flag is raised only after the dialog has been answered, so this stops a second start
    // during the recording itself.
    if (m_recordingOffer)
        co_return;
    QPointer<ComplianceEvidenceScreen> self(this);
    // Starts from the suggested hours, or from the measured average when there is no suggestion;
    // an average of 32.5 fills in "32.5".
    const QString hoursText = evOneDecimal(assessment.suggestedWeeklyHours.value_or(assessment.avgWeeklyHours));
    const std::optional<GuaranteedHoursOfferInput> input =
        co_await GuaranteedHoursOfferDialog::ask(this, staffLabel(assessment.staffId), hoursText);
    if (!self || !input)
        co_return;
    // The assessment carries the records' staff id, while recording takes the roster's. The dialog
    // can open for someone without a match, because staffLabel() falls back to the id, so the
    // missing match has to be caught here.
    const std::optional<QString> employeeId = employeeIdForStaffId(assessment.staffId);
    if (!employeeId) {
        SnackBar::show(this, u"This staff member could not be matched to a roster record."_s, SnackBar::Kind::error);
        co_return;
    }
    // Raised only once there is something to send, after the early returns above, so none of them
    // can leave the row buttons disabled.
    setRecordingOffer(true);
    const bool recorded =
        co_await ScreenAction::run(this, evidencescreen::evOfferRecording(m_source, assessment.id, *employeeId, *input),
                                   ScreenAction::Report{.logText = u"Could not record the offer"_s,
                                                        .messagePrefix = u"Could not record the offer — "_s,
                                                        .refusalAlone = true,
                                                        .successText = u"Recorded."_s,
                                                        .successKind = SnackBar::Kind::success});
    if (!self)
        co_return;
    // Lowered before the reload and after a failure as well. The new event appears only through
    // the reload, because nothing is added to the lists by hand.
    setRecordingOffer(false);
    if (recorded)
        co_await load();
}

// Named (not anonymous): the print's coroutine holds what it builds.
namespace evidencescreen {

/// The print of one tab from copies of what it shows (the other tabs' reports are not needed). Made on
/// a worker: a year's ledger is tens of thousands of rows.
PdfReportRequest evTabReport(ComplianceEvidenceTab tab, const QString &rangeText,
                             const std::optional<OfferLedgerReport> &ledger,
                             const std::optional<CancellationRegisterReport> &cancellations,
                             const std::optional<GuaranteedHoursReport> &assessments)
{
    // Runs on a worker, so it works from its arguments alone and touches neither the screen nor a
    // widget. A report that was never read becomes a table without rows, and the print then
    // carries the message for that tab.
    switch (tab) {
    case ComplianceEvidenceTab::offers:
        return evidenceoutput::tableReport(
            u"Shift Offer Ledger"_s, rangeText,
            evidencerows::buildOfferLedgerRowsCsv(ledger ? ledger->rows : QList<OfferLedgerEntry>(),
                                                  ledger ? ledger->disclaimer : QString()),
            u"No shift offers in this range."_s);
    case ComplianceEvidenceTab::cancellations:
        return evidenceoutput::tableReport(u"Cancellation Register"_s, rangeText,
                                           evidencerows::buildCancellationRowsCsv(
                                               cancellations ? cancellations->rows : QList<CancellationRegisterEntry>(),
                                               cancellations ? cancellations->disclaimer : QString()),
                                           u"No cancellations in this range."_s);
    case ComplianceEvidenceTab::guaranteedHours:
        // Every recorded assessment, whatever the range: the subtitle says so rather than the range.
        return evidenceoutput::tableReport(u"Guaranteed Hours Assessments"_s, u"All recorded assessments"_s,
                                           evidencerows::buildGuaranteedHoursRowsCsv(
                                               assessments ? assessments->rows : QList<GuaranteedHoursAssessment>(),
                                               assessments ? assessments->disclaimer : QString()),
                                           u"No guaranteed-hours assessments recorded yet."_s);
    }
    // Reached only by a value outside the enum, since each case returns. The switch has no
    // default, which lets the compiler warn when a tab is added without its report.
    return PdfReportRequest();
}

/// The print's file name for `tab`, dated `date`.
QString evTabFileName(ComplianceEvidenceTab tab, const QString &date)
{
    // The names follow the tab and the day of printing, not the range:
    // "offer-ledger-2026-01-05.pdf". Printing the same tab twice in a day therefore suggests the
    // same name.
    switch (tab) {
    case ComplianceEvidenceTab::offers:
        return u"offer-ledger-"_s + date + u".pdf"_s;
    case ComplianceEvidenceTab::cancellations:
        return u"cancellation-register-"_s + date + u".pdf"_s;
    case ComplianceEvidenceTab::guaranteedHours:
        return u"guaranteed-hours-"_s + date + u".pdf"_s;
    }
    return QString();
}

} // namespace evidencescreen

QCoro::Task<void> ComplianceEvidenceScreen::printCurrentTab()
{
    // During a load the stored reports are about to be replaced, so printing waits until it is
    // over.
    if (m_printing || m_loading)
        co_return;
    QPointer<ComplianceEvidenceScreen> self(this);
    // Raised before the first wait, so a second click finds the flag already set.
    setPrinting(true);
    const QString date = DateText::format(AppClock::today(), DateText::IsoDay);
    const QString rangeText =
        DateText::format(m_range.first, DateText::Day) + u" - "_s + DateText::format(m_range.second, DateText::Day);
    // Copies of the tab's report: its rows are made on a worker, whatever arrives meanwhile.
    const ComplianceEvidenceTab tab = currentTab();
    // Only the tab on screen has its report copied; the other two stay empty. The rows are Qt
    // lists, which share their data until one side changes, so copying a long ledger costs little
    // here.
    const std::optional<OfferLedgerReport> ledger = tab == ComplianceEvidenceTab::offers ? m_ledger : std::nullopt;
    const std::optional<CancellationRegisterReport> cancellations =
        tab == ComplianceEvidenceTab::cancellations ? m_register : std::nullopt;
    const std::optional<GuaranteedHoursReport> assessments =
        tab == ComplianceEvidenceTab::guaranteedHours ? m_report : std::nullopt;
    // The builder holds copies and not `this`, so it can finish on the worker even if the screen
    // closes first.
    const screenprint::RequestBuilder build = [tab, rangeText, ledger, cancellations, assessments] {
        return evidencescreen::evTabReport(tab, rangeText, ledger, cancellations, assessments);
    };
    const QString fileName = evidencescreen::evTabFileName(tab, date);
    const ScreenAction::Report failure{.logText = u"Could not print compliance evidence"_s,
                                       .messagePrefix = u"Could not print - "_s};
    // The answer whether it printed is not needed, since a failure is handled through the report
    // passed in. The flag is lowered either way, provided the screen is still there.
    co_await evidenceoutput::printBuilt(this, build, fileName, failure);
    if (self)
        setPrinting(false);
}

// ---- the offer dialog ----

GuaranteedHoursOfferDialog::GuaranteedHoursOfferDialog(const QString &staffLabel, const QString &hoursText,
                                                       QWidget *parent)
    : QDialog(parent)
    , m_event(new QComboBox())
    , m_hours(new QLineEdit())
    , m_hoursError(new QLabel())
    , m_recordedBy(new QLineEdit())
    , m_note(new QPlainTextEdit())
    , m_record(new QPushButton(u"Record"_s))
{
    setObjectName(u"guaranteedHoursOfferDialog"_s);
    const QString title = u"Record an offer — "_s + staffLabel;
    setWindowTitle(title);
    auto *form = new QWidget();
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = evLabel(u"dialogTitle"_s, form);
    heading->setText(title);
    layout->addWidget(heading);

    // Adds the label straight away, so it has to be called just before its field is added to keep
    // the two together. The buddy ties the label to the field for keyboard shortcuts and
    // accessibility.
    auto addLabel = [form, layout](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, form);
        label->setBuddy(buddy);
        layout->addWidget(label);
    };
    m_event->setObjectName(u"offer-event"_s);
    // Each entry shows the wording and carries the code as its data. input() and tryRecord() read
    // the code, so the wording can change freely while the codes must match what is recorded.
    // "offered" comes first and is therefore preselected.
    for (const char16_t *key : {u"offered", u"accepted", u"declined", u"withdrawn", u"expired"})
        m_event->addItem(guaranteedHoursOfferEventLabel(QString::fromUtf16(key)), QString::fromUtf16(key));
    addLabel(u"What happened"_s, m_event);
    layout->addWidget(m_event);

    m_hours->setObjectName(u"offer-hours"_s);
    m_hours->setText(hoursText);
    // Only a hint for on-screen keyboards. Other text can still be typed or pasted, which is why
    // tryRecord() checks the field.
    m_hours->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addLabel(u"Guaranteed hours a week"_s, m_hours);
    layout->addWidget(m_hours);
    m_hoursError->setObjectName(u"offer-hours-error"_s);
    m_hoursError->setProperty("role", u"fieldError"_s);
    m_hoursError->setWordWrap(true);
    m_hoursError->hide();
    layout->addWidget(m_hoursError);
    QLabel *hint = evLabel(u"note"_s, form);
    hint->setText(u"Suggested from the assessment. Change it to whatever was actually offered."_s);
    // Room for three lines of the current font and a small margin, so the hint cannot take more of
    // the form than that.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 3 + 4);
    layout->addWidget(hint);

    m_recordedBy->setObjectName(u"offer-recorded-by"_s);
    addLabel(u"Recorded by (name)"_s, m_recordedBy);
    layout->addWidget(m_recordedBy);
    m_note->setObjectName(u"offer-note"_s);
    // Tab leaves the note for the next control instead of inserting a tab character, so the form
    // can be filled in from the keyboard.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    addLabel(u"Note (optional)"_s, m_note);
    layout->addWidget(m_note);

    auto *outer = new QVBoxLayout(this);
    // The three inputs go with the dialog, after the content that shows them.
    outer->addWidget(new DialogControllerScope({m_hours, m_recordedBy, m_note}, form, this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"offer-cancel"_s);
    m_record->setObjectName(u"offer-record"_s);
    m_record->setProperty("variant", u"filled"_s);
    // The action role makes the button box emit neither accepted nor rejected for this button, so
    // the dialog closes only when tryRecord() approves the entries.
    buttons->addButton(m_record, QDialogButtonBox::ActionRole);
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_record, &QPushButton::clicked, this, [this] { tryRecord(); });
    // Only the user's own typing hides the message; text set by the program does not send this
    // signal.
    connect(m_hours, &QLineEdit::textEdited, m_hoursError, &QWidget::hide);
    setMinimumWidth(400);
}

QCoro::Task<std::optional<GuaranteedHoursOfferInput>>
GuaranteedHoursOfferDialog::ask(QWidget *parent, const QString &staffLabel, const QString &hoursText)
{
    QPointer<GuaranteedHoursOfferDialog> dialog = new GuaranteedHoursOfferDialog(staffLabel, hoursText, parent);
    std::optional<GuaranteedHoursOfferInput> input;
    // The fields are read at the moment of acceptance, while the dialog certainly exists, because
    // it may be gone once the wait is over. The result is held by reference in this coroutine's
    // frame, which outlasts the wait.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&input, dialog] { input = dialog->input(); });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return input;
}

GuaranteedHoursOfferInput GuaranteedHoursOfferDialog::input() const
{
    GuaranteedHoursOfferInput in;
    in.event = m_event->currentData().toString();
    const QString hours = m_hours->text().trimmed();
    bool ok = false;
    // Converts with a point as the decimal sign whatever the system language: "37.5" gives 37.5,
    // while an empty field or "37,5" fails and leaves the hours unset.
    const double value = hours.toDouble(&ok);
    if (ok)
        in.hours = value;
    // Name and note are handed over exactly as typed; only the hours are trimmed.
    in.recordedBy = m_recordedBy->text();
    in.note = m_note->toPlainText();
    return in;
}

void GuaranteedHoursOfferDialog::tryRecord()
{
    // Hours that are typed must read as weekly hours ("37,5" must not record an offer without hours), and an
    // offer is an offer of some hours.
    const QString hours = m_hours->text().trimmed();
    const bool offered = m_event->currentData().toString() == u"offered";
    // A blank field is accepted for events other than an offer: "declined" with no hours is
    // recorded without them, whereas "offered" sends even a blank field to the check.
    if (!hours.isEmpty() || offered) {
        if (const std::optional<QString> error = validateContractedHours(hours)) {
            m_hoursError->setText(*error);
            m_hoursError->show();
            m_hours->setFocus();
            // The dialog stays open with the entries intact and the cursor in the field at fault.
            return;
        }
    }
    accept();
}
