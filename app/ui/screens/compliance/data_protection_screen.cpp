/*
 * Shows an organisation's data protection record as a scrolling column of cards, and prints the
 * policy history followed by the disposal log. The first show starts a load of three answers; only
 * when all three succeed do they replace m_facts, m_history and m_disposals, from which the column
 * is rebuilt. Reading a version opens a dialog, while reviewing opens an editor page whose
 * adoption leads to a fresh load. Printing works on copies of the kept answers. The loading,
 * printing and loaded-once flags decide which actions are enabled, and the coroutines check that
 * the screen still exists before using it after a wait.
 */
#include "app/ui/screens/compliance/data_protection_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/screens/compliance/policy_document_editor.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/built_report_print.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Caps the disposal rows built as widgets, while the printed log carries every row. The line shown
// under a capped list spells the same number out in its text, so the two must change together.
constexpr int kDpDisposalRowsShown = 50;

QString dpLongDate(const QDate &day)
{
    return DateText::format(day, DateText::LongDay);
}

// Converts to local time before taking the date, because the day can differ: 23:30 UTC on 30 June
// is already 1 July where the clock is one hour ahead.
QString dpLongDate(const QDateTime &at)
{
    return dpLongDate(at.toLocalTime().date());
}

// The defaults give the plain card used for the figures; safeguards pass a tick in the primary
// colour, and known gaps pass an error icon, colour and tone. A missing or empty note adds no
// line, so the card keeps no blank space for it.
QFrame *dpFactCard(const DpiaFact &fact, const QString &icon = {}, ShellIconLabel::ColorRole colour = nullptr,
                   const QString &tone = {})
{
    const dpui::Card card = dpui::iconCard(u"dpFact"_s, tone, icon, colour, 10, 22);
    QVBoxLayout *texts = card.column;
    texts->setSpacing(2);
    texts->addWidget(dpui::text(fact.label, u"dpTitle"_s));
    texts->addWidget(dpui::text(fact.value));
    if (fact.note && !fact.note->isEmpty())
        texts->addWidget(dpui::text(*fact.note, u"dpMuted"_s));
    return card.frame;
}

/// Prints the policy history and then, when any were recorded, the care record disposals on the same
/// letterhead; the second only while the screen is still there.
QCoro::Task<void> printWithDisposals(DataProtectionSource *source, QPointer<QWidget> screen, PdfReportRequest policies,
                                     QString fileName, std::optional<CareRecordDisposalReport> disposals, QString day)
{
    // Copied out first, because the request is moved away on the next line and the second document
    // needs the same letterhead.
    const std::optional<OrganizationModel> organisation = policies.organization;
    co_await source->printReport(std::move(policies), std::move(fileName));
    if (!screen || !disposals || disposals->rows.isEmpty())
        co_return;
    // The log's rows (every record disposed of, over the years) are made on a worker from a copy.
    const CareRecordDisposalReport report = *disposals;
    // Captures copies only, since it runs on a worker: it must not read the screen or its members,
    // which the window's thread may change or destroy meanwhile.
    const screenprint::RequestBuilder build = [report, organisation] {
        const qint64 count = report.destroyedCount();
        PdfReportRequest made;
        made.title = u"Care Record Disposals"_s;
        // Gives "1 record disposed of" or "12 records disposed of".
        made.subtitle = QString::number(count) + (count == 1 ? u" record"_s : u" records"_s) + u" disposed of"_s;
        made.headers = {u"Disposed"_s, u"Record type"_s, u"Record dated"_s, u"Reason"_s, u"Note"_s, u"Record id"_s};
        made.sections = {PdfReportSection{
            QString(), reportrows::buildCareRecordDisposalRows(report.rows, DateText::pattern(DateText::Day))}};
        made.organization = organisation;
        made.landscape = true;
        made.emptyMessage = u"No care records have been disposed of."_s;
        return made;
    };
    PdfReportRequest log = co_await screenprint::reportOnWorker(build);
    // Checked a second time because the screen can close while the worker is laying out the rows,
    // after the first check has passed.
    if (!screen)
        co_return;
    co_await source->printReport(log, u"care-record-disposals-"_s + day + u".pdf"_s);
}

} // namespace

// Picks the highest version number among those not superseded, whatever order the history is in.
// With version 3 superseded and versions 1 and 2 not, the answer is 2. An empty history, or one
// where everything is superseded, gives nullopt, which callers must allow for.
std::optional<PolicyDocument> dataprotection::currentVersion(const QList<PolicyDocument> &history)
{
    std::optional<PolicyDocument> current;
    for (const PolicyDocument &v : history)
        if (!v.supersededAt && (!current || v.version > current->version))
            current = v;
    return current;
}

// Three codes have fixed wording, and "handover_note" reads quite differently from its code. Any
// other code is shown with its underscores as spaces, so "body_map" becomes "body map", and a new
// record type still gets readable text without a change here.
QString dataprotection::recordTypeLabel(const QString &code)
{
    if (code == u"handover_note")
        return u"Care note"_s;
    if (code == u"duty_of_candour_record")
        return u"Duty of candour record"_s;
    if (code == u"regulatory_notification")
        return u"Regulatory notification"_s;
    return QString(code).replace(u'_', u' ');
}

QString dataprotection::reasonText(const QString &code)
{
    if (code == u"organisation_deleted")
        return u"The organisation was deleted at its own request"_s;
    // The copy is needed because replace() edits the string it is called on and the code is a
    // const reference.
    return QString(code).replace(u'_', u' ');
}

// Joins the count and the adoption day with a middle dot, for example "3 versions · current
// version adopted" and the day. With no current version the second part is left out, so an empty
// history gives just "0 versions".
QString dataprotection::policySubtitle(const QList<PolicyDocument> &history)
{
    QStringList parts{QString::number(history.size()) + (history.size() == 1 ? u" version"_s : u" versions"_s)};
    if (const auto current = currentVersion(history))
        parts << u"current version adopted "_s + DateText::format(current->adoptedAt.toLocalTime(), DateText::Day);
    return parts.join(u" · "_s);
}

// Wires up the actions and the load area but asks for no data; that waits for the first show. A
// source passed in is held by reference, so it must outlive the screen. The tasks returned by
// print() and load() are dropped in the handlers, which is enough because QCoro coroutines start
// when called and run on without their task.
DataProtectionScreen::DataProtectionScreen(QWidget *parent, DataProtectionSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : DataProtectionSource::instance())
    , m_print(new QAction(this))
    , m_refresh(new QAction(this))
{
    setObjectName(u"dataProtectionScreen"_s);
    setScreenTitle(u"Data Protection"_s);
    dpui::setPrintAndRefresh(
        this, m_print, u"print-data-protection"_s, u"Print records"_s, [this] { print(); }, m_refresh,
        u"dataProtectionRefresh"_s, [this] { load(); }, [this] { return m_loading; });
    m_load = dpui::addScrollingLoad(this, &m_column, u"dataProtectionColumn"_s,
                                    u"Could not load your data protection record."_s, [this] { load(); });
    // Sets the starting state: Refresh enabled, Print disabled, as nothing is loaded yet.
    refreshActions();
}

DataProtectionScreen::~DataProtectionScreen() = default;

void DataProtectionScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    // Show events come again whenever the screen is hidden and reshown, but only the first one
    // loads. The flag is set before the call, so a second show during that load does not start
    // another.
    if (!m_started) {
        m_started = true;
        load();
    }
}

// The one place where both actions get their enabled state. It has to be called after a change to
// m_loading, m_printing or m_loadedOnce, or the actions stay as they were. Refresh looks only at
// m_loading, so a reload can happen while a print is running.
void DataProtectionScreen::refreshActions()
{
    m_refresh->setEnabled(!m_loading);
    // Nothing is printed before a load has succeeded: a failed first load would print "0 versions".
    m_print->setEnabled(!m_loading && !m_printing && m_loadedOnce);
}

QCoro::Task<void> DataProtectionScreen::load()
{
    QPointer<DataProtectionScreen> self(this);
    // Identifies this load. If another begins before this one ends, this ticket stops being
    // current and its answers are dropped below.
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    refreshActions();
    DataProtectionSource &source = m_source;
    // The three run together and each is awaited to its end (none is left running when another fails);
    // their answers are applied together, or the load fails.
    QCoro::Task<DpiaFacts> factsCall = source.dpiaFacts();
    QCoro::Task<QList<PolicyDocument>> historyCall = source.policyHistory();
    QCoro::Task<CareRecordDisposalReport> disposalsCall = source.careRecordDisposals();
    const QString logText = u"Could not load the data protection record"_s;
    const Partial<DpiaFacts> facts = co_await attempt(std::move(factsCall), logText);
    const Partial<QList<PolicyDocument>> history = co_await attempt(std::move(historyCall), logText);
    const Partial<CareRecordDisposalReport> disposals = co_await attempt(std::move(disposalsCall), logText);
    // Comes before any member is touched, as the screen may have gone during the waits. An
    // overtaken load also leaves here without clearing m_loading, because the newer load is still
    // running and clears it itself.
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    // One failure fails the whole load, so the page never mixes new answers with old ones. The
    // members are left alone, so after a failed refresh the last good answers are still there and
    // can still be printed.
    if (!facts || !history || !disposals) {
        m_load->fail(ticket, u"Could not load your data protection record."_s);
    } else {
        m_facts = facts.value();
        m_history = *history.get();
        m_disposals = disposals.value();
        // Set once and never cleared, which is what keeps Print available after a later refresh
        // fails.
        m_loadedOnce = true;
        showRecords();
        m_load->finish(ticket, true);
    }
    refreshActions();
}

// Rebuilds the column from nothing on each successful load, so widgets from an earlier load are
// not to be kept by pointer. It runs without a wait, which keeps the reference into m_facts valid
// throughout.
void DataProtectionScreen::showRecords()
{
    dpui::clear(m_column);
    if (!m_facts)
        return;
    const DpiaFacts &f = *m_facts;

    const dpui::Card responsibility =
        dpui::iconCard(u"dpResponsibility"_s, u"primary"_s, u"gavel"_s, &ShellColors::onPrimaryContainer, 12, 24);
    responsibility.column->addWidget(dpui::text(u"The impact assessment is yours to carry out"_s, u"dpTitle"_s));
    responsibility.column->addWidget(dpui::text(f.whoIsResponsible));
    m_column->addWidget(responsibility.frame);

    // Read twice: it adds the warning card here and, further down, the line under the lawful basis
    // that points back to that card. The two must appear together, or the line would refer to
    // nothing.
    const bool warned = f.policyDocumentWarning.has_value();
    if (warned) {
        const dpui::Card warning =
            dpui::iconCard(u"dpPolicyWarning"_s, u"error"_s, u"shield"_s, &ShellColors::onErrorContainer, 12, 24);
        warning.column->addWidget(dpui::text(u"No Appropriate Policy Document has been adopted"_s, u"dpBold"_s));
        warning.column->addWidget(dpui::text(*f.policyDocumentWarning));
        warning.column->addWidget(dpui::text(u"You can prepare, review and adopt one below."_s, u"dpBold"_s));
        m_column->addWidget(warning.frame);
    }

    m_column->addWidget(dpui::heading(u"Appropriate Policy Document"_s));
    addPolicySection();

    m_column->addWidget(dpui::heading(u"The lawful basis relied on"_s));
    const auto [basis, bLayout] = dpui::cardColumn(u"dpLawfulBasis"_s);
    bLayout->addWidget(dpui::text(u"Article 6 — the underlying processing"_s, u"dpLabel"_s));
    bLayout->addWidget(dpui::text(f.lawfulBasisArticle6));
    bLayout->addSpacing(6);
    bLayout->addWidget(dpui::text(u"Article 9 — special category data"_s, u"dpLabel"_s));
    bLayout->addWidget(dpui::text(f.lawfulBasisArticle9));
    bLayout->addWidget(dpui::text(f.dpaCondition));
    if (warned)
        bLayout->addWidget(dpui::text(u"Read this alongside the warning above."_s, u"dpError"_s));
    bLayout->addSpacing(6);
    bLayout->addWidget(dpui::text(u"Special category data held"_s, u"dpLabel"_s));
    if (f.specialCategoryDataHeld.isEmpty()) {
        QLabel *none = dpui::text(u"None. Your organisation does not currently use any feature that records special "
                                  u"category data."_s);
        none->setObjectName(u"dpSpecialCategoryNone"_s);
        bLayout->addWidget(none);
    }
    // Adds nothing for an empty list, so either the "None" line above or these bullets appear,
    // never both.
    for (const QString &entry : f.specialCategoryDataHeld) {
        QLabel *line = dpui::text(u"•  "_s + entry);
        line->setObjectName(u"dpSpecialCategoryLine"_s);
        bLayout->addWidget(line);
    }
    m_column->addWidget(basis);

    m_column->addWidget(dpui::heading(u"The figures for your assessment"_s));
    m_column->addWidget(
        dpui::text(u"As at "_s + dpLongDate(f.asOf) + u" for "_s + f.organisationName + u'.', u"dpMuted"_s));
    for (const DpiaFact &fact : f.figures)
        m_column->addWidget(dpFactCard(fact));

    addDisposals();

    m_column->addWidget(dpui::heading(u"Safeguards in place"_s));
    for (const DpiaFact &fact : f.safeguards)
        m_column->addWidget(dpFactCard(fact, u"check_circle"_s, &ShellColors::primary));
    m_column->addWidget(dpui::heading(u"Known gaps"_s));
    m_column->addWidget(dpui::text(u"These are NOT safeguards. They are things this product does not do, listed so "
                                   u"your own assessment can account for them."_s,
                                   u"dpMuted"_s));
    for (const DpiaFact &fact : f.knownGaps)
        m_column->addWidget(dpFactCard(fact, u"error_outline"_s, &ShellColors::error, u"error"_s));
    // Takes up the spare height, so a short record stays at the top instead of its cards being
    // spread down the page.
    m_column->addStretch(1);
}

// Adds either the invitation to adopt a first document or one card per version, in the order the
// source gave them. Both paths end with the review button: filled when adopting is the main thing
// left to do, outlined when a history already exists.
void DataProtectionScreen::addPolicySection()
{
    const auto reviewButton = [this](bool filled) {
        auto *button = new QPushButton(u"Review and adopt"_s);
        button->setObjectName(u"dpReviewAndAdopt"_s);
        button->setProperty("variant", filled ? u"filled"_s : u"outlined"_s);
        connect(button, &QPushButton::clicked, this, [this] { openEditor(); });
        return button;
    };
    if (m_history.isEmpty()) {
        const auto [card, layout] = dpui::cardColumn(u"dpNoPolicy"_s);
        layout->addWidget(dpui::text(u"No policy document has been adopted yet."_s, u"dpTitle"_s));
        layout->addWidget(dpui::text(u"We can prepare a draft carrying your organisation's name and the condition you "
                                     u"rely on, for you to review, complete and adopt."_s,
                                     u"dpMuted"_s));
        layout->addWidget(reviewButton(true), 0, Qt::AlignLeft);
        m_column->addWidget(card);
        return;
    }
    const std::optional<PolicyDocument> current = dataprotection::currentVersion(m_history);
    // Looks at the current version only, since an overdue review on a superseded one no longer
    // calls for action.
    if (current && current->reviewOverdue) {
        QLabel *overdue = dpui::text(u"Schedule 1 Part 4 paragraph 5(3) asks for this document to be kept under "
                                     u"review. The review date recorded against your current version has passed."_s,
                                     u"dpError"_s);
        overdue->setObjectName(u"dpReviewOverdueLine"_s);
        m_column->addWidget(overdue);
    }
    for (const PolicyDocument &v : std::as_const(m_history)) {
        const auto [card, layout] = dpui::cardColumn(u"dpPolicyVersion"_s, {}, 10, 2);
        // Superseded is tested first, so an old version whose review date has also passed reads
        // "Superseded" rather than "Review overdue". "In force" is what remains when neither
        // applies.
        QLabel *chip = v.supersededAt    ? dpui::chip(u"Superseded"_s)
                       : v.reviewOverdue ? dpui::chip(u"Review overdue"_s, u"error"_s)
                                         : dpui::chip(u"In force"_s, u"primary"_s);
        chip->setObjectName(u"dpPolicyChip"_s);
        dpui::addTitleRow(layout, dpui::text(u"Version "_s + QString::number(v.version), u"dpTitle"_s), chip);
        QString adopted = u"Adopted "_s + dpLongDate(v.adoptedAt) + u" by "_s + v.adoptedByName;
        if (v.adoptedByRole && !v.adoptedByRole->isEmpty())
            adopted += u" ("_s + *v.adoptedByRole + u')';
        QLabel *adoptedLine = dpui::text(adopted);
        adoptedLine->setObjectName(u"dpPolicyAdopted"_s);
        layout->addWidget(adoptedLine);
        QLabel *review = dpui::text(u"Next review due "_s + dpLongDate(v.reviewDueOn), u"dpMuted"_s);
        review->setObjectName(u"dpPolicyReview"_s);
        layout->addWidget(review);
        auto *read = new QPushButton(u"Read this version"_s);
        read->setObjectName(u"dpReadVersion"_s);
        read->setProperty("variant", u"text"_s);
        // Captures the version by value, because a reload replaces m_history and a reference to
        // its element would dangle while the button still exists.
        connect(read, &QPushButton::clicked, this, [this, v] { showAdoptedText(v); });
        layout->addWidget(read, 0, Qt::AlignLeft);
        m_column->addWidget(card);
    }
    m_column->addWidget(reviewButton(false), 0, Qt::AlignLeft);
}

// Adds the whole section, heading included, or nothing at all when no disposals were loaded or the
// count is zero. The card runs from the total through the counts by type to the individual rows.
void DataProtectionScreen::addDisposals()
{
    if (!m_disposals)
        return;
    const CareRecordDisposalReport &report = *m_disposals;
    const qint64 count = report.destroyedCount();
    if (count <= 0)
        return;
    m_column->addWidget(dpui::heading(u"Care records destroyed"_s));
    const auto [card, layout] = dpui::cardColumn(u"dpDisposals"_s, {}, 12, 3);
    QLabel *total = dpui::text(count == 1 ? u"1 care record has been destroyed."_s
                                          : QString::number(count) + u" care records have been destroyed."_s,
                               u"dpTitle"_s);
    total->setObjectName(u"dpDisposalsTotal"_s);
    layout->addWidget(total);
    layout->addWidget(dpui::text(u"What was destroyed and when, so the fact that it existed is not lost with it. The "
                                 u"records themselves are gone; nothing here reproduces their content."_s,
                                 u"dpMuted"_s));
    // A copy, because sorting would otherwise have to reorder the loaded report, which is const
    // here and is printed as it was received.
    QList<QPair<QString, qint64>> byType = report.byRecordType;
    // Largest count first. The stable sort leaves types with equal counts in the report's order,
    // so counts of 2, 5 and 5 become 5, 5, 2 with the two fives as they were.
    std::stable_sort(byType.begin(), byType.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    for (const auto &[type, n] : std::as_const(byType)) {
        QLabel *line = dpui::text(QString::number(n) + u" × "_s + dataprotection::recordTypeLabel(type));
        line->setObjectName(u"dpDisposalType"_s);
        layout->addWidget(line);
    }
    auto *divider = dividerLine();
    layout->addWidget(divider);
    // Takes rows from the front without sorting them, so the "most recent" wording below relies on
    // the report listing the newest first. The explicit qsizetype is needed because std::min
    // cannot deduce one type from a qsizetype and an int.
    for (qsizetype i = 0; i < std::min<qsizetype>(report.rows.size(), kDpDisposalRowsShown); ++i) {
        const CareRecordDisposal &row = report.rows[i];
        QString head = dataprotection::recordTypeLabel(row.recordType);
        // The record's own date is optional and is simply left off the title, while a missing
        // disposal date shows as "-" because its sentence needs something in that place.
        if (row.recordDated)
            head += u" · "_s + dpLongDate(*row.recordDated);
        QLabel *title = dpui::text(head, u"dpBold"_s);
        title->setObjectName(u"dpDisposalRow"_s);
        layout->addWidget(title);
        layout->addWidget(dpui::text(u"Destroyed "_s + (row.disposedAt ? dpLongDate(*row.disposedAt) : u"-"_s)
                                         + u" — "_s + dataprotection::reasonText(row.disposalReason) + u'.',
                                     u"dpMuted"_s));
    }
    // With 120 rows, 50 are listed and this line gives the 120; with exactly 50 the list is
    // complete and no line is added.
    if (report.rows.size() > kDpDisposalRowsShown) {
        QLabel *more =
            dpui::text(u"Showing the 50 most recent of "_s + QString::number(report.rows.size()) + u'.', u"dpMuted"_s);
        more->setObjectName(u"dpDisposalsMore"_s);
        layout->addWidget(more);
    }
    m_column->addWidget(card);
}

// Opens the dialog without waiting for it to close. The text is copied into the widgets before
// returning, so the caller's version need not outlive the call.
void DataProtectionScreen::showAdoptedText(const PolicyDocument &version)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"dpVersionText"_s);
    dialog->setWindowTitle(u"Version "_s + QString::number(version.version));
    // Leaves 80 pixels around the dialog within fixed limits. A window 800 wide gives 720, one
    // 1400 wide is held to 900, and one 500 wide is raised to 480, since the lower limit wins over
    // the margin.
    dialog->resize(std::min(900, std::max(480, window()->width() - 80)),
                   std::min(700, std::max(360, window()->height() - 80)));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(dpui::text(u"Version "_s + QString::number(version.version), u"dialogTitle"_s));
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(u"dpVersionContent"_s);
    text->setProperty("role", u"dpMono"_s);
    text->setReadOnly(true);
    // Set as plain text, so anything in the document that looks like markup is shown literally and
    // line breaks are kept.
    text->setPlainText(version.content);
    layout->addWidget(text, 1);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *close = buttons->addButton(u"Close"_s, QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    DialogAwait::openAndAwait(dialog);
}

QCoro::Task<void> DataProtectionScreen::openEditor()
{
    QPointer<DataProtectionScreen> self(this);
    auto *editor = new PolicyDocumentEditor(m_source);
    // Shared between this coroutine and the handler below, so the answer can still be read after
    // the page has closed and the editor may be gone.
    auto recorded = std::make_shared<bool>(false);
    // The editor is the context object, so the connection ends with it. The flag is set before the
    // page is closed, because closing is what lets the wait below finish and read it.
    connect(editor, &PolicyDocumentEditor::adopted, editor, [editor, recorded] {
        *recorded = true;
        PageOver::closeContaining(editor);
    });
    co_await PageOver::open(this, editor, u"Appropriate Policy Document"_s);
    // Reloads only after an adoption; leaving the editor without one keeps the record as shown.
    // The screen is checked first, as it may have closed along with the page.
    if (self && *recorded)
        co_await self->load();
}

QCoro::Task<void> DataProtectionScreen::print()
{
    // Repeats the conditions that enable the action, so a call arriving by another route cannot
    // start a second print or print before there is anything loaded.
    if (m_loading || m_printing || !m_loadedOnce)
        co_return;
    QPointer<DataProtectionScreen> self(this);
    m_printing = true;
    refreshActions();
    // Copies, because Refresh stays available during a print and a reload would replace the
    // members halfway through, leaving the two documents from different loads.
    const QList<PolicyDocument> history = m_history;
    const std::optional<CareRecordDisposalReport> disposals = m_disposals;
    // Worked out once for both file names, so they carry the same day even if midnight passes
    // between the two documents.
    const QString day = DateText::format(AppClock::today(), DateText::IsoDay);
    PdfReportRequest request;
    request.title = u"Data Protection Policy History"_s;
    request.subtitle = dataprotection::policySubtitle(history);
    request.headers = {u"Version"_s,    u"Adopted"_s,    u"Adopted by"_s,
                       u"Review due"_s, u"Superseded"_s, u"Content fingerprint"_s};
    request.sections = {
        PdfReportSection{QString(), reportrows::buildPolicyHistoryRows(history, DateText::pattern(DateText::Day))}};
    request.landscape = true;
    request.emptyMessage = u"No policy has been adopted yet."_s;
    DataProtectionSource *source = &m_source;
    // Not a coroutine itself: it passes its captures by value to one, which keeps its own copies,
    // so the work does not depend on this lambda staying alive. The source is captured directly
    // because it must be reachable without the screen, which may have closed by then.
    const ScreenAction::Printer printer = [source, self, disposals, day](PdfReportRequest policies, QString fileName) {
        return printWithDisposals(source, self.data(), std::move(policies), std::move(fileName), disposals, day);
    };
    co_await ScreenAction::printReport(this, std::move(request), u"dp-policy-history-"_s + day + u".pdf"_s, printer,
                                       {.logText = u"Could not print the data protection records"_s,
                                        .messagePrefix = u"Could not print the records - "_s});
    if (!self)
        co_return;
    // Reached once both documents are finished with, so Print stays disabled through the second
    // one as well as the first.
    m_printing = false;
    refreshActions();
}
