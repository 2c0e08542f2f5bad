// A walk through the demo organisation at 1280 x 720, reading what a person would read on the way: every
// destination of the main layout, the notes log's dialogs, a note of every kind and the history of an
// edited one, the compliance centre's opt-out dialog and its evidence page on each tab, and every page and
// dialog the screenshot writers open on the demo organisation (their tours, tools/screenshots/demo_tours.h:
// rota, staff, leave, availability, timesheets, admin settings). It fails on a visible text (labels,
// buttons, titles, tooltips, the text roles of visible rows, the message bar; never what was typed) that
// holds an ISO timestamp, a snake_case or camelCase word, a name ending in "Exception" or "Error", "::",
// "{" or "}", an HTTP status on its own, or a US date ("December 17, 2026", "Apr 17", "12/17/2026") — a
// stored code or a developer's text that reached a screen. File names with an extension are allowed, and
// so are the map and list values of a note's history.
//
// Run by ctest as demo_walk (cmake/check_demo_walk.cmake fills a fresh demo folder first); by hand, with
// TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL, TAVRIN_ORG_PASSWORD and QT_QPA_PLATFORM=offscreen
// set: build/tools/tavrin-demo-walk (and TAVRIN_WALK_TEXTS=<file> to have every text read written there).
#include "app/base/app_clock.h"
#include "app/services/logger_service.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"
#include "app/ui/screens/compliance/compliance_evidence_screen.h"
#include "app/ui/screens/reports/reports_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/demo_tours.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Why `text` should not be shown to a person, or an empty text when it may be.
QString walkFault(const QString &text)
{
    // File names with an extension, e-mail addresses and web addresses keep their underscores.
    static const QRegularExpression allowed(
        uR"([\w.+-]+@[\w-]+(\.[\w-]+)+|https?://\S+|[\w./\\-]+\.[A-Za-z][A-Za-z0-9]{1,4}\b)"_s);
    QString rest = text;
    rest.replace(allowed, u" "_s);
    // Product names written in camel case are words.
    static const QRegularExpression names(uR"(\b(macOS|iOS|iPhone|iPad)\b)"_s);
    rest.replace(names, u" "_s);
    static const QString month =
        u"(Jan(uary)?|Feb(ruary)?|Mar(ch)?|Apr(il)?|May|June?|July?|Aug(ust)?|Sept?(ember)?|Oct(ober)?|Nov(ember)?|Dec(ember)?)"_s;
    static const QList<std::pair<QRegularExpression, QString>> faults = {
        {QRegularExpression(uR"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2})"_s), u"an ISO timestamp"_s},
        {QRegularExpression(uR"(\b[a-z][a-z0-9]*(_[a-z0-9]+)+\b)"_s), u"a snake_case word"_s},
        {QRegularExpression(uR"(\b[a-z]+[0-9]*[A-Z][A-Za-z0-9]*\b)"_s), u"a camelCase word"_s},
        {QRegularExpression(u"\\b"_s + month + uR"(\s+\d{1,2}(,|\b(?!:)))"_s), u"a US date"_s},
        {QRegularExpression(uR"(\b(0?[1-9]|1[0-2])/(1[3-9]|2\d|3[01])(/\d{2,4})?\b)"_s), u"a US date"_s},
        {QRegularExpression(uR"(\b(HTTP|[Ss]tatus)\s*[1-5]\d\d\b|\([45]\d\d\))"_s), u"a bare status"_s},
        {QRegularExpression(uR"(\b[A-Za-z]\w*(Exception|Error)\b)"_s), u"a developer's type name"_s},
        {QRegularExpression(uR"(::)"_s), u"\"::\""_s},
        {QRegularExpression(uR"([{}])"_s), u"a brace"_s},
    };
    for (const auto &[pattern, why] : faults)
        if (const QRegularExpressionMatch m = pattern.match(rest); m.hasMatch())
            return why + u" (\""_s + m.captured(0) + u"\")"_s;
    return {};
}

QString plainText(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

/// The texts a row shows: its display text, its tooltip and the painted rows' text lines.
QStringList rowTexts(const QModelIndex &index)
{
    QStringList out;
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), TileRoles::subtitle, TileRoles::accent,
                           TileRoles::trailing, TileRoles::combo, TileRoles::comboLabel, TileRoles::buttonTips}) {
        const QVariant v = index.data(role);
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
        else if (v.typeId() == QMetaType::QStringList)
            out << v.toStringList();
    }
    return out;
}

QStringList viewTexts(QAbstractItemView *view)
{
    QStringList out;
    QAbstractItemModel *model = view->model();
    if (!model)
        return out;
    const QRect shown = view->viewport()->rect();
    const int rows = std::min(model->rowCount(view->rootIndex()), 2000);
    const int columns = std::min(model->columnCount(view->rootIndex()), 50);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, view->rootIndex());
            if (view->visualRect(index).intersects(shown))
                out << rowTexts(index);
        }
    return out;
}

/// Every text a person reads in the visible part of `root`'s window tree.
QStringList visibleTexts(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    if (root->isWindow())
        out << root->windowTitle();
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        out << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            out << plainText(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            out << box->title();
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i) << tabs->tabToolTip(i);
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->isEditable())
                for (int i = 0; i < combo->count(); ++i)
                    out << combo->itemText(i);
        } else if (auto *line = qobject_cast<QLineEdit *>(w))
            out << line->placeholderText(); // what was typed is the person's own
        else if (auto *edit = qobject_cast<QTextEdit *>(w))
            out << (edit->isReadOnly() ? edit->toPlainText() : edit->placeholderText());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            out << (plain->isReadOnly() ? plain->toPlainText() : plain->placeholderText());
        else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (QAbstractItemModel *model = header->model())
                for (int i = 0; i < model->columnCount() && header->orientation() == Qt::Horizontal; ++i)
                    out << model->headerData(i, Qt::Horizontal).toString();
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            out << viewTexts(view);
    }
    out.removeAll(QString());
    return out;
}

/// Notes the failures screens log while the walk goes: a record the program cannot read ("timesheet.
/// actual_minutes: expected a value, found null") is data the demo wrote in a shape no reader takes, and
/// the screen that logs it shows less than the organisation holds.
class DemoWalkUnreadRecords final : public CrashReporter
{
public:
    void recordNonFatal(const QString &reason, const QString &error, const QString &) override
    {
        static const QRegularExpression unreadable(u": expected .+, found "_s);
        if (unreadable.match(error).hasMatch())
            unread.append(reason + u": "_s + error);
    }
    static inline QStringList unread;
};

class DemoWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!screenshots::DemoSession::wanted())
            GTEST_SKIP() << screenshots::DemoSession::skipReason();
        const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
        ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
        DemoWalkUnreadRecords::unread.clear();
        LoggerService::setCrashReporter(std::make_unique<DemoWalkUnreadRecords>());
    }

    void TearDown() override { LoggerService::setCrashReporter(nullptr); }

    /// Reads every visible window (the layout, its pages, the dialogs over it) and notes what should not
    /// be there, once per text and place.
    void read(const QString &where)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (const QString &text : visibleTexts(top)) {
                ++m_read;
                fault(where, text);
                keep(where, text);
            }
        }
        ++m_places;
    }

    /// With TAVRIN_WALK_TEXTS naming a file, every text read is added to it ("place<TAB>text", once per
    /// place), to look over by eye what the patterns cannot judge.
    static void keep(const QString &where, const QString &text)
    {
        static const QString path = qEnvironmentVariable("TAVRIN_WALK_TEXTS");
        static QSet<QString> kept;
        if (path.isEmpty())
            return;
        QString line = where + u'\t' + text;
        line.replace(u'\n', u" / "_s);
        if (kept.contains(line))
            return;
        kept.insert(line);
        QFile file(path);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(line.toUtf8() + '\n');
    }

    void fault(const QString &where, const QString &text)
    {
        const QString why = walkFault(text);
        if (why.isEmpty())
            return;
        const QString line = where + u": "_s + why + u" in \""_s + text.left(200) + u"\""_s;
        if (!m_faults.contains(line))
            m_faults << line;
    }

    /// Waits until no visible load is still loading (or `ms` passed), then lets late answers land.
    static void settleLoads(QWidget &root, int ms = 8000)
    {
        (void)testsupport::waitUntil(
            [&] {
                for (ScreenLoad *load : root.findChildren<ScreenLoad *>())
                    if (load->isVisible() && load->state() == ScreenLoad::State::loading)
                        return false;
                return true;
            },
            ms);
        screenshots::settle(250);
    }

    /// A tour's visit that reads every stop once its loads are done.
    screenshots::TourVisit readingVisit()
    {
        return [this](const screenshots::TourStop &stop) {
            settleLoads(*stop.shown->window());
            read(stop.name);
        };
    }

    /// Runs `tour` on a main layout at 1280 x 720, reading every stop.
    template<typename Tour>
    void walkTour(Tour tour)
    {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
        tour(layout, readingVisit());
        screenshots::closeDialogs(50);
        EXPECT_GT(m_places, 2);
        expectNoFaults();
    }

    void expectNoFaults() const
    {
        std::cout << "read " << m_read << " texts in " << m_places << " places\n";
        EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " texts a person should not read:\n"
                                        << m_faults.join(u'\n').toStdString();
        EXPECT_TRUE(DemoWalkUnreadRecords::unread.isEmpty()) << "records the screens could not read:\n"
                                                             << DemoWalkUnreadRecords::unread.join(u'\n').toStdString();
    }

    QStringList m_faults;
    qsizetype m_read = 0;
    int m_places = 0;
};

TEST_F(DemoWalk, EveryDestinationReadsAsWords)
{
    MainLayout layout;
    layout.setGeometry(0, 0, 1280, 720);
    layout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
    const QList<AppScreen> offered = layout.offeredScreens();
    ASSERT_GT(offered.size(), 20);
    for (const AppScreen screen : offered) {
        layout.navigateTo(screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return layout.shownScreen() == screen; }, 8000))
            << layout.labelFor(screen).toStdString();
        settleLoads(layout);
        read(layout.labelFor(screen));
        screenshots::closeDialogs(50);
    }
    // The reports keep their other tabs unbuilt until chosen.
    layout.navigateTo(AppScreen::reports);
    auto *reports = screenshots::waitForChild<ReportsScreen>(layout);
    ASSERT_NE(reports, nullptr);
    for (int tab = 1; tab < reports->tabs()->count(); ++tab) {
        reports->tabs()->setCurrentIndex(tab);
        settleLoads(layout);
        read(u"Reports: "_s + reports->tabs()->tabText(tab));
    }
    expectNoFaults();
}

// The pay history the demo writes beside the generated weeks is read as generated timesheets are: every
// reader of approved timesheets and pay records (hours worked, pay, sponsorship) takes the whole list or
// none of it.
TEST_F(DemoWalk, TheQuartersTimesheetsAndPayRecordsRead)
{
    const QDate today = AppClock::today();
    QList<TimesheetPeriod> sheets;
    EXPECT_NO_THROW(sheets =
                        testsupport::runTask(RotaApiTimesheets::instance().getTimesheets(today.addDays(-120), today)));
    EXPECT_GT(sheets.size(), 10);
    EXPECT_NO_THROW(testsupport::runTask(RotaApiTimesheets::instance().getPayRecords(today.addDays(-120), today)));
}

TEST_F(DemoWalk, NotesTheirDialogsAndHistoryReadAsWords)
{
    MainLayout layout;
    layout.setGeometry(0, 0, 1280, 720);
    layout.show();
    layout.navigateTo(AppScreen::handoverNotes);
    HandoverNotesScreen *log = screenshots::waitForChild<HandoverNotesScreen>(layout);
    ASSERT_NE(log, nullptr);
    log->setRange({AppClock::today().addDays(-30), AppClock::today()});
    ASSERT_TRUE(testsupport::waitUntil([&] { return log->visibleNotes().size() > 10; }, 10000));
    settleLoads(layout);
    read(u"Notes (30 days)"_s);

    log->rangeButton()->click();
    screenshots::settle(300);
    read(u"Notes range dialog"_s);
    screenshots::closeDialogs();
    log->openIntervalDialog();
    screenshots::settle(400);
    read(u"Check-in interval dialog"_s);
    screenshots::closeDialogs();
    log->openSummaryDialog();
    screenshots::settle(400);
    read(u"Summary dialog"_s);
    screenshots::closeDialogs();

    // One note of each kind and type, and the history of every edited one among them.
    const auto closePage = [&] {
        if (PageOver *page = PageOver::current(log))
            page->closePage();
        screenshots::settle(100);
    };
    QStringList seenTypes;
    QList<HandoverNoteModel> edited;
    const QList<HandoverNoteModel> notes = log->visibleNotes();
    for (const HandoverNoteModel &note : notes) {
        if (note.updatedAt != note.createdAt && edited.size() < 3)
            edited << note;
        if (seenTypes.contains(note.noteTypeText))
            continue;
        seenTypes << note.noteTypeText;
        log->openDetail(note.id);
        auto *detail = screenshots::waitForChild<HandoverNoteDetailScreen>(layout);
        ASSERT_NE(detail, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return detail->shown().has_value(); }, 8000));
        screenshots::settle(300);
        read(u"Note detail ("_s + note.noteTypeText + u")"_s);
        closePage();
    }
    EXPECT_GE(seenTypes.size(), 5);
    ASSERT_FALSE(edited.isEmpty());
    for (const HandoverNoteModel &note : std::as_const(edited)) {
        HandoverNoteAuditScreen::openOver(log, note.id, note.noteType, note.noteTypeText);
        auto *audit = screenshots::waitForChild<HandoverNoteAuditScreen>(layout);
        ASSERT_NE(audit, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return audit->model()->rowCount() > 0; }, 8000));
        const QString where = u"Note history ("_s + note.noteTypeText + u")"_s;
        for (int row = 0; row < audit->model()->rowCount(); ++row) {
            audit->toggle(row);
            const HandoverAuditRow &entry = audit->model()->at(row);
            for (const QString &text : QStringList{entry.title, entry.time, entry.actor} + entry.lines)
                fault(where, text);
            for (const auto &[label, value] : entry.previous) {
                fault(where, label);
                if (!value.startsWith(u'{') && !value.startsWith(u'[')) // a map or a list is shown as JSON
                    fault(where, value);
            }
        }
        screenshots::settle(200);
        read(where);
        closePage();
    }
    expectNoFaults();
}

TEST_F(DemoWalk, ComplianceEvidenceAndItsDialogReadAsWords)
{
    MainLayout layout;
    layout.setGeometry(0, 0, 1280, 720);
    layout.show();
    layout.navigateTo(AppScreen::complianceCentre);
    auto *centre = screenshots::waitForChild<ComplianceCentreScreen>(layout);
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !centre->isLoading(); }, 15000));
    settleLoads(layout);
    read(u"Compliance Centre"_s);

    centre->showOptOutDialog(std::nullopt);
    ASSERT_NE(screenshots::waitForChild<WtrOptOutDialog>(layout), nullptr);
    screenshots::settle(300);
    read(u"Opt-out dialog"_s);
    screenshots::closeDialogs();

    centre->openEvidence(ComplianceEvidenceTab::offers);
    auto *evidence = screenshots::waitForChild<ComplianceEvidenceScreen>(layout);
    ASSERT_NE(evidence, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !evidence->isLoading(); }, 15000));
    for (const auto &[tab, name] : {std::pair{ComplianceEvidenceTab::offers, u"offers"_s},
                                    std::pair{ComplianceEvidenceTab::cancellations, u"cancellations"_s},
                                    std::pair{ComplianceEvidenceTab::guaranteedHours, u"guaranteed hours"_s}}) {
        evidence->setCurrentTab(tab);
        settleLoads(layout);
        read(u"Compliance evidence ("_s + name + u")"_s);
    }
    expectNoFaults();
}

// The pages and dialogs the screenshot writers open, on their tours.
TEST_F(DemoWalk, RotaSidebarPickerPrioritiesAndCustomViewReadAsWords)
{
    walkTour(screenshots::rotaActionsTour);
}

TEST_F(DemoWalk, StaffRegisterAndEmployeeDialogsReadAsWords)
{
    walkTour(screenshots::employeesTour);
}

TEST_F(DemoWalk, LeavePagesAndDialogsReadAsWords)
{
    const std::optional<EmployeeModel> who = screenshots::leaveTourPerson();
    ASSERT_TRUE(who.has_value());
    walkTour(
        [&](MainLayout &layout, const screenshots::TourVisit &visit) { screenshots::leaveTour(layout, *who, visit); });
}

TEST_F(DemoWalk, AvailabilityPagesAndDialogsReadAsWords)
{
    walkTour(screenshots::availabilityTour);
}

TEST_F(DemoWalk, TimesheetsAndTheirDialogsReadAsWords)
{
    walkTour(screenshots::timesheetsTour);
}

TEST_F(DemoWalk, AdminSettingsAndTheirDialogsReadAsWords)
{
    walkTour(screenshots::adminSettingsTour);
}

TEST(DemoWalkTexts, FaultsAreFoundAndAllowedTextsPass)
{
    const QList<std::pair<QString, bool>> cases = {
        {u"Created 16 Dec 2026 21:40"_s, false},
        {u"2026-12-16T21:40:00.000Z"_s, true},
        {u"Missing: main_job_role_code"_s, true},
        {u"Could not generate timesheets: RotaApiException(409)"_s, true},
        {u"TypeError in the page"_s, true},
        {u"Error generating PDF"_s, false},
        {u"std::runtime_error"_s, true},
        {u"{\"detail\":[]}"_s, true},
        {u"Saved as asc_wds_staff_2026.csv"_s, false},
        {u"Write to first_last@example.com"_s, false},
        {u"Near Miss · Medication Error"_s, false},
        {u"P3-P6 Warning (Group/Hours)"_s, false},
        {u"As at December 17, 2026"_s, true},
        {u"Apr 17, 2026 - Jun 1, 2026"_s, true},
        {u"Due Dec 17"_s, true},
        {u"Filed 12/17/2026"_s, true},
        {u"As at 17 December 2026"_s, false},
        {u"17 Sept 2026 — 16 Dec 2026"_s, false},
        {u"December 2026 · 3 absences"_s, false},
        {u"Dec 2026, 14:05"_s, false},
        {u"03/09/2026"_s, false},
        {u"Type: giveAway"_s, true},
        {u"Works on macOS and iPhone"_s, false},
        {u"The server answered (409)"_s, true},
        {u"HTTP 500"_s, true},
        {u"409 hours worked"_s, false},
    };
    for (const auto &[text, faulty] : cases)
        EXPECT_EQ(!walkFault(text).isEmpty(), faulty) << text.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
