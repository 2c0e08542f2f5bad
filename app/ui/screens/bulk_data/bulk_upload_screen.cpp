/*
 * Builds the bulk upload page and drives its template download, its imports and its bulk deletes.
 * An import picks a workbook, previews it, asks for confirmation and only then hands the workbook
 * to the shared `BulkDataActivity`; a delete asks first and is handed over the same way. The page
 * does not await those jobs: it mirrors their progress, and fetches the outcome on a signal while
 * visible or when it is next shown. Buttons stay disabled while either the page's own steps or the
 * shared job is busy. After each wait the coroutines check a `QPointer` before touching the page,
 * which may have been destroyed meanwhile.
 */
#include "app/ui/screens/bulk_data/bulk_upload_screen.h"

#include "app/models/workbook.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "app/ui/dialogs/bulk_delete_result_dialog.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/bulk_data/bulk_data_pieces.h"
#include "app/ui/screens/bulk_data/bulk_upload_source.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The help describes what the import accepts and skips, so a change to those rules has to be
// carried into this text by hand. The `{clients}` in the last section is passed on as written;
// nothing is substituted here.
HelpTopic bulkUploadHelp()
{
    return HelpTopic{
        u"Bulk Data Operations"_s,
        {{u"Recommended flow"_s,
          u"1. Download the sample template. 2. Replace the example rows with your data (keep the headers). 3. Import Full Workbook — sheets are processed in the right order so staff names referenced by the Clients and Training sheets resolve correctly."_s},
         {u"Formats"_s,
          u"Dates: yyyy-MM-dd or dd/MM/yyyy. Times: 24-hour HH:mm. Lists (groups, holidays, staff names): separate entries with \";\". Important Dates: \"date | Type | Requirement\", entries separated by \";\" — see the template's README sheet for examples."_s},
         {u"Duplicates"_s,
          u"Rows whose name already exists in the app are skipped, so importing the same file twice is safe."_s},
         {u"Skills for Care columns"_s,
          u"A care organisation's template also carries the fifteen ASC-WDS fields on the Staff sheet, and a \"Skills for Care Codes\" sheet listing every value they accept — copy from its Value column, or paste the code from its Code column if you are working from a file Skills for Care gave you. Anything the app does not recognise is reported by row number and left blank; it is never matched to the closest value, because a near-miss would put a wrong answer about a real person into a workforce return."_s},
         {u"Worker Leave Type"_s,
          u"The last column on the Staff sheet records HOW a worker accrues holiday, not how much they get. \"Fixed entitlement\" is the usual answer. \"Irregular hours\" and \"Part-year\" workers accrue under regulation 15B at 12.07% of the hours they actually work, rather than holding a fixed yearly allowance. Leave the cell blank and the person keeps whatever they already have — a blank never reclassifies anyone, so re-importing a file is safe."_s},
         {u"Danger zone"_s,
          u"The delete actions permanently remove ALL staff or ALL {clients} for this organisation. They cannot be undone."_s}}};
}

// Turns a card's tone word into the matching colour role of its icon. "darkRed" has no test of its
// own: it, like an unknown word, falls through to the last line, so a new tone needs its own
// branch here.
ShellIconLabel::ColorRole bulkToneColour(const QString &tone)
{
    if (tone == u"blue"_s)
        return &ShellColors::bulkBlue;
    if (tone == u"deepPurple"_s)
        return &ShellColors::bulkDeepPurple;
    if (tone == u"indigo"_s)
        return &ShellColors::bulkIndigo;
    if (tone == u"green"_s)
        return &ShellColors::bulkGreen;
    if (tone == u"red"_s)
        return &ShellColors::bulkRed;
    return &ShellColors::bulkDarkRed;
}

// Asks for the word at each call instead of keeping it, so messages follow a change of the
// organisation's label without a signal connection.
QString bulkClientsLower()
{
    return ChildEntityLabel::instance().pluralLower();
}

/// "Check before importing": what each sheet would add and the warnings of its rows, under its name. The
/// lines are one list, worded as they come into view: a large sheet can give hundreds of thousands.
class ImportPreviewDialog final : public QDialog
{
public:
    ImportPreviewDialog(const WorkbookPreview &preview, QWidget *parent) : QDialog(parent)
    {
        constexpr int width = 520;
        QVBoxLayout *outer = bulkdata::dialogColumn(
            this, {.name = u"importPreviewDialog"_s, .title = u"Check before importing"_s, .width = width});
        outer->addWidget(bulkdata::label(u"Check before importing"_s, this, u"dialogTitle"_s));
        // The second wording promises notes, so both counts must be zero for the first one: cells
        // that could not be read are counted apart from the row warnings.
        outer->addWidget(bulkdata::label(
            preview.warningCount() == 0 && preview.cellProblemCount() == 0
                ? u"Nothing has been written yet. The import will do this:"_s
                : u"Nothing has been written yet. The import will do this, with the notes under each sheet:"_s,
            this, u"subdued"_s));
        // Created without a parent because `addLineList` makes the list view its owner.
        auto *lines = new bulkdata::DialogLines(6);
        int gap = 0; // each sheet after the first starts a little lower
        for (const WorkbookPreview::Sheet &sheet : preview.sheets) {
            lines->addLine(BulkUploadScreen::previewCountLine(sheet), Look::bold, u"previewSheet"_s, gap);
            // The copy is what the lambda captures. The list asks for its words long after this
            // constructor has returned, so capturing `sheet` or `preview` by reference would leave
            // it reading a dead object.
            const ImportWarnings warnings = sheet.warnings;
            lines->addRun(
                warnings.size(), [warnings](qsizetype i) { return warnings.at(i); }, Look::note, u"previewWarning"_s,
                u"• "_s);
            addCellProblems(*lines, sheet.cellProblems);
            gap = 12;
        }
        // Problems that belong to no listed sheet come last. `gap` is 12 here if there was at
        // least one sheet and 0 if there was none, so this block never starts with an empty strip
        // at the top of the list.
        addCellProblems(*lines, preview.otherCellProblems, gap);
        // Line heights are measured for 520 - 48 = 472 pixels of text; a change to `width` carries
        // through to the measuring. The list asks for at most 380 pixels of height, and scrolls
        // beyond the room it gets.
        bulkdata::addLineList(outer, lines, this, u"importPreviewLines"_s, 380, width - 48);
        // The last value of each button decides the answer: "Import" accepts the dialog and
        // "Cancel" rejects it, which is what `confirmPreview` tests.
        bulkdata::addFootButtons(outer, this,
                                 {{u"Cancel"_s, u"previewCancel"_s, u"text"_s, false},
                                  {u"Import"_s, u"previewImport"_s, u"filled"_s, true}});
    }

private:
    using Look = bulkdata::DialogLines::Look;

    /// "2 cells could not be read and import as blank:" and each cell the reader passed over.
    static void addCellProblems(bulkdata::DialogLines &lines, const QStringList &problems, int gap = 0)
    {
        // Without this an empty list would still get a heading reading "0 cells could not be
        // read".
        if (problems.isEmpty())
            return;
        const qsizetype n = problems.size();
        // Only this heading takes the gap; the problems under it keep the list's normal spacing.
        // One problem gives "1 cell could not be read…", three give "3 cells could not be read…".
        lines.addLine(QString::number(n) + (n == 1 ? u" cell"_s : u" cells"_s)
                          + u" could not be read and import as blank:"_s,
                      Look::note, u"previewCellCount"_s, gap);
        lines.addRun(
            n, [problems](qsizetype i) { return problems.at(i); }, Look::note, u"previewCellProblem"_s, u"• "_s);
    }
};

/// "Import notes": the import went through, with these adjustments, in one list worded as it is shown.
class ImportNotesDialog final : public QDialog
{
public:
    // Needs `warnings` only while it runs: the lambda below keeps its own copy. That matters
    // because `showImportWarnings` does not wait for the dialog, so the outcome the warnings came
    // from can be gone while the notes are still open.
    ImportNotesDialog(const ImportWarnings &warnings, QWidget *parent) : QDialog(parent)
    {
        constexpr int width = 548;
        QVBoxLayout *outer =
            bulkdata::dialogColumn(this, {.name = u"importNotesDialog"_s, .title = u"Import notes"_s, .width = width});
        auto *titleRow = new QHBoxLayout();
        titleRow->setSpacing(8);
        titleRow->addWidget(new ShellIconLabel(u"info"_s, &ShellColors::warning, 22, this));
        titleRow->addWidget(bulkdata::label(u"Import notes"_s, this, u"dialogTitle"_s), 1);
        outer->addLayout(titleRow);
        outer->addWidget(bulkdata::label(u"The import succeeded, with the following adjustments:"_s, this));
        auto *lines = new bulkdata::DialogLines(4);
        lines->addRun(
            warnings.size(), [warnings](qsizetype i) { return warnings.at(i); }, bulkdata::DialogLines::Look::plain,
            u"importNote"_s, u"• "_s);
        bulkdata::addLineList(outer, lines, this, u"importNotesLines"_s, 380, width - 48);
        bulkdata::addFootButtons(outer, this, {{u"OK"_s, u"importNotesOk"_s, u"text"_s, true}});
    }
};

/// A bulk job's failure: "Error: " and what the user may read about it.
ScreenAction::Report bulkFailureReport()
{
    // The log gets a fixed line, while the user's message starts with "Error: " and falls back to
    // the generic failure text.
    return {.logText = u"A bulk data job failed"_s,
            .messagePrefix = u"Error: "_s,
            .words = {.fallback = rotaapi::genericFailureText()}};
}

// Wraps the template request as a task without a result, the shape `ScreenAction::run` takes, and
// leaves the real result in `into`, which stays empty if the request throws. The lambda is itself
// a coroutine, so its captures live in the function object and not in the coroutine's frame: that
// object has to stay alive until the task has finished.
std::function<QCoro::Task<void>()> bulkTemplateTask(BulkUploadSource *source,
                                                    std::shared_ptr<std::optional<BulkTemplateOutcome>> into)
{
    return [source, into]() -> QCoro::Task<void> { *into = co_await source->generateTemplate(); };
}

} // namespace

// A null `source` means the shared `BulkUploadSource::instance()`; passing one lets the page run
// against another source. The order of the `buildActionCard` calls below matters, because the
// buttons are later connected by their position in `m_buttons`.
BulkUploadScreen::BulkUploadScreen(QWidget *parent, BulkUploadSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : BulkUploadSource::instance())
{
    setObjectName(u"bulkUploadScreen"_s);
    setScreenTitle(u"Bulk Data Operations"_s);
    setScreenActions({new HelpButton(bulkUploadHelp(), this)});

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"bulkUploadScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 16, 16, 24);
    auto *content = new QWidget(page);
    // Caps the content at 1000 pixels and centres it. With stretch 100 against the 0 of the two
    // side stretches it takes all the width up to the cap; only what is beyond goes to the sides.
    // A page 1400 wide has 1368 between its margins, which leaves about 184 on each side.
    content->setMaximumWidth(1000);
    centre->addStretch();
    centre->addWidget(content, 100);
    centre->addStretch();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(bulkdata::label(u"Bulk Management"_s, content, u"bulkTitle"_s));
    column->addWidget(
        bulkdata::label(u"Upload, download, or clear your database using Excel and tools."_s, content, u"subdued"_s));

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(u"bulkUploadProgress"_s);
    m_progress->setProperty("role", u"thinProgress"_s);
    m_progress->setTextVisible(false);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, used whenever no total is
    // known.
    m_progress->setRange(0, 0);
    // Stands in for the bar while the page is idle: `refreshBusy` shows one or the other, never
    // both.
    m_progressGap = new QWidget(content);
    m_progressGap->setFixedHeight(2);
    m_progressText = bulkdata::label(QString(), content, u"note"_s, u"bulkUploadProgressText"_s);
    column->addWidget(m_progress);
    column->addWidget(m_progressGap);
    column->addWidget(m_progressText);

    column->addWidget(bulkdata::label(u"Data Import & Templates"_s, content, u"bulkSection"_s));
    QWidget *templateCard = buildActionCard(
        u"Download Sample Template"_s, u"blue"_s,
        u"Download the sample workbook covering every dataset: Staff (groups, holidays), Clients (regular staff, important dates), Shifts and Training — with a README sheet explaining the formats."_s,
        u"download"_s, u"Step 1: Get Template"_s, "bulkTemplateButton");
    QWidget *workbookCard = buildActionCard(
        u"Import Full Workbook"_s, u"deepPurple"_s,
        u"Import every sheet in one go, in the right order (Shifts → Staff → Clients → Training) so client \"Regular Staff\" and training assignments resolve correctly."_s,
        u"upload_file"_s, u"Step 2: Import Full Workbook"_s, "bulkWorkbookButton");
    column->addLayout(buildCardPair(templateCard, workbookCard, false));
    QWidget *staffCard = buildActionCard(
        u"Import Staff"_s, u"indigo"_s,
        u"Import just the \"Staff\" sheet: roles, contract details, groups, holidays and credentials."_s, u"people"_s,
        u"Import Staff Only"_s, "bulkStaffButton");
    QWidget *clientsCard = buildActionCard(
        u"Import Clients"_s, u"green"_s,
        u"Import just the \"Clients\" sheet: staffing needs, groups, regular staff and important dates. Import staff first so names resolve."_s,
        u"person"_s, u"Import Clients Only"_s, "bulkClientsButton");
    column->addLayout(buildCardPair(staffCard, clientsCard, false));

    auto *danger = bulkdata::label(u"Database Maintenance"_s, content, u"bulkSection"_s);
    danger->setProperty("tone", u"danger"_s);
    column->addSpacing(8);
    column->addWidget(danger);
    QWidget *clearStaff = buildActionCard(
        u"Delete All Staff"_s, u"red"_s, u"Permanently delete all staff records from the database. Use with caution."_s,
        u"delete_forever"_s, u"Clear Staff"_s, "bulkDeleteStaffButton");
    // Label, heading and description start empty because they contain the organisation's word for
    // its clients. `clientWords` fills them before the constructor ends and again whenever that
    // word changes.
    QWidget *clearClients =
        buildActionCard(QString(), u"darkRed"_s, QString(), u"delete_forever"_s, QString(), "bulkDeleteClientsButton");
    // The search has to start at this card: all six cards give their heading and description
    // labels the same object names, so a search from the page could find another card's label.
    m_clientsHeading = clearClients->findChild<QLabel *>(u"bulkCardHeading"_s);
    m_clientsDescription = clearClients->findChild<QLabel *>(u"bulkCardDescription"_s);
    // Correct only straight after the clients' delete card is built, since `buildActionCard`
    // appends its button to `m_buttons`; a card built in between would put the wrong button here.
    m_clientsDeleteButton = m_buttons.last();
    column->addLayout(buildCardPair(clearStaff, clearClients, true));

    auto *tip = new QFrame(content);
    tip->setObjectName(u"bulkUploadTip"_s);
    tip->setProperty("role", u"cautionNote"_s);
    auto *tipRow = new QHBoxLayout(tip);
    tipRow->setContentsMargins(14, 12, 14, 12);
    tipRow->setSpacing(10);
    tipRow->addWidget(new ShellIconLabel(u"lightbulb"_s, &ShellColors::warning, 22, tip), 0, Qt::AlignTop);
    tipRow->addWidget(
        bulkdata::label(
            u"Database Maintenance Tip: Always download a template/export of your current data before performing bulk deletes to ensure you have a backup."_s,
            tip),
        1);
    column->addSpacing(8);
    column->addWidget(tip);
    column->addStretch();

    scroll->setWidget(page);
    bodyLayout()->addWidget(scroll, 1);

    // Positions follow the order of the cards above: 0 template, 1 full workbook, 2 staff, 3
    // clients, 4 delete staff, 5 delete clients. A card inserted or moved shifts these numbers,
    // and a mismatch would put a delete behind another card's button.
    m_clientsImportButton = m_buttons.at(3);
    connect(m_buttons.at(0), &QPushButton::clicked, this, [this] { generateTemplate(); });
    connect(m_buttons.at(1), &QPushButton::clicked, this, [this] { importWorkbook(); });
    connect(m_buttons.at(2), &QPushButton::clicked, this, [this] { importEmployees(); });
    connect(m_buttons.at(3), &QPushButton::clicked, this, [this] { importClients(); });
    connect(m_buttons.at(4), &QPushButton::clicked, this, [this] { bulkDeleteEmployees(); });
    connect(m_buttons.at(5), &QPushButton::clicked, this, [this] { bulkDeleteClients(); });

    // Heading and button use the plural, the description the singular, so the words are redone
    // when either of the two changes.
    const auto clientWords = [this] {
        const QString plural = ChildEntityLabel::instance().plural().value();
        m_clientsHeading->setText(u"Clear "_s + plural);
        m_clientsDescription->setText(u"Permanently delete all "_s + ChildEntityLabel::instance().singularLower()
                                      + u" records. This may affect existing rota assignments."_s);
        m_clientsDeleteButton->setText(u"Delete All "_s + plural);
    };
    clientWords();
    connect(&ChildEntityLabel::instance().plural(), &TextNotifier::changed, this, clientWords);
    connect(&ChildEntityLabel::instance().singular(), &TextNotifier::changed, this, clientWords);

    // The job belongs to this shared object and not to the page, so it can go on after the page is
    // closed, and a page opened later picks up its state through the `refreshBusy()` call below.
    BulkDataActivity &activity = BulkDataActivity::instance();
    connect(&activity, &BulkDataActivity::busyChanged, this, [this] { refreshBusy(); });
    connect(&activity, &BulkDataActivity::progressed, this, [this] { refreshBusy(); });
    // While the page is hidden the outcome is left where it is; `showEvent` fetches it when the
    // page comes back.
    connect(&activity, &BulkDataActivity::outcomeReady, this, [this] {
        if (isVisible())
            showWaitingOutcome();
    });
    refreshBusy();
    layOutPairs();
}

BulkUploadScreen::~BulkUploadScreen() = default;

void BulkUploadScreen::registerForBulkUpload()
{
    // The factory ignores the screen context, so the page is built alike wherever it is opened
    // from, with the default source.
    ScreenRegistry::registerScreen(AppScreen::bulkUpload, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new BulkUploadScreen(parent);
    });
}

// Builds one card and appends its button to `m_buttons`, which is how the constructor reaches it
// and `refreshBusy` disables it. The click is left for the constructor to connect. `objectName`
// names the button, and the card gets it with "Card" added: "bulkStaffButton" sits in
// "bulkStaffButtonCard".
QWidget *BulkUploadScreen::buildActionCard(const QString &label, const QString &tone, const QString &description,
                                           const QString &icon, const QString &heading, const char *objectName)
{
    auto *card = new QFrame(this);
    card->setProperty("role", u"card"_s);
    card->setObjectName(QString::fromLatin1(objectName) + u"Card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto *glyph = new ShellIconLabel(icon, bulkToneColour(tone), 26, card);
    glyph->setProperty("role", u"bulkIcon"_s);
    glyph->setProperty("tone", tone);
    glyph->setFixedSize(48, 48);
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph, 0, Qt::AlignLeft);
    column->addWidget(bulkdata::label(heading, card, u"bulkCardHeading"_s, u"bulkCardHeading"_s));
    auto *text = bulkdata::label(description, card, u"subdued"_s, u"bulkCardDescription"_s);
    column->addWidget(text);
    // Takes up the spare height, so that in a pair of equally tall cards both buttons sit at the
    // bottom, however long the descriptions are.
    column->addStretch();
    auto *button = new QPushButton(label, card);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("variant", u"bulkAction"_s);
    button->setProperty("tone", tone);
    button->setIcon(ShellIcons::icon(u"bolt"_s, ShellTheme::current().inkOnStrong, 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(button);
    m_buttons << button;
    return card;
}

// Puts two cards in a layout whose direction `layOutPairs` can flip, and records it in `m_pairs`
// for that. The layout has no parent until the caller adds it to the column, which also moves the
// cards from the page into the content widget.
QBoxLayout *BulkUploadScreen::buildCardPair(QWidget *first, QWidget *second, bool trailingSpacer)
{
    auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
    pair->setSpacing(20);
    pair->addWidget(first, 1);
    pair->addWidget(second, 1);
    if (trailingSpacer) {
        // The delete pair takes two thirds of a wide row, its cards centred vertically.
        auto *spacer = new QWidget(this);
        spacer->setObjectName(u"bulkPairSpacer"_s);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        pair->addWidget(spacer, 1);
        m_pairSpacers << spacer;
        pair->setAlignment(first, Qt::AlignVCenter);
        pair->setAlignment(second, Qt::AlignVCenter);
    }
    m_pairs << pair;
    return pair;
}

// Puts the pairs side by side on an expanded screen and stacks them on a smaller one. The spacer
// is a third equal share of a wide row; stacked, it would only add empty height, so it is hidden
// and the layout ignores it.
void BulkUploadScreen::layOutPairs()
{
    const bool wide = ScreenSizeOf::of(this) == ScreenSize::expanded;
    for (QBoxLayout *pair : std::as_const(m_pairs))
        pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QWidget *spacer : std::as_const(m_pairSpacers))
        spacer->setVisible(wide);
}

void BulkUploadScreen::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first, so the pairs are laid out after its own work is
    // done.
    ShellScreen::resizeEvent(event);
    layOutPairs();
}

// The outcome is shown through the event queue and not directly, so that no dialog or message
// opens while the show event is still being handled. Having the page as context drops the queued
// call if the page is destroyed first.
void BulkUploadScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    layOutPairs();
    // A job that ended while the page was away is shown now.
    if (BulkDataActivity::instance().hasOutcome())
        QMetaObject::invokeMethod(
            this, [this] { showWaitingOutcome(); }, Qt::QueuedConnection);
}

// Joins two sources: `m_ownBusy` covers the steps this page runs itself (template, choosing,
// checking and confirming a workbook), the shared activity covers a running import or delete,
// including one started from an earlier instance of the page.
bool BulkUploadScreen::busy() const
{
    return m_ownBusy || BulkDataActivity::instance().busy();
}

// Switching off also clears the progress text, so the next task does not begin with the old words.
// Switching on leaves the text alone; a caller that sets `m_progressVerb` afterwards has to call
// `refreshBusy` again. Calling it twice with false is harmless, which the import steps rely on.
void BulkUploadScreen::setOwnBusy(bool busy)
{
    m_ownBusy = busy;
    if (!busy)
        m_progressVerb.clear();
    refreshBusy();
}

// Derives the whole progress area and the state of the buttons from the current flags, so it can
// be called at any time and in any order. A running shared job takes precedence over the page's
// own text.
void BulkUploadScreen::refreshBusy()
{
    const bool on = busy();
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(!on);
    m_progress->setVisible(on);
    m_progressGap->setVisible(!on);
    const BulkDataActivity &activity = BulkDataActivity::instance();
    QString text;
    if (activity.busy()) {
        // A total of 0 counts as unknown and gives the moving bar. With progress (40, 200) the bar
        // runs from 0 to 200 and stands at 40.
        if (const auto progress = activity.progress(); progress && progress->second > 0) {
            // The range has to be set before the value, because `QProgressBar` ignores a value
            // outside its current range: going from a total of 50 to one of 200, a value of 120
            // would be dropped.
            m_progress->setRange(0, progress->second);
            m_progress->setValue(progress->first);
            text = WorkbookImportJob::progressText(progress->first, progress->second);
        } else {
            m_progress->setRange(0, 0);
            text = u"Working…"_s;
        }
    } else {
        m_progress->setRange(0, 0);
        text = m_progressVerb;
    }
    m_progressText->setText(text);
    // An empty text hides the label but not the bar, as while the file is being chosen or the
    // preview is waiting for an answer.
    m_progressText->setVisible(on && !text.isEmpty());
}

// A "Shifts" sheet with 12 new and 3 changed rows reads "Shifts: 12 to add · 3 to update"; other
// kinds stop after "to add". The test is on `kind`, while the line shows `sheetName`.
QString BulkUploadScreen::previewCountLine(const WorkbookPreview::Sheet &sheet)
{
    QString line = sheet.sheetName + u": "_s + QString::number(sheet.creates) + u" to add"_s;
    if (sheet.kind == u"Shifts"_s)
        line += u" · "_s + QString::number(sheet.updates) + u" to update"_s;
    return line;
}

QCoro::Task<void> BulkUploadScreen::generateTemplate()
{
    // The buttons are disabled while busy, but a call can also come from code, so each task checks
    // for itself before it starts.
    if (busy())
        co_return;
    QPointer<BulkUploadScreen> self(this);
    setOwnBusy(true);
    m_progressVerb = u"Preparing the template…"_s;
    refreshBusy();
    // Shared with the task, so the result has a place to go that does not depend on the page still
    // existing.
    const auto outcome = std::make_shared<std::optional<BulkTemplateOutcome>>();
    const bool made = co_await ScreenAction::run(this, bulkTemplateTask(&m_source, outcome), bulkFailureReport());
    if (!self)
        co_return;
    // A failed run is passed over here, since its wording was already handed over with
    // `bulkFailureReport()`. A run that went through has three endings: not delivered, delivered
    // complete, or delivered with `missing` added to the message, which then stays for 8 seconds.
    if (made && *outcome) {
        if (!(*outcome)->delivered)
            SnackBar::show(this, u"The template could not be generated."_s);
        else if ((*outcome)->missing.isEmpty())
            SnackBar::show(this, u"Template ready — choose where to save it."_s);
        else
            SnackBar::show(this, u"Template ready — choose where to save it. "_s + (*outcome)->missing,
                           SnackBar::Kind::warning, 8000);
    }
    setOwnBusy(false);
}

QCoro::Task<void> BulkUploadScreen::importWorkbook()
{
    // Returns the task of `runImport` unchanged; the three import methods differ only in the
    // action they pass.
    return runImport(BulkDataOutcome::Action::workbookImport);
}

QCoro::Task<void> BulkUploadScreen::importEmployees()
{
    return runImport(BulkDataOutcome::Action::staffImport);
}

QCoro::Task<void> BulkUploadScreen::importClients()
{
    return runImport(BulkDataOutcome::Action::clientsImport);
}

// Takes the preview by value so that the coroutine keeps its own copy while the dialog is open.
// Any ending other than accepting counts as a no.
QCoro::Task<bool> BulkUploadScreen::confirmPreview(WorkbookPreview preview)
{
    const int answer = co_await DialogAwait::openAndAwait(new ImportPreviewDialog(preview, window()));
    co_return answer == QDialog::Accepted;
}

// Frames `importSteps` with the busy flag and the failure report. An empty `onlyKind` means the
// full workbook; "Staff" or "Clients" limits the preview to that kind. The flag is cleared at the
// end even if a step failed, and from then on the page is busy only as long as the shared activity
// says so.
QCoro::Task<void> BulkUploadScreen::runImport(BulkDataOutcome::Action action)
{
    if (busy())
        co_return;
    QPointer<BulkUploadScreen> self(this);
    setOwnBusy(true);
    std::optional<QString> onlyKind;
    if (action == BulkDataOutcome::Action::staffImport)
        onlyKind = u"Staff"_s;
    else if (action == BulkDataOutcome::Action::clientsImport)
        onlyKind = u"Clients"_s;
    co_await ScreenAction::run(this, importTask(action, onlyKind), bulkFailureReport());
    if (self)
        setOwnBusy(false);
}

std::function<QCoro::Task<void>()> BulkUploadScreen::importTask(BulkDataOutcome::Action action,
                                                                std::optional<QString> onlyKind)
{
    // Unlike in `bulkTemplateTask`, this lambda is no coroutine: it calls `importSteps`, which
    // copies its parameters into its own frame, so the task does not depend on the lambda staying
    // alive.
    return [this, action, onlyKind] { return importSteps(action, onlyKind); };
}

// Runs the import up to the hand-over: choose, check, confirm, start. Each early exit switches the
// busy flag off itself, and `runImport` does so once more afterwards. If the page has gone during
// a wait, the steps simply stop and no job is started.
QCoro::Task<void> BulkUploadScreen::importSteps(BulkDataOutcome::Action action, std::optional<QString> onlyKind)
{
    QPointer<BulkUploadScreen> self(this);
    std::optional<Workbook> workbook = co_await m_source.pickWorkbook();
    if (!self)
        co_return;
    if (!workbook) {
        SnackBar::show(this, u"No file selected."_s);
        setOwnBusy(false);
        co_return;
    }
    m_progressVerb = u"Checking the workbook…"_s;
    refreshBusy();
    const WorkbookPreview preview = co_await m_source.preview(*workbook, onlyKind);
    if (!self)
        co_return;
    if (preview.failure) {
        SnackBar::show(this, u"Error: "_s + *preview.failure, SnackBar::Kind::error);
        setOwnBusy(false);
        co_return;
    }
    // Added and updated rows together decide whether a single-sheet import has anything to do. A
    // staff import with 0 changes but 2 warnings still goes to the preview, so the user sees why;
    // a full workbook with at least one sheet always does.
    int changes = 0;
    for (const WorkbookPreview::Sheet &sheet : preview.sheets)
        changes += sheet.creates + sheet.updates;
    // One sheet with nothing to add and nothing to say: told at once, without a preview to confirm.
    const bool nothing =
        preview.sheets.isEmpty()
        || (onlyKind && changes == 0 && preview.warningCount() == 0 && preview.cellProblemCount() == 0);
    if (nothing) {
        const QString empty =
            action == BulkDataOutcome::Action::staffImport
                ? u"No staff were imported — this workbook has no readable Staff sheet rows."_s
            : action == BulkDataOutcome::Action::clientsImport
                ? u"No "_s + bulkClientsLower() + u" were imported — this workbook has no readable rows for them."_s
                : u"Nothing was imported — this workbook has no Staff, Clients, Shifts or Training sheet."_s;
        SnackBar::show(this, empty, SnackBar::Kind::warning);
        setOwnBusy(false);
        co_return;
    }
    // Checking is over, so its text goes while the question is open. The page stays busy, which
    // keeps a second task from starting behind the dialog.
    m_progressVerb.clear();
    refreshBusy();
    const bool go = co_await confirmPreview(preview);
    if (!self)
        co_return;
    if (!go) {
        setOwnBusy(false);
        co_return;
    }
    // The workbook is moved into the job, so it must not be used after this line. Nothing is
    // awaited here: the result comes back through `outcomeReady`.
    BulkDataActivity::instance().startImport(action, std::move(*workbook), m_source.importBackend());
}

QCoro::Task<void> BulkUploadScreen::bulkDeleteEmployees()
{
    return runDelete(BulkDeleteKind::staff);
}

QCoro::Task<void> BulkUploadScreen::bulkDeleteClients()
{
    return runDelete(BulkDeleteKind::clients);
}

// Does not mark the page busy while the question is open. That is why `busy()` is checked again
// after the answer: another job may have started in the meantime, and the delete is then not
// started.
QCoro::Task<void> BulkUploadScreen::runDelete(BulkDeleteKind kind)
{
    if (busy())
        co_return;
    QPointer<BulkUploadScreen> self(this);
    const QString what = kind == BulkDeleteKind::staff ? u"staff"_s : bulkClientsLower();
    // A named local, not a temporary inside the co_await: GCC 12 destroys such a temporary twice.
    ConfirmDialogOptions ask{.title = u"Confirm Bulk Delete"_s,
                             .text = u"Are you sure you want to delete ALL "_s + what
                                     + u"? This action cannot be undone."_s,
                             .confirmLabel = u"Delete All"_s,
                             .destructive = true};
    const bool yes = co_await ConfirmDialog::ask(this, std::move(ask));
    if (!self || !yes || busy())
        co_return;
    BulkDataActivity::instance().startDelete(kind, m_source.deleteBackend());
}

// Does nothing if no outcome is waiting, so the signal and the queued call from `showEvent` may
// both arrive. The outcome is moved into the coroutine's parameter, which keeps it alive although
// the task is not awaited.
void BulkUploadScreen::showWaitingOutcome()
{
    std::optional<BulkDataOutcome> outcome = BulkDataActivity::instance().takeOutcome();
    if (outcome)
        showOutcome(std::move(*outcome));
}

// Looks at failure first, then at a delete, then at an import; an outcome with none of these shows
// nothing. The first match decides, so a failed job never reports a success as well.
QCoro::Task<void> BulkUploadScreen::showOutcome(BulkDataOutcome outcome)
{
    if (outcome.failure) {
        SnackBar::show(this, u"Error: "_s + *outcome.failure, SnackBar::Kind::error);
        co_return;
    }
    if (outcome.deleted) {
        co_await showDeleteResult(*outcome.deleted);
        co_return;
    }
    if (!outcome.imported)
        co_return;
    const WorkbookImportResult &result = *outcome.imported;
    // Used by the single-sheet imports alone, which read their number from the first entry; no
    // entry counts as 0 and gives the "No … were imported" message.
    const int count = result.counts.isEmpty() ? 0 : result.counts.first().second;
    switch (outcome.action) {
    case BulkDataOutcome::Action::workbookImport: {
        if (result.counts.isEmpty()) {
            SnackBar::show(this,
                           u"Nothing was imported — this workbook has no Staff, Clients, Shifts or Training sheet."_s,
                           SnackBar::Kind::warning);
            co_return;
        }
        // Counts of 5 "staff" and 3 "clients" become "Workbook imported: 5 staff · 3 clients", in
        // the order the result lists them.
        QStringList parts;
        for (const auto &[label, n] : result.counts)
            parts << QString::number(n) + u' ' + label;
        SnackBar::show(this, u"Workbook imported: "_s + parts.join(u" · "_s), SnackBar::Kind::success, 5000);
        break;
    }
    case BulkDataOutcome::Action::staffImport:
        if (count == 0)
            SnackBar::show(this, u"No staff were imported — this workbook has no readable Staff sheet rows."_s,
                           SnackBar::Kind::warning);
        else
            SnackBar::show(this, u"Successfully imported "_s + QString::number(count) + u" employees."_s,
                           SnackBar::Kind::success);
        break;
    case BulkDataOutcome::Action::clientsImport:
        if (count == 0)
            SnackBar::show(this,
                           u"No "_s + bulkClientsLower()
                               + u" were imported — this workbook has no readable rows for them."_s,
                           SnackBar::Kind::warning);
        else
            SnackBar::show(this, u"Successfully imported "_s + ChildEntityLabel::instance().counted(count) + u'.',
                           SnackBar::Kind::success);
        break;
    default:
        break;
    }
    // Also reached when a single-sheet import added nothing, so its warnings can explain why. An
    // empty full workbook has already returned above.
    if (!result.warnings.isEmpty())
        showImportWarnings(result.warnings);
}

void BulkUploadScreen::showImportWarnings(const ImportWarnings &warnings)
{
    // Not awaited: the page is free again while the notes are open.
    DialogAwait::openAndAwait(new ImportNotesDialog(warnings, window()));
}

// Shows which records a bulk delete removed or kept, with an explanation that depends on the kind:
// staff with history are to be marked as leavers, while clients can be deleted once their shifts
// and dates are cleared.
QCoro::Task<void> BulkUploadScreen::showDeleteResult(BulkDeleteRun run)
{
    const bool staff = run.kind == BulkDeleteKind::staff;
    const QString plural = bulkClientsLower();
    const QString title = staff ? u"Delete all staff"_s : u"Delete all "_s + plural;
    const QString explanation =
        staff
            ? u"The staff kept here have rota, timesheet, pay or compliance history that cannot be deleted with them. Mark them as a leaver instead — that removes their Ostrail access without destroying the record."_s
            : u"The "_s + plural
                  + u" kept here still have shifts scheduled or important dates recorded against them. Clear those first, then delete the "_s
                  + ChildEntityLabel::instance().singularLower() + u'.';
    const std::shared_ptr<BulkDeleteBackend> backend = m_source.deleteBackend();
    const QHash<QString, QString> names = run.names;
    // Finds a name in two steps: the backend turns the server's id into the id that `run.names` is
    // keyed by, then the table is searched. It holds its own copy of the names and a share in the
    // backend, so it does not depend on this function's locals. An id without an entry gives no
    // name instead of an empty one.
    const BulkDeleteNameLookup lookup = [backend, names, staff](const QString &serverId) -> std::optional<QString> {
        const QString id = staff ? backend->firestoreEmployeeId(serverId) : backend->firestoreClientId(serverId);
        const auto it = names.constFind(id);
        if (it == names.cend())
            return std::nullopt;
        return *it;
    };
    co_await showBulkDeleteResultDialog(this, title, run.result, explanation, lookup, run.localFailures);
}
