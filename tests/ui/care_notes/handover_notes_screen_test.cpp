// The notes log over a scripted source on a fixed day (14 March 2026): what it asks for when it opens,
// the pinned follow-ups and their chips, the caveats and banners when a source failed or was cut short,
// the filters and the by-client view, polling and Refresh, late answers, the range and the interval.
#include "app/models/organization_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/care_notes/handover_log_delegate.h"
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/screens/care_notes/handover_notes_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Row = HandoverLogRow;
using testsupport::waitUntil;

/// Polls only when the test says so.
class NotesManualTimer final : public PollTimer
{
public:
    // Keeps a pointer to a function slot it does not own. The slot is the source's tick field, so
    // the source has to outlive the timers made from it.
    explicit NotesManualTimer(std::function<void()> *slot) : m_slot(slot) {}
    // Ignores the interval and parks the callback in the slot. A test then runs one poll by
    // calling source.tick().
    void start(std::chrono::milliseconds, std::function<void()> tick) override { *m_slot = std::move(tick); }
    // Empties the slot. Calling tick() after that, or before start(), throws
    // std::bad_function_call, so a test can tick only while the screen is polling.
    void stop() override { *m_slot = {}; }

private:
    std::function<void()> *m_slot;
};

/// Answers from its fields, records what was asked, waits at a gate where told (a gate opens when its
/// object name changes).
class ScriptedNotesSource final : public HandoverNotesSource
{
public:
    QList<HandoverNoteModel> range, followUps;
    QList<ChecklistCompletionModel> completionList;
    QList<TaskOccurrenceModel> taskList;
    std::optional<QString> sector = u"care"_s;
    qint64 minutes = 60;
    // Null means success; a set error is thrown on each call until a test clears it, which lets
    // one test go from failure back to content.
    std::exception_ptr rangeError, followUpError, completionsError, tasksError, intervalError, saveError;
    // The two gates differ: sectorGate holds back each call for as long as it is set, while
    // completionGate is used up by the first call that meets it.
    QPointer<QObject> sectorGate, completionGate;
    QList<std::pair<QDate, QDate>> rangeCalls, completionCalls;
    int followUpCalls = 0;
    QList<qint64> saved;
    std::function<void()> tick;
    QList<std::pair<PdfReportRequest, QString>> printed;
    std::exception_ptr printError;

    QCoro::Task<QList<HandoverNoteModel>> rangeNotes(QDate start, QDate end) override
    {
        // Recorded before the error check, so a failed poll is counted as well.
        rangeCalls.append({start, end});
        if (rangeError)
            std::rethrow_exception(rangeError);
        co_return QList<HandoverNoteModel>(range);
    }
    QCoro::Task<QList<HandoverNoteModel>> openFollowUps() override
    {
        ++followUpCalls;
        if (followUpError)
            std::rethrow_exception(followUpError);
        co_return QList<HandoverNoteModel>(followUps);
    }
    QCoro::Task<QList<ChecklistCompletionModel>> completions(QDate start, QDate end) override
    {
        completionCalls.append({start, end});
        // Each answer is what the list held when it was asked for.
        const QList<ChecklistCompletionModel> answer = completionList;
        // Taking the gate out of the field makes exactly one call wait. The next call finds null
        // and answers at once, which is how a later load can overtake an earlier one.
        if (QPointer<QObject> gate = std::exchange(completionGate, nullptr))
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        // Checked after the gate, so an answer that was held back fails or succeeds according to
        // the error set by the time it is released.
        if (completionsError)
            std::rethrow_exception(completionsError);
        co_return answer;
    }
    QCoro::Task<QList<TaskOccurrenceModel>> completedTasks(QDate, QDate) override
    {
        if (tasksError)
            std::rethrow_exception(tasksError);
        co_return QList<TaskOccurrenceModel>(taskList);
    }
    QCoro::Task<std::optional<QString>> sectorText() override
    {
        if (QPointer<QObject> gate = sectorGate)
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        co_return sector;
    }
    QCoro::Task<bool> summariesEnabled() override { co_return false; }
    QCoro::Task<qint64> intervalMinutes() override
    {
        if (intervalError)
            std::rethrow_exception(intervalError);
        co_return minutes;
    }
    QCoro::Task<qint64> setIntervalMinutes(qint64 value) override
    {
        // Keeps the value even when the save is then refused. The minutes field is not changed, so
        // the next dialog still opens on 60.
        saved << value;
        if (saveError)
            std::rethrow_exception(saveError);
        co_return value;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Recorded before printError is thrown, so a failed print also adds an entry.
        printed.append({std::move(request), std::move(fileName)});
        if (printError)
            std::rethrow_exception(printError);
        co_return;
    }
    PollTimerFactory pollTimers() const override
    {
        // The method is const but the timers have to write into the slot. Each timer made here
        // shares the one tick field, so the last one started is the one a test drives.
        auto *slot = const_cast<std::function<void()> *>(&tick);
        return [slot] { return std::make_unique<NotesManualTimer>(slot); };
    }
    // Ten in the morning on 14 March: due times before this are overdue, and the default range
    // ends on this day.
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); }
};

QDateTime local(int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// Makes a note with an author who is in the directory but with no client, no details and no
// follow-up; tests add what they need. The text and the enum of the type come from the same wire
// value, so they cannot disagree.
HandoverNoteModel note(const QString &id, const QDateTime &createdAt, const QString &type = u"handover"_s)
{
    HandoverNoteModel n;
    n.id = id;
    n.organisationId = u"o"_s;
    n.noteTypeText = type;
    n.noteType = handoverNoteTypeFromWire(type);
    n.authorType = u"staff"_s;
    n.authorId = u"srv-e1"_s;
    // Held in UTC, as stored times are, though tests write local ones. The cards are expected to
    // show the local time again.
    n.createdAt = createdAt.toUTC();
    n.updatedAt = n.createdAt;
    return n;
}

// An open follow-up is a health report with the status "active". Without a due time it still
// counts as open and sorts after the dated ones.
HandoverNoteModel followUp(const QString &id, const QDateTime &createdAt, std::optional<QDateTime> due)
{
    HandoverNoteModel n = note(id, createdAt, u"health_report"_s);
    n.followUpStatus = u"active"_s;
    n.followUpNextDueAt = due;
    return n;
}

// One of two items is ticked, at 19:05 on a shift from 18:00 to 22:00 on 13 March. The counts and
// the item list agree, so a test that changes one must think of the other.
ChecklistCompletionModel completion(const QString &id, std::optional<QString> site = std::nullopt)
{
    ChecklistCompletionModel c;
    c.id = id;
    c.checklistName = u"Evening checks"_s;
    c.staffName = u"Ann Lee"_s;
    c.siteId = std::move(site);
    c.shiftStartsAt = local(3, 13, 18);
    c.shiftEndsAt = local(3, 13, 22);
    c.totalItems = 2;
    c.tickedItems = 1;
    c.lastTickedAt = local(3, 13, 19, 5);
    c.items = {{u"Lock doors"_s, true, local(3, 13, 19, 5)}, {u"Charts"_s, false, std::nullopt}};
    return c;
}

// Due at 09:00 on 12 March and completed at 09:30. The log sorts and labels the card by the
// completion time and shows the due date on a separate line.
TaskOccurrenceModel task(const QString &id)
{
    TaskOccurrenceModel t;
    t.id = id;
    t.taskName = u"Fridge temperatures"_s;
    t.dueAt = local(3, 12, 9);
    t.status = u"completed"_s;
    t.totalItems = 1;
    t.tickedItems = 1;
    t.completedAt = local(3, 12, 9, 30);
    t.items = {{u"Record reading"_s, true}};
    return t;
}

class HandoverNotesScreenTest : public testsupport::ScreenHostFixture
{
protected:
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        // The vocabulary is shared by the whole process and supplies the sector's words. The
        // caveat's "care workers" comes from here, so the expected texts depend on this call being
        // made before a screen opens.
        SectorVocabulary::instance().adoptFromBroker(std::nullopt, u"care"_s, u"Care Workers"_s, u"Care Worker"_s);
        ProfilePackService::instance().clear();
        directory->employees = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
        // The lower-case "ada" is deliberate data: it makes the order of the client groups depend
        // on how letter case is treated.
        directory->clients = {testsupport::client(u"c1"_s, u"Rose House"_s), testsupport::client(u"c2"_s, u"ada"_s),
                              testsupport::client(u"c3"_s, u"Bob"_s)};
    }
    void TearDown() override
    {
        ScreenHostFixture::TearDown();
        // The singleton outlives the fixture; without the reset the next test would start with
        // these words.
        SectorVocabulary::instance().reset();
    }

    // Waits until the notes have left the loading state, which may be content, empty or failed.
    // Completions and tasks load separately, so tests that need them wait again for their rows.
    HandoverNotesScreen *open()
    {
        auto *screen = show(new HandoverNotesScreen(host.get(), &source));
        EXPECT_TRUE(waitUntil([&] { return screen->load()->state() != ScreenLoad::State::loading; }));
        settle();
        return screen;
    }
    static QList<Row> rows(const HandoverNotesScreen *screen) { return screen->model()->records(); }
    // The prefix tells what a row is: fu a pinned follow-up, n a note, c a completion, t a task, g
    // a client group and gn a note inside an open group. One note can have both an fu and an n
    // row.
    static QStringList keys(const HandoverNotesScreen *screen)
    {
        QStringList out;
        for (const Row &r : rows(screen))
            out << r.key;
        return out;
    }
    static Row rowOf(const HandoverNotesScreen *screen, const QString &key)
    {
        const int at = screen->model()->rowOf(key);
        EXPECT_GE(at, 0) << key.toStdString();
        // A missing key has already been reported as a failure; the empty row keeps the test going
        // instead of reading the model at -1.
        return at >= 0 ? screen->model()->at(at) : Row{};
    }
    // Picks an entry as a user would. setCurrentIndex() alone does not emit activated(), so it is
    // sent by hand. The ASSERT leaves just this helper, and the calling test runs on.
    static void choose(QComboBox *box, const QString &text)
    {
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
        Q_EMIT box->activated(at);
    }

    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedNotesSource source;
};

TEST_F(HandoverNotesScreenTest, OpensOnFourDaysWithOpenFollowUpsPinnedSoonestFirst)
{
    // due-soon is returned both by the range and by the follow-up request, so the merge has to
    // drop one copy: the expected keys hold a single n:due-soon.
    source.range = {note(u"n1"_s, local(3, 14, 8)), followUp(u"due-soon"_s, local(3, 12), local(3, 20, 9))};
    source.followUps = {followUp(u"due-soon"_s, local(3, 12), local(3, 20, 9)),
                        followUp(u"old"_s, local(9, 1).addYears(-1), local(3, 13, 9)),
                        followUp(u"undated"_s, local(1, 5), std::nullopt)};
    auto *screen = open();
    ASSERT_FALSE(source.rangeCalls.isEmpty());
    // Four days count both ends: 11, 12, 13 and 14 March.
    EXPECT_EQ(source.rangeCalls.first(), std::make_pair(QDate(2026, 3, 11), QDate(2026, 3, 14)));
    EXPECT_EQ(source.completionCalls.first(), std::make_pair(QDate(2026, 3, 11), QDate(2026, 3, 14)));
    EXPECT_EQ(screen->rangeButton()->text(), u"11 Mar - 14 Mar 2026"_s);

    // The pinned rows go by due time, 13 March, 20 March, then undated. Below the caveat the log
    // goes by creation, newest first, so undated from 5 January precedes old from September 2025.
    // Open follow-ups are listed there even though they lie outside the range.
    EXPECT_EQ(keys(screen), (QStringList{u"heading:followUp"_s, u"fu:old"_s, u"fu:due-soon"_s, u"fu:undated"_s,
                                         u"caveat"_s, u"n:n1"_s, u"n:due-soon"_s, u"n:undated"_s, u"n:old"_s}));
    EXPECT_EQ(rowOf(screen, u"heading:followUp"_s).title, u"Needs follow-up"_s);
    // Due at 09:00 on 13 March, a day before the fixed clock. A later due time shows its date, and
    // a missing one just "Due".
    EXPECT_EQ(rowOf(screen, u"fu:old"_s).chip, u"Overdue"_s);
    EXPECT_TRUE(rowOf(screen, u"fu:old"_s).chipOverdue);
    EXPECT_EQ(rowOf(screen, u"fu:due-soon"_s).chip, u"20 Mar"_s);
    EXPECT_EQ(rowOf(screen, u"fu:undated"_s).chip, u"Due"_s);
    EXPECT_TRUE(rowOf(screen, u"n:n1"_s).chip.isEmpty());
    const Row first = rowOf(screen, u"n:n1"_s);
    EXPECT_EQ(first.title, u"Handover"_s);
    // A note without details gets a stand-by sentence as its first line, and the author id srv-e1
    // is resolved to Ann Lee through the directory.
    EXPECT_EQ(first.lines, (QStringList{u"Nothing to report"_s, u"Ann Lee \u2022 14 Mar 2026 08:00"_s}));
    EXPECT_EQ(rowOf(screen, u"caveat"_s).title,
              u"Checklist completions and completed tasks show only what care workers actually opened \u2014 an "
              "empty or short list here does not mean everything was done."_s);
    EXPECT_TRUE(screen->banner()->isHidden());
}

TEST_F(HandoverNotesScreenTest, CardsNameClientsAuthorsAndCountersignatures)
{
    HandoverNoteModel signedNote = note(u"h"_s, local(3, 14, 7));
    signedNote.siteId = u"srv-c1"_s;
    signedNote.details = HandoverNoteDetails(QJsonObject{{u"summary"_s, u"Quiet night"_s}});
    // A signature without a time is still outstanding, so two signatures with one time read as 1
    // of 2.
    signedNote.handoverSignatures =
        QList<HandoverSignatureModel>{{u"s1"_s, u"Ann"_s, local(3, 14, 8)}, {u"s2"_s, u"Bea"_s, std::nullopt}};
    HandoverNoteModel office = note(u"o"_s, local(3, 13, 9), u"incident"_s);
    office.authorType = u"office_staff"_s;
    office.authorId = u"nobody"_s;
    // A blank name must count as no name. As the id is unknown to the directory too, the card
    // falls back to the role and says Manager.
    office.authorName = u" "_s;
    office.siteId = u"srv-gone"_s;
    office.isDeleted = true;
    office.details = HandoverNoteDetails(
        QJsonObject{{u"description"_s, u"Slipped"_s}, {u"incident_datetime"_s, u"2026-03-13T08:45:00Z"_s}});
    source.range = {signedNote, office};
    auto *screen = open();
    EXPECT_EQ(rowOf(screen, u"n:h"_s).lines,
              (QStringList{u"Quiet night"_s, u"Rose House \u2022 Ann Lee \u2022 14 Mar 2026 07:00"_s,
                           u"Countersigned by 1 of 2 - outstanding"_s}));
    EXPECT_EQ(screen->model()->rowOf(u"n:o"_s), -1); // deleted notes wait for "Show deleted"
    screen->showDeleted()->setChecked(true);
    // An incident shows when it occurred, 08:45 UTC from its details, and not when the note was
    // written. The expected text is converted to local time here, so the check holds in other time
    // zones.
    EXPECT_EQ(rowOf(screen, u"n:o"_s).lines,
              (QStringList{u"Slipped"_s,
                           u"Unknown client \u2022 Manager \u2022 Occurred "_s
                               + QLocale(QLocale::English)
                                     .toString(QDateTime(QDate(2026, 3, 13), QTime(8, 45), Qt::UTC).toLocalTime(),
                                               u"dd MMM yyyy HH:mm"_s)
                               + u" \u2022 Deleted"_s}));
    EXPECT_EQ(rowOf(screen, u"n:o"_s).title, u"Incident Report"_s);
}

TEST_F(HandoverNotesScreenTest, CaveatsAndBannersSayWhatIsMissing)
{
    const auto runtime = [](const char *what) { return std::make_exception_ptr(std::runtime_error(what)); };
    struct Case
    {
        const char *name;
        std::function<void(ScriptedNotesSource &)> script;
        // The caveats expected in order; the long standing one is shortened to the word "caveat"
        // when the rows are collected.
        QStringList caveats;
        std::optional<QString> bannerStart;
    };
    const QString completionsLost =
        u"Checklist completions could not be loaded \u2014 they are missing from the list below."_s;
    const QString tasksLost = u"Completed tasks could not be loaded \u2014 they are missing from the list below."_s;
    // Two losses together give one combined sentence instead of the two single ones.
    const QString bothLost =
        u"Checklist completions and completed tasks could not be loaded \u2014 the list below is notes only."_s;
    // This one joins the standing caveat instead of replacing it, because the completions and
    // tasks below it did load.
    const QString followUpsLost = u"Notes with an open follow-up could not be loaded \u2014 older ones may be "
                                  "missing from the list below."_s;
    const QList<Case> cases = {
        {"completions failed",
         [&](ScriptedNotesSource &s) { s.completionsError = runtime("down"); },
         {completionsLost},
         std::nullopt},
        {"tasks failed", [&](ScriptedNotesSource &s) { s.tasksError = runtime("down"); }, {tasksLost}, std::nullopt},
        {"both failed",
         [&](ScriptedNotesSource &s) {
             s.completionsError = runtime("down");
             s.tasksError = runtime("down");
         },
         {bothLost},
         std::nullopt},
        {"follow-ups failed",
         [&](ScriptedNotesSource &s) { s.followUpError = runtime("down"); },
         {followUpsLost, u"caveat"_s},
         std::nullopt},
        {"1000 notes",
         [&](ScriptedNotesSource &s) {
             for (int i = 0; i < 1000; ++i)
                 s.range << note(u"n%1"_s.arg(i), local(3, 14).addSecs(-i));
         },
         {u"caveat"_s},
         u"Showing the most recent 1000 notes only."_s},
        {"999 and one follow-up",
         [&](ScriptedNotesSource &s) {
             for (int i = 0; i < 999; ++i)
                 s.range << note(u"n%1"_s.arg(i), local(3, 14).addSecs(-i));
             s.followUps << followUp(u"old"_s, local(1, 2), std::nullopt);
         },
         {u"caveat"_s},
         u"Showing the most recent 1000 notes only."_s},
        {"500 completions",
         [&](ScriptedNotesSource &s) {
             for (int i = 0; i < 500; ++i)
                 s.completionList << completion(u"c%1"_s.arg(i));
         },
         {u"caveat"_s},
         u"Showing the most recent 500 checklist completions"_s},
        {"499 completions",
         [&](ScriptedNotesSource &s) {
             // One fewer than the case before, and no banner: together the two cases fix the limit
             // at exactly 500.
             for (int i = 0; i < 499; ++i)
                 s.completionList << completion(u"c%1"_s.arg(i));
         },
         {u"caveat"_s},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case with no recorded calls, errors or tick. The address stays the same, so
        // the previous screen must already be gone, or it would go on using the source that is
        // being reset.
        source = ScriptedNotesSource();
        source.range << note(u"base"_s, local(3, 14, 9));
        c.script(source);
        auto *screen = open();
        // open() waits for the notes alone. Completions are a separate load, and their failures or
        // counts decide the caveats, so that request has to be made before the rows are read.
        ASSERT_TRUE(waitUntil([&] { return source.completionCalls.size() == 1; }));
        settle();
        QStringList caveats;
        for (const Row &r : rows(screen))
            if (r.kind == Row::Kind::caveat)
                caveats << (r.title.startsWith(u"Checklist completions and completed tasks show"_s) ? u"caveat"_s
                                                                                                    : r.title);
        EXPECT_EQ(caveats, c.caveats);
        // Compares visibility with whether a text is expected, so an unwanted banner fails the
        // case as well as a missing one.
        EXPECT_EQ(screen->banner()->isVisible(), c.bannerStart.has_value());
        if (c.bannerStart) {
            EXPECT_TRUE(screen->banner()->text().startsWith(*c.bannerStart)) << screen->banner()->text().toStdString();
            EXPECT_TRUE(screen->banner()->text().endsWith(
                u"The filters above narrow what is already loaded; they do not reach further back."_s));
        }
        // Removed before the next case, since two screens on one source would mix their requests.
        delete screen;
    }
}

TEST_F(HandoverNotesScreenTest, FiltersNarrowWhatIsLoadedAndFetchNothing)
{
    HandoverNoteModel rose = note(u"rose"_s, local(3, 14, 9), u"incident"_s);
    rose.siteId = u"srv-c1"_s;
    HandoverNoteModel pinnedDeleted = followUp(u"gone"_s, local(3, 13), local(3, 20));
    pinnedDeleted.isDeleted = true;
    source.range = {rose, note(u"nobody"_s, local(3, 14, 8)), pinnedDeleted};
    source.completionList = {completion(u"at-rose"_s, u"srv-c1"_s), completion(u"nowhere"_s)};
    source.taskList = {task(u"t1"_s)};
    auto *screen = open();
    // Tasks arrive apart from the notes; filtering before they are in would test half a list.
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"t:t1"_s) >= 0; }));
    // Remembered before the first filter is touched and compared at the end, to show that
    // filtering works on what is already held.
    const int polls = int(source.rangeCalls.size());
    EXPECT_EQ(screen->model()->rowOf(u"fu:gone"_s), -1);

    choose(screen->clientFilter(), u"Rose House"_s);
    // The completion with no site is dropped along with the note that has no client. The task
    // stays, as it carries no client to compare.
    EXPECT_EQ(keys(screen), (QStringList{u"caveat"_s, u"n:rose"_s, u"c:at-rose"_s, u"t:t1"_s}));

    choose(screen->clientFilter(), u"All clients"_s);
    choose(screen->typeFilter(), u"Incident Report"_s);
    // A note type fits neither completions nor tasks, so both leave the list, and their caveat
    // goes with them.
    EXPECT_EQ(keys(screen), (QStringList{u"n:rose"_s}));
    choose(screen->typeFilter(), u"Body Map"_s);
    EXPECT_EQ(keys(screen), (QStringList{u"empty"_s}));
    // Notes are loaded but hidden, so the text speaks of the filter. With nothing loaded at all
    // the wording is "No handover notes yet."
    EXPECT_EQ(rows(screen).first().title, u"No notes match the current filter."_s);
    EXPECT_TRUE(screen->visibleCompletions().isEmpty());
    EXPECT_TRUE(screen->visibleTasks().isEmpty());

    choose(screen->typeFilter(), u"All"_s);
    screen->showDeleted()->setChecked(true);
    // The deleted follow-up comes back into the pinned part without a request: it was loaded all
    // along and merely held out of view.
    EXPECT_EQ(rowOf(screen, u"fu:gone"_s).chip, u"20 Mar"_s); // pinned only with "Show deleted"
    EXPECT_EQ(source.rangeCalls.size(), polls);
    EXPECT_EQ(source.completionCalls.size(), 1);
}

TEST_F(HandoverNotesScreenTest, EmptyTextsAndTheByClientView)
{
    auto *screen = open();
    screen->showDeleted()->setChecked(true);
    EXPECT_EQ(keys(screen), (QStringList{u"caveat"_s, u"empty"_s}));
    EXPECT_EQ(rowOf(screen, u"empty"_s).title, u"No handover notes yet."_s);
    // The second half changes the source and opens a new screen, so the first one must not be left
    // listening to it.
    delete screen;

    const auto about = [](const QString &id, const QString &site, const QDateTime &at) {
        HandoverNoteModel n = note(id, at);
        n.siteId = site;
        return n;
    };
    source.range = {about(u"a1"_s, u"srv-c2"_s, local(3, 14, 9)), about(u"b1"_s, u"srv-c3"_s, local(3, 13, 9)),
                    about(u"b2"_s, u"srv-c3"_s, local(3, 14, 7)), note(u"u1"_s, local(3, 12))};
    source.completionList = {completion(u"c1"_s)};
    screen = open();
    EXPECT_EQ(screen->byClientView()->text(), u"By Client"_s);
    screen->byClientView()->click();
    // This order matches the code points of the titles: B, then U, then lower-case a. It is not by
    // the newest note, for ada's from 09:00 is later than Bob's from 07:00 on the same day.
    EXPECT_EQ(keys(screen), (QStringList{u"g:srv-c3"_s, u"g:__unassigned__"_s, u"g:srv-c2"_s}));
    EXPECT_EQ(rowOf(screen, u"g:srv-c3"_s).title, u"Bob"_s);
    EXPECT_EQ(rowOf(screen, u"g:__unassigned__"_s).title, u"Unassigned"_s);
    EXPECT_TRUE(screen->banner()->isHidden());

    screen->activateRow(screen->model()->rowOf(u"g:srv-c3"_s));
    // An open group lists its notes newest first, b2 from 14 March above b1 from 13 March, and the
    // other groups stay closed.
    EXPECT_EQ(keys(screen), (QStringList{u"g:srv-c3"_s, u"gn:b2"_s, u"gn:b1"_s, u"g:__unassigned__"_s, u"g:srv-c2"_s}));
    EXPECT_EQ(rowOf(screen, u"gn:b2"_s).lines, (QStringList{u"14 Mar 2026 07:00 \u2022 Ann Lee"_s}));
    // The group stays open across a new delivery.
    source.range.append(about(u"b3"_s, u"srv-c3"_s, local(3, 14, 10)));
    source.tick();
    // Row 0 is the group heading. The new note from 10:00 is the newest, so finding it at row 1
    // proves both the order and that the group is still open.
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"gn:b3"_s) == 1; }));
}

TEST_F(HandoverNotesScreenTest, PollsBringNewNotesAndAFailedPollSaysSo)
{
    source.range = {note(u"n1"_s, local(3, 14, 8))};
    auto *screen = open();
    source.range.prepend(note(u"n2"_s, local(3, 14, 9)));
    source.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"n:n2"_s) >= 0; }));

    source.rangeError = std::make_exception_ptr(RotaApiException(500, u"Database unavailable"_s));
    source.tick();
    // A failed poll replaces a list that was already showing with the error page; it is not passed
    // over in silence.
    ASSERT_TRUE(waitUntil([&] { return screen->load()->state() == ScreenLoad::State::failed; }));
    EXPECT_TRUE(screen->load()->errorPage()->message().startsWith(u"Error: "_s))
        << screen->load()->errorPage()->message().toStdString();

    source.rangeError = nullptr;
    // Polling must have gone on after the failure. Had it been stopped, the slot would be empty
    // and this call would throw.
    source.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->load()->state() == ScreenLoad::State::content; }));
    EXPECT_GE(screen->model()->rowOf(u"n:n2"_s), 0);
}

/// Counts what reaches the list: the model's signals of every kind and the viewport's paints.
struct ListChanges : QObject
{
    // Passing this object as the receiver ties the connections to its lifetime, so nothing calls
    // back into it once the test's local variable is gone.
    explicit ListChanges(HandoverNotesScreen *screen)
    {
        QAbstractItemModel *model = screen->model();
        const auto count = [this] { ++modelSignals; };
        connect(model, &QAbstractItemModel::dataChanged, this, count);
        connect(model, &QAbstractItemModel::modelReset, this, count);
        connect(model, &QAbstractItemModel::layoutChanged, this, count);
        connect(model, &QAbstractItemModel::rowsInserted, this, count);
        connect(model, &QAbstractItemModel::rowsRemoved, this, count);
        connect(model, &QAbstractItemModel::rowsMoved, this, count);
        // A scroll area paints on its viewport, so a filter on the list itself would miss these
        // events.
        screen->list()->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on. Returning true would swallow the paint and so change what is
        // being measured.
        return false;
    }
    int modelSignals = 0;
    int paints = 0;
};

TEST_F(HandoverNotesScreenTest, AnUnchangedPollLeavesTheListAlone)
{
    source.range = {note(u"n1"_s, local(3, 14, 8)), note(u"n2"_s, local(3, 13, 9), u"incident"_s)};
    source.followUps = {followUp(u"old"_s, local(1, 10), local(3, 20))};
    source.completionList = {completion(u"c1"_s)};
    source.taskList = {task(u"t1"_s)};
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"t:t1"_s) >= 0; }));
    QTest::qWait(50); // what the first delivery asked the window for has landed
    ListChanges changes(screen);
    const qsizetype polls = source.rangeCalls.size();

    source.tick();
    // Nothing is expected to happen, so there is no condition to wait for; a fixed pause gives an
    // unwanted change time to appear.
    QTest::qWait(50);
    // Shows that the poll really ran. Without this, the zero counts below could just mean that
    // nothing was asked.
    EXPECT_EQ(source.rangeCalls.size(), polls + 1);
    EXPECT_EQ(changes.modelSignals, 0);
    EXPECT_EQ(changes.paints, 0);

    // The same counters see a poll that brings something.
    source.range.prepend(note(u"n3"_s, local(3, 14, 9)));
    source.tick();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"n:n3"_s) >= 0; }));
    QTest::qWait(50);
    EXPECT_GT(changes.modelSignals, 0);
    EXPECT_GT(changes.paints, 0);
}

TEST_F(HandoverNotesScreenTest, NewListsUnderTheSameIdsShowTheirNewTextsAndOrder)
{
    source.range = {note(u"n1"_s, local(3, 14, 8)), note(u"n2"_s, local(3, 13, 9))};
    source.completionList = {completion(u"c1"_s)};
    source.taskList = {task(u"t1"_s)};
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"t:t1"_s) >= 0; }));
    screen->showDeleted()->setChecked(true); // a redraw that keeps what was worked out for these lists
    // Notes sort by creation, completions by their last tick and tasks by completion: 14 March
    // 08:00, 13 March 19:05, 13 March 09:00, 12 March 09:30.
    EXPECT_EQ(keys(screen), (QStringList{u"caveat"_s, u"n:n1"_s, u"c:c1"_s, u"n:n2"_s, u"t:t1"_s}));

    // The same ids with new times and counts: a poll brings the notes, Refresh the completions and tasks.
    source.range = {note(u"n1"_s, local(3, 12, 7)), note(u"n2"_s, local(3, 13, 9))};
    source.tick();
    ASSERT_TRUE(
        waitUntil([&] { return rowOf(screen, u"n:n1"_s).lines.value(1) == u"Ann Lee \u2022 12 Mar 2026 07:00"_s; }));
    // The id stays the same while the count and time change, so a card text or sort position
    // remembered by id alone would now be out of date.
    source.completionList.first().tickedItems = 2;
    source.completionList.first().lastTickedAt = local(3, 14, 10);
    source.taskList.first().completedAt = local(3, 14, 11, 15);
    screen->refresh();
    ASSERT_TRUE(waitUntil([&] { return rowOf(screen, u"t:t1"_s).title.endsWith(u"11:15"_s); }));
    EXPECT_EQ(rowOf(screen, u"c:c1"_s).title, u"Ann Lee \u00b7 Evening checks \u00b7 2/2 \u00b7 10:00"_s);
    // The order after both deliveries: the task at 11:15 and the completion at 10:00 on 14 March,
    // n2 on 13 March, and n1, now dated 12 March, last.
    EXPECT_EQ(keys(screen), (QStringList{u"caveat"_s, u"t:t1"_s, u"c:c1"_s, u"n:n2"_s, u"n:n1"_s}));
}

TEST_F(HandoverNotesScreenTest, RefreshWaitsForTheBootstrapAndOnlyTheNewestCompletionsApply)
{
    QObject sectorGate;
    source.sectorGate = &sectorGate;
    auto *screen = show(new HandoverNotesScreen(host.get(), &source));
    settle();
    // The bootstrap includes the sector, which the gate is still holding back.
    EXPECT_FALSE(screen->bootstrapped());
    screen->refresh(); // before the bootstrap ends: nothing
    settle();
    // This one request comes from opening the screen; the early refresh added none. The notes have
    // not been asked for at all, as they wait for the sector.
    EXPECT_EQ(source.completionCalls.size(), 1);
    EXPECT_TRUE(source.rangeCalls.isEmpty());
    // Cleared before the gate opens, so that a later question about the sector does not wait on it
    // again.
    source.sectorGate = nullptr;
    // setObjectName() emits its signal only when the name really changes, here from empty to
    // "open", and that resumes the waiting coroutine.
    sectorGate.setObjectName(u"open"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->bootstrapped() && !source.rangeCalls.isEmpty(); }));

    // The first of two overlapping loads answers last: its older list must not replace the newer one.
    QObject gate;
    // The first refresh takes this gate and is held with the older list; the second finds none and
    // overtakes it.
    source.completionGate = &gate;
    source.completionList = {completion(u"older"_s)};
    screen->refresh();
    settle();
    source.completionList = {completion(u"newer"_s)};
    screen->refresh();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"c:newer"_s) >= 0; }));
    // Releases the older answer after the newer one is on screen. It must be recognised as stale
    // and dropped.
    gate.setObjectName(u"open"_s);
    settle();
    EXPECT_GE(screen->model()->rowOf(u"c:newer"_s), 0);
    EXPECT_EQ(screen->model()->rowOf(u"c:older"_s), -1);
}

TEST_F(HandoverNotesScreenTest, CompletionAndTaskCardsOpenToShowTheirItems)
{
    source.completionList = {completion(u"c1"_s)};
    // A checklist closed without its user: no staff name gives "Unknown staff member", and no last
    // tick leaves the time out of the title.
    ChecklistCompletionModel autoClosed = completion(u"c2"_s);
    autoClosed.autoSubmitted = true;
    autoClosed.submittedAt = local(3, 14, 0);
    autoClosed.staffName.reset();
    autoClosed.lastTickedAt.reset();
    source.completionList << autoClosed;
    source.taskList = {task(u"t1"_s)};
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"t:t1"_s) >= 0; }));
    EXPECT_EQ(rowOf(screen, u"c:c1"_s).title, u"Ann Lee \u00b7 Evening checks \u00b7 1/2 \u00b7 19:05"_s);
    EXPECT_EQ(rowOf(screen, u"c:c2"_s).title, u"Unknown staff member \u00b7 Evening checks \u00b7 1/2"_s);
    EXPECT_EQ(rowOf(screen, u"c:c2"_s).lines, (QStringList{u"Auto-submitted 14 Mar, 00:00 \u2014 not signed off"_s}));
    EXPECT_EQ(rowOf(screen, u"t:t1"_s).title, u"Task \u00b7 Fridge temperatures \u00b7 1/1 \u00b7 09:30"_s);
    EXPECT_EQ(rowOf(screen, u"t:t1"_s).lines, (QStringList{u"Due 12 Mar 2026"_s}));
    // A closed card carries no items, so the list has nothing extra to lay out until it is opened.
    EXPECT_TRUE(rowOf(screen, u"c:c1"_s).items.isEmpty());

    // Taken while the card is closed, for comparison with the open one further down.
    const int height =
        screen->list()->sizeHintForIndex(screen->model()->index(screen->model()->rowOf(u"c:c1"_s))).height();
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the list.
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {},
                      screen->list()->visualRect(screen->model()->index(screen->model()->rowOf(u"c:c1"_s))).center());
    ASSERT_TRUE(waitUntil([&] { return !rowOf(screen, u"c:c1"_s).items.isEmpty(); }));
    // An item is packed into one string of three parts separated by tabs: 1 or 0 for ticked, the
    // label and the time. An unticked item keeps its last tab with nothing after it.
    EXPECT_EQ(rowOf(screen, u"c:c1"_s).items, (QStringList{u"1\tLock doors\t19:05"_s, u"0\tCharts\t"_s}));
    EXPECT_GT(screen->list()->sizeHintForIndex(screen->model()->index(screen->model()->rowOf(u"c:c1"_s))).height(),
              height);
}

TEST_F(HandoverNotesScreenTest, ARangeOfMoreThan92DaysIsRefusedAndTheOldOneStays)
{
    auto *screen = open();
    // 93 days between the two ends is one too many. The message appears and the range already
    // shown stays in force.
    screen->setRange({QDate(2026, 1, 1), QDate(2026, 1, 1).addDays(93)});
    EXPECT_EQ(bar(), u"Choose a range of 92 days or fewer."_s);
    EXPECT_EQ(screen->range(), (handover_log::DateRange{QDate(2026, 3, 11), QDate(2026, 3, 14)}));
    screen->setRange({QDate(2026, 3, 14), QDate(2026, 3, 13)});
    EXPECT_EQ(bar(), u"The end date must be on or after the start date."_s);

    const int before = int(source.rangeCalls.size());
    // The limit counts the days between the ends: 19 to the end of December, 31, 28 and 14 make
    // 92, so this range of 93 calendar dates is still accepted.
    screen->setRange({QDate(2025, 12, 12), QDate(2025, 12, 12).addDays(92)});
    ASSERT_TRUE(waitUntil([&] { return source.rangeCalls.size() > before; }));
    EXPECT_EQ(source.rangeCalls.last(), std::make_pair(QDate(2025, 12, 12), QDate(2026, 3, 14)));
    EXPECT_EQ(source.completionCalls.last(), std::make_pair(QDate(2025, 12, 12), QDate(2026, 3, 14)));
    // The year is written once, at the end, even though this range starts in the year before.
    EXPECT_EQ(screen->rangeButton()->text(), u"12 Dec - 14 Mar 2026"_s);

    // The picker offers 1 January 2020 to today, with the range selected.
    screen->rangeButton()->click();
    auto *dialog = dialogNamed<NotesRangeDialog>(u"notesRangeDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->startEdit()->minimumDate(), QDate(2020, 1, 1));
    // Today is the source's fixed day, not the machine's.
    EXPECT_EQ(dialog->endEdit()->maximumDate(), QDate(2026, 3, 14));
    EXPECT_EQ(dialog->startEdit()->date(), QDate(2025, 12, 12));
    dialog->reject();
}

TEST_F(HandoverNotesScreenTest, TheIntervalDialogTakesWholeMinutesFrom5To1440)
{
    auto *screen = open();
    struct Case
    {
        QString typed;
        // The number that must reach the source, or nullopt when the dialog itself has to refuse.
        // The cases sit on both sides of the limits: 5 and 1440 pass, 4 and 1441 do not.
        std::optional<qint64> sent;
    };
    const Case cases[] = {
        {u" 30 "_s, 30},           {u"5"_s, 5},
        {u"1440"_s, 1440},         {u"4"_s, std::nullopt},
        {u"1441"_s, std::nullopt}, {u"30.5"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        source.saved.clear();
        screen->intervalAction()->trigger();
        auto *dialog = dialogNamed<IntervalDialog>(u"intervalDialog"_s);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->field()->edit()->text(), u"60"_s);
        // Selects the loaded 60 so that typing replaces it; otherwise "5" would be added to it.
        dialog->field()->edit()->selectAll();
        QTest::keyClicks(dialog->field()->edit(), c.typed);
        // Typing an empty text presses no key and would leave the selected 60 in place, so the
        // empty case clears the field directly.
        if (c.typed.isEmpty())
            dialog->field()->edit()->clear();
        dialog->saveButton()->click();
        if (c.sent) {
            // The dialog may be deleted as it closes. The guarded pointer then turns null, while
            // the plain one could no longer be used.
            QPointer<IntervalDialog> gone(dialog);
            ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
            EXPECT_EQ(source.saved, QList<qint64>{*c.sent});
        } else {
            EXPECT_EQ(dialog->findChild<QLabel *>(u"intervalMinutesError"_s)->text(),
                      u"Enter a whole number of minutes between 5 and 1440."_s);
            EXPECT_TRUE(source.saved.isEmpty());
            // A refused value leaves the dialog open. It is closed here so that the next round
            // finds its own dialog under the same name.
            dialog->reject();
            settle();
        }
    }

    source.saveError = std::make_exception_ptr(RotaApiException(422, u"The interval is 5 to 1440 minutes."_s));
    screen->intervalAction()->trigger();
    auto *dialog = dialogNamed<IntervalDialog>(u"intervalDialog"_s);
    ASSERT_TRUE(dialog);
    QPointer<IntervalDialog> failing(dialog);
    // The untouched 60 passes the dialog's own check, so the refusal comes from the source. The
    // dialog closes and the server's sentence goes to the message bar.
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !failing || !failing->isVisible(); }));
    EXPECT_EQ(bar(), u"The interval is 5 to 1440 minutes."_s);

    clearBar();
    // Now the current value cannot be read, which is a failure before there is anything to edit;
    // the bar gets a general sentence.
    source.intervalError = std::make_exception_ptr(std::runtime_error("offline"));
    screen->intervalAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not load the interval setting. Please try again."_s); // "offline" is the log's
}

TEST_F(HandoverNotesScreenTest, PrintsWhatTheViewShows)
{
    QObject sectorGate;
    source.sectorGate = &sectorGate;
    HandoverNoteModel rose = note(u"rose"_s, local(3, 14, 9));
    rose.siteId = u"srv-c1"_s;
    source.range = {rose};
    source.completionList = {completion(u"c1"_s)};
    auto *screen = show(new HandoverNotesScreen(host.get(), &source));
    settle();
    // The notes are still held back by the gate, so printing is refused with a message and nothing
    // is sent.
    screen->printNotes();
    EXPECT_EQ(bar(), u"Cannot print - the notes have not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());
    source.sectorGate = nullptr;
    sectorGate.setObjectName(u"open"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"c:c1"_s) >= 0; }));

    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Notes"_s);
    screen->printNotes();
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 1; }));
    // These names refer into the list of prints, whose storage may move when the next one is
    // appended. They are read out before the second print for that reason.
    const auto &[pack, packFile] = source.printed.first();
    EXPECT_EQ(packFile, u"notes-20260314.pdf"_s);
    EXPECT_EQ(pack.title, u"Notes"_s);
    EXPECT_EQ(pack.headers, (QStringList{u"Field"_s, u"Detail"_s}));
    EXPECT_TRUE(pack.landscape);
    EXPECT_TRUE(
        pack.subtitle.startsWith(u"11 Mar 2026 - 14 Mar 2026 \u00b7 1 note \u00b7 1 checklist completion \u00b7 "_s))
        << pack.subtitle.toStdString();
    // One section for the note and one for the completion.
    ASSERT_EQ(pack.sections.size(), 2);
    EXPECT_TRUE(pack.sections.first().title.startsWith(u"Handover \u2014 Rose House \u00b7 Ann Lee"_s));

    screen->byClientView()->click();
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Notes by Client"_s);
    // The filter is expected to narrow the print too and to be named in its subtitle.
    choose(screen->clientFilter(), u"Rose House"_s);
    screen->printNotes();
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 2; }));
    const auto &[byClient, byClientFile] = source.printed.last();
    EXPECT_EQ(byClientFile, u"notes-by-client-20260314.pdf"_s);
    EXPECT_EQ(byClient.title, u"Notes by Client"_s);
    EXPECT_EQ(byClient.subtitle, u"1 note \u00b7 filtered by client Rose House"_s);
    EXPECT_EQ(byClient.headers, (QStringList{u"Type"_s, u"When"_s, u"Logged by"_s}));

    source.printError = std::make_exception_ptr(std::runtime_error("printer offline"));
    // The bar may still hold the refusal from the start of the test, so the wait below compares
    // the full text instead of asking for any message.
    screen->printNotes();
    // "printer offline" is the log's.
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Error generating PDF. Please try again."_s; }))
        << bar().toStdString();
    EXPECT_TRUE(screen->printAction()->isEnabled());
}

TEST_F(HandoverNotesScreenTest, ThePrintsRowsAreBuiltOffTheWindowsThread)
{
    HandoverNoteModel rose = note(u"rose"_s, local(3, 14, 9));
    rose.siteId = u"srv-c1"_s;
    source.range = {rose};
    source.completionList = {completion(u"c1"_s)};
    auto *screen = show(new HandoverNotesScreen(host.get(), &source));
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowOf(u"c:c1"_s) >= 0; }));

    QList<QThread *> builtOn;
    // The observer runs on another thread than the test, so its list needs a lock.
    QMutex builtOnGuard;
    // The observer is reached through a shared reference and captures two local variables, so it
    // has to be taken out again before they go out of scope.
    handoverPrintRowsObserver() = [&] {
        const QMutexLocker lock(&builtOnGuard);
        builtOn << QThread::currentThread();
    };
    screen->printNotes();
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 1; }));
    screen->byClientView()->click();
    screen->printNotes();
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 2; }));
    handoverPrintRowsObserver() = nullptr;

    // One entry for each print, the log and the by-client view, which shows that both paths go
    // through the observed step.
    ASSERT_EQ(builtOn.size(), 2);
    for (QThread *thread : builtOn)
        EXPECT_NE(thread, screen->thread());
    // The names were looked up on the window's thread and reach the rows.
    EXPECT_TRUE(
        source.printed.first().first.sections.first().title.startsWith(u"Handover \u2014 Rose House \u00b7 Ann Lee"_s));
    ASSERT_FALSE(source.printed.last().first.sections.isEmpty());
    EXPECT_EQ(source.printed.last().first.sections.first().title, u"Rose House"_s);
}

// A note saved here shows at once (the log reads the notes without waiting for the poll) and, when it falls
// in the range shown, it is selected and scrolled into view; one outside the range is read but not chased.
TEST_F(HandoverNotesScreenTest, ASavedNoteInTheRangeIsSelectedAndScrolledTo)
{
    // Forty notes between 09:00 and 09:39, more than one screenful, so that the last row can be
    // seen only after scrolling.
    for (int i = 0; i < 40; ++i)
        source.range << note(u"old-%1"_s.arg(i), local(3, 14, 9, i));
    HandoverNotesScreen *screen = open();
    ASSERT_EQ(source.rangeCalls.size(), 1);
    QListView *list = screen->list();

    // The new note is the oldest of the day, so it is listed last, far below the first screenful.
    const HandoverNoteModel saved = note(u"new"_s, local(3, 14, 0, 5));
    // Added to the source as well, because showSaved() leads to a new read and the row has to come
    // from that answer.
    source.range << saved;
    screen->showSaved(saved);
    ASSERT_TRUE(waitUntil([&] { return source.rangeCalls.size() == 2; })) << "read at once, not at the next tick";
    settle();
    const int row = screen->model()->rowOf(u"n:new"_s);
    ASSERT_GE(row, 0);
    const QModelIndex index = screen->model()->index(row, 0);
    EXPECT_EQ(list->currentIndex(), index);
    EXPECT_TRUE(list->selectionModel()->isSelected(index));
    // Touching the viewport is enough; the row need not be visible in full.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(index))) << "scrolled into view";

    // Outside the range shown: the log still reads at once, and the selection stays where it was.
    const HandoverNoteModel elsewhere = note(u"march-1"_s, local(3, 1, 12));
    // This note is not in the source's list, so the read brings the same rows as before and the
    // earlier index can still be compared.
    screen->showSaved(elsewhere);
    ASSERT_TRUE(waitUntil([&] { return source.rangeCalls.size() == 3; }));
    settle();
    EXPECT_EQ(list->currentIndex(), index);
}

} // namespace TAVRIN_UNIT
} // namespace
