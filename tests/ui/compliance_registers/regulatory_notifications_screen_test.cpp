// The statutory notifications register over a scripted source: the board's buckets and day counts, the
// actions each status offers, failures worded for people, printing only a loaded register, the raise,
// filing, decision and form dialogs, the duty-of-candour section with its steps and full list, and the long
// lists as painted rows whose chosen record opens its card (changed in place on a reload).
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance_registers/notification_dialogs.h"
#include "app/ui/screens/compliance_registers/regulatory_notifications_screen.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/ui/compliance_registers/fake_register_sources.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// The time defaults to noon for tests that care about the day alone.
UkWallClock wall(int y, int m, int d, int h = 12, int min = 0)
{
    return UkWallClock::at(QDate(y, m, d), QTime(h, min));
}

// A notification identified on 28 June 2026 at 09:30 UK time, with no deadline or filing details;
// tests add those they need. The id ends the label, so labels differ between records.
RegulatoryNotification notice(const QString &id, const QString &status = u"due"_s)
{
    RegulatoryNotification n;
    n.id = id;
    n.label = u"Fall in the lounge "_s + id;
    n.notificationType = u"reg18_serious_injury"_s;
    n.authority = u"cqc"_s;
    n.status = status;
    n.identifiedAt = wall(2026, 6, 28, 9, 30);
    return n;
}

// The day count is signed: -1 is a day past the deadline, 0 is today, and no value means there is
// nothing to count. The bucket text travels with the entry and is separate from the board list a
// test puts it in.
NotificationDueEntry entry(const QString &id, std::optional<qint64> days, const QString &bucket = u"later"_s)
{
    return NotificationDueEntry{notice(id), days, bucket};
}

// 10:00 UTC is 11:00 in the UK in June, so the note falls on 29 June in either zone.
HandoverNoteModel note(const QString &id)
{
    HandoverNoteModel n;
    n.id = id;
    n.noteType = HandoverNoteType::incident;
    n.noteTypeText = u"incident"_s;
    n.createdAt = QDateTime(QDate(2026, 6, 29), QTime(10, 0), Qt::UTC);
    return n;
}

// The detail is passed as the server's raw text, so a test can hand in a JSON body and check what
// the screen makes of it.
std::exception_ptr refusal(const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(409, detail));
}

class RegulatoryNotificationsTest : public testsupport::ScreenHostFixture
{
protected:
    // Fixes today for the whole test. The expected texts and file names rest on it being 1 July
    // 2026, later than 09:00.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    registerstest::ScriptedNotifications source;

    RegulatoryNotificationsScreen *open()
    {
        auto *screen = show(new RegulatoryNotificationsScreen(source, host.get()));
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function returning
        // void and this one returns the screen.
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        settle();
        return screen;
    }
    template<typename W = QWidget>
    static W *part(RegulatoryNotificationsScreen *screen, const QString &name)
    {
        // A card closed or built afresh goes once the event is over: what is left is what is shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Returns the first match, or null when there is none; the tests use the null to show that
        // something is not on the page.
        return screen->page()->findChild<W *>(name);
    }
    static QString textOf(RegulatoryNotificationsScreen *screen, const QString &name)
    {
        const QLabel *label = part<QLabel>(screen, name);
        // A missing label gives a text that names it, so the comparison fails readably instead of
        // the test crashing on a null pointer.
        return label ? label->text() : u"<missing "_s + name + u">"_s;
    }
    static void press(RegulatoryNotificationsScreen *screen, const QString &name)
    {
        QPushButton *button = part<QPushButton>(screen, name);
        // A fatal failure here leaves this helper but not the test that called it, so the caller
        // runs on without the click.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    /// The subtitle lines of a list's row of `id`.
    template<typename T>
    static QString linesOf(RecordListPane<T> *list, const QString &id)
    {
        // The row is one of the list's own model, not of the proxy its view shows, so a sorted or
        // filtered view would not affect the lookup.
        const int row = list->model()->rowOf(id);
        return row < 0 ? u"<no row "_s + id + u">"_s : list->model()->index(row).data(TileRoles::subtitle).toString();
    }
    /// The keys of a card's actions, in button order.
    static QStringList actionsOf(RegulatoryNotificationsScreen *screen, const QString &id)
    {
        QStringList keys;
        // The closing dash belongs to the stem: for the id "n1", "regnotif-action-n1-due" is cut
        // to "due", and a button of "n10" would not match.
        const QString stem = u"regnotif-action-"_s + id + u"-"_s;
        QWidget *card = part(screen, u"regnotif-card-"_s + id);
        if (!card)
            return {u"<no card>"_s};
        for (QPushButton *b : card->findChildren<QPushButton *>())
            if (b->objectName().startsWith(stem))
                keys << b->objectName().mid(stem.size());
        return keys;
    }
};

// Covers the split of the board into headings and the wording of the day count at its turning
// points: past, today, one day, several days and none.
TEST_F(RegulatoryNotificationsTest, TheBoardListsEachBucketWithItsDayCounts)
{
    source.board.asAt = QDate(2026, 7, 1);
    // Both entries arrive in the overdue list, but the second has no event date to count from. The
    // screen is to move it under its own heading, which is why each heading below counts 1 and not
    // 2.
    source.board.overdue = {entry(u"late"_s, -1, u"overdue"_s),
                            entry(u"undated"_s, std::nullopt, u"immediate_no_event_date"_s)};
    source.board.overdue[1].notification.dueImmediately = true;
    source.board.dueToday = {entry(u"today"_s, 0, u"due_today"_s)};
    source.board.dueThisWeek = {entry(u"one"_s, 1, u"due_this_week"_s), entry(u"four"_s, 4, u"due_this_week"_s)};
    // This entry comes in the later list with the bucket "no_deadline", so it must appear under
    // the heading for no stated deadline and leave the later heading out altogether.
    source.board.later = {entry(u"open"_s, std::nullopt, u"no_deadline"_s)};
    RegulatoryNotificationsScreen *screen = open();

    EXPECT_EQ(textOf(screen, u"regnotif-as-at"_s), u"As at 01 Jul 2026"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-bucket-immediate"_s), u"Without delay — add the date it happened (1)"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-bucket-overdue"_s), u"Overdue (1)"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-bucket-week"_s), u"Due this week (2)"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-bucket-none"_s), u"No stated deadline (1)"_s);
    EXPECT_EQ(part(screen, u"regnotif-bucket-later"_s), nullptr);
    // -1 and 1 both take the singular "day", 4 takes the plural, and 0 has words of its own. Only
    // the missed deadline has the danger tone.
    const QList<std::tuple<QString, QString, QString>> chips{{u"late"_s, u"1 day past the deadline"_s, u"danger"_s},
                                                             {u"today"_s, u"Deadline today"_s, u"secondary"_s},
                                                             {u"one"_s, u"1 day left"_s, u"secondary"_s},
                                                             {u"four"_s, u"4 days left"_s, u"secondary"_s}};
    for (const auto &[id, text, tone] : chips) {
        const QLabel *chip = part<QLabel>(screen, u"regnotif-chip-"_s + id + u"-days"_s);
        ASSERT_NE(chip, nullptr) << id.toStdString();
        EXPECT_EQ(chip->text(), text);
        EXPECT_EQ(chip->property("tone").toString(), tone) << id.toStdString();
    }
    // Without a day count there is no chip at all, rather than an empty one or a zero that would
    // read as due today.
    EXPECT_EQ(part(screen, u"regnotif-chip-open-days"_s), nullptr);
    // The undated entry gets this chip in place of a day count.
    EXPECT_EQ(textOf(screen, u"regnotif-chip-undated-immediate"_s), u"Without delay"_s);
    EXPECT_EQ(part(screen, u"regnotif-board-empty"_s), nullptr);
}

// Goes through the statuses one by one. Work still to be done stands on the board as cards; what
// has been filed or decided stands in the settled list, where a card must be opened before its
// actions can be read.
TEST_F(RegulatoryNotificationsTest, EachStatusOffersOnlyTheActionsThatKeepTheRecordTrue)
{
    RegulatoryNotification filed = notice(u"filed"_s, u"submitted"_s);
    filed.submittedAt = wall(2026, 6, 29, 14, 0);
    // The channel is left empty on purpose, to see that the gap is spelled out as "Not recorded".
    filed.submissionChannel = QString();
    source.list = {notice(u"due"_s), filed, notice(u"acked"_s, u"acknowledged"_s),
                   notice(u"decided"_s, u"not_reportable"_s), notice(u"odd"_s, u"under_review"_s)};
    // The draft is on the board alone, while the five records above are in the register alone, so
    // each part of the screen can be checked by itself.
    source.board.dueToday = {entry(u"draft"_s, 0)};
    source.board.dueToday[0].notification.status = u"draft"_s;
    RegulatoryNotificationsScreen *screen = open();

    // A draft can still be marked due, filed or decided against. The comparison includes the order
    // of the buttons.
    EXPECT_EQ(actionsOf(screen, u"draft"_s), (QStringList{u"form"_s, u"due"_s, u"filing"_s, u"notreportable"_s}));
    // A settled notification is a row; its card, with its actions, opens when the row is chosen.
    EXPECT_EQ(part(screen, u"regnotif-card-filed"_s), nullptr);
    // A filed notification can be acknowledged but not filed again, and an acknowledged one has
    // just its form left. A decision not to report stays open to change: it can still be filed, or
    // decided anew.
    const QList<std::pair<QString, QStringList>> settled{{u"filed"_s, {u"form"_s, u"ack"_s}},
                                                         {u"acked"_s, {u"form"_s}},
                                                         {u"decided"_s, {u"form"_s, u"filing"_s, u"notreportable"_s}}};
    for (const auto &[id, actions] : settled) {
        screen->openSettled(id);
        EXPECT_EQ(actionsOf(screen, id), actions) << id.toStdString();
    }
    // "due" stands only on the board; an unknown status is settled and shown in words.
    EXPECT_EQ(part(screen, u"regnotif-card-due"_s), nullptr);
    // The record is in the register but its status is unsettled, so it gets no row; it was not put
    // on the board either, so it has no card.
    EXPECT_EQ(screen->settledList()->model()->rowOf(u"due"_s), -1);
    screen->openSettled(u"odd"_s);
    // The screen has no wording for "under_review", so the raw status is made readable: the
    // underscore becomes a space and the first letter a capital.
    EXPECT_EQ(textOf(screen, u"regnotif-chip-odd-status"_s), u"Under review"_s);
    EXPECT_TRUE(linesOf(screen->settledList(), u"odd"_s).startsWith(u"Care Quality Commission · Under review\n"_s))
        << linesOf(screen->settledList(), u"odd"_s).toStdString();
    // Four of the five records: filed, acked, decided and odd. The one that is due is not counted.
    EXPECT_EQ(textOf(screen, u"regnotif-settled-heading"_s), u"Filed and decided (4)"_s);
    EXPECT_EQ(screen->settledList()->model()->rowCount(), 4);
    // A filed notification with an empty channel says so after the instant, on its card and its row.
    EXPECT_EQ(linesOf(screen->settledList(), u"filed"_s),
              u"Care Quality Commission · Filed\nFiled by a person: 29 Jun 2026, 14:00 · Not recorded"_s);
    screen->openSettled(u"filed"_s);
    EXPECT_EQ(part(screen, u"regnotif-card-acked"_s), nullptr); // one card open at a time
    QWidget *card = part(screen, u"regnotif-card-filed"_s);
    ASSERT_NE(card, nullptr);
    // The card's texts are gathered because the line sought is in a label without a name known
    // here; on failure the whole collection is printed.
    QStringList texts;
    for (const QLabel *l : card->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u"29 Jun 2026, 14:00 · Not recorded"_s)) << texts.join(u" | "_s).toStdString();
}

// The same button is pressed twice, first refused and then accepted, so the two outcomes differ in
// nothing but the source's answer.
TEST_F(RegulatoryNotificationsTest, AFailedActionIsWordedForPeopleAndReloadsNothing)
{
    source.board.dueToday = {entry(u"n1"_s, 0)};
    // `entry` makes a notification that is already due; as a draft it offers the button that marks
    // it due.
    source.board.dueToday[0].notification.status = u"draft"_s;
    RegulatoryNotificationsScreen *screen = open();
    // Opening the screen has already loaded the board, so later loads are counted from this number
    // and not from zero.
    const qsizetype loads = source.calls.count(u"board"_s);
    // The readable sentence sits inside a nested detail object beside an error code. The sentence
    // alone must reach the user, without the code or the JSON around it.
    source.actionError =
        refusal(uR"({"detail":{"error":"REGULATOR_SCOPE","reason":"This service is regulated in Wales."}})"_s);
    press(screen, u"regnotif-action-n1-due"_s);
    ASSERT_TRUE(waitUntil([&] { return !screen->errorText().isEmpty(); }));
    EXPECT_EQ(screen->errorText(), u"This service is regulated in Wales."_s);
    // The one message appears in three places: the screen's error text, the bar and the label on
    // the page.
    EXPECT_EQ(bar(), u"This service is regulated in Wales."_s);
    EXPECT_EQ(textOf(screen, u"regnotif-error"_s), u"This service is regulated in Wales."_s);
    // An unchanged count shows that the failed action did not fetch the board again.
    EXPECT_EQ(source.calls.count(u"board"_s), loads);

    source.actionError = nullptr;
    press(screen, u"regnotif-action-n1-due"_s);
    // Success is followed by exactly one more load, after which the old message must be gone.
    ASSERT_TRUE(waitUntil([&] { return source.calls.count(u"board"_s) == loads + 1 && !screen->isLoading(); }));
    EXPECT_TRUE(source.calls.contains(u"markDue n1"_s));
    EXPECT_EQ(screen->errorText(), QString());
}

// Three stages on one screen: a failed load that blocks printing, a full register that prints two
// reports, and one without candour records that prints a single report.
TEST_F(RegulatoryNotificationsTest, PrintingWaitsForALoadThenPrintsTheRegisterAndOutstandingCandour)
{
    source.loadError = std::make_exception_ptr(RotaApiTimeoutException());
    RegulatoryNotificationsScreen *screen = open();
    EXPECT_EQ(screen->errorText(), u"The request timed out. Please check your connection and try again."_s);
    // After a failed load the list stands empty with a count of 0, which looks the same as a
    // register with no entries. Printing therefore has to depend on a completed load and not on
    // the rows.
    EXPECT_EQ(textOf(screen, u"regnotif-settled-heading"_s), u"Filed and decided (0)"_s);
    EXPECT_NE(part(screen, u"regnotif-settled-empty"_s), nullptr);
    screen->print();
    EXPECT_EQ(bar(), u"Cannot print - the register has not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    RegulatoryNotification missed = notice(u"a"_s);
    missed.deadlineAt = wall(2026, 6, 30, 17, 0);
    RegulatoryNotification missedToo = notice(u"b"_s);
    // This deadline is on the clock's own day but earlier than its hour. With the one of 30 June
    // it makes 2 past the deadline, which shows that the time counts and not just the date; the
    // one of 3 July is still ahead.
    missedToo.deadlineAt = wall(2026, 7, 1, 9, 0);
    RegulatoryNotification later = notice(u"c"_s);
    later.deadlineAt = wall(2026, 7, 3, 9, 0);
    source.list = {missed, missedToo, later};
    DutyOfCandourRecord record;
    record.id = u"r1"_s;
    // The scripted board exists by default, so it can be written to without being created first.
    source.candour->records = {record};
    source.loadError = nullptr;
    screen->reload();
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
    screen->print();
    // The register goes out first and the candour records second; the checks below rely on that
    // order.
    ASSERT_TRUE(waitUntil([&] { return source.printed.size() == 2; }));
    EXPECT_EQ(source.printed[0].title, u"Statutory Notifications"_s);
    EXPECT_EQ(source.printed[0].subtitle,
              u"3 notifications · 2 past deadline and not filed · 1 duty-of-candour record"_s);
    EXPECT_EQ(source.printed[0].headers.size(), 11);
    EXPECT_TRUE(source.printed[0].landscape);
    // The first row is the deadline of 30 June at 17:00, and the mark for a missed deadline is
    // printed in the same cell.
    EXPECT_EQ(source.printed[0].sections[0].rows[0][4], u"30 Jun 2026 17:00 — MISSED"_s);
    EXPECT_EQ(source.printed[1].title, u"Duty of Candour Records"_s);
    // The date in the file names is the fixed clock's day.
    EXPECT_EQ(source.printedNames,
              (QStringList{u"statutory-notifications-2026-07-01.pdf"_s, u"duty-of-candour-2026-07-01.pdf"_s}));

    source.candour->records.clear();
    source.printed.clear();
    screen->reload();
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
    screen->print();
    ASSERT_TRUE(waitUntil([&] { return !source.printed.isEmpty(); }));
    // The first report is already there; this leaves time for an unwanted second one to arrive
    // before the count is checked.
    settle();
    EXPECT_EQ(source.printed.size(), 1);
}

// Follows the type list as the chosen note changes: full without a note, narrowed by suggestions,
// unchanged by an empty answer, and full again when the note is taken away.
TEST_F(RegulatoryNotificationsTest, RaisingOffersSuggestionsForTheChosenNoteOnly)
{
    // The two notes have the same kind and date, so their texts in the list are alike and the test
    // picks them by id.
    source.notes = {note(u"n1"_s), note(u"n2"_s)};
    source.suggestions.insert(u"n1"_s, NotificationSuggestions{u"n1"_s,
                                                               std::nullopt,
                                                               {{u"police_case"_s, u"Police case"_s, u"Reg 18(2)(f)"_s},
                                                                {u"other"_s, u"Other notification"_s, QString()}},
                                                               std::nullopt,
                                                               std::nullopt});
    // An answer with no suggestions, which is a different case from having no note chosen: the
    // hint is shown but the type list stays whole.
    source.suggestions.insert(u"n2"_s, NotificationSuggestions{u"n2"_s, std::nullopt, {}, std::nullopt, std::nullopt});
    RegulatoryNotificationsScreen *screen = open();
    screen->raiseAction()->trigger();
    auto *dialog = dialogNamed<RaiseNotificationDialog>(u"raiseNotificationDialog"_s);
    ASSERT_NE(dialog, nullptr);
    auto *type = dialog->findChild<QComboBox *>(u"raiseNotificationDialogType"_s);
    auto *hint = dialog->findChild<QLabel *>(u"raiseNotificationDialogHint"_s);
    auto *notePick = dialog->findChild<QComboBox *>(u"raiseNotificationDialogNote"_s);
    ASSERT_NE(notePick, nullptr);
    EXPECT_EQ(notePick->itemText(0), u"Not from a note"_s);
    EXPECT_EQ(notePick->itemText(1), u"Incident Report · 29 Jun"_s);
    // The full list of types, the measure for the later checks: 14 entries mean no suggestions are
    // applied, 2 mean those of n1 are.
    EXPECT_EQ(type->count(), 14);
    EXPECT_EQ(type->currentText(), u"Death of a person using the service (CQC reg 16)"_s);
    EXPECT_FALSE(hint->isVisible());

    // An answer for a note no longer chosen is dropped.
    auto gate = std::make_shared<registerstest::Gate>();
    source.suggestionGates.insert(u"n1"_s, gate);
    // The request for n1 is held at its gate while n2 is chosen and answered, so the older answer
    // arrives last. If it were applied, the list would shrink to the 2 types of a note that is no
    // longer selected.
    dialog->pickNote(u"n1"_s);
    dialog->pickNote(u"n2"_s);
    settle();
    gate->release();
    settle();
    EXPECT_EQ(type->count(), 14);
    EXPECT_TRUE(hint->isVisible()); // an empty list of suggestions still shows the hint

    // With the gate gone n1 is answered at once, and its suggestions now have to take effect
    // because it is the current choice.
    source.suggestionGates.clear();
    dialog->pickNote(u"n1"_s);
    ASSERT_TRUE(waitUntil([&] { return type->count() == 2; }));
    // The first suggestion becomes the selected type, and its legal basis is shown with it.
    EXPECT_EQ(dialog->effectiveType(), u"police_case"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"raiseNotificationDialogBasis"_s)->text(), u"Reg 18(2)(f)"_s);

    dialog->pickNote(std::nullopt);
    settle();
    EXPECT_EQ(type->count(), 14);
    EXPECT_FALSE(hint->isVisible());
    // The selection returns to the first type of the full list, so a suggested type does not
    // linger after its note is removed.
    EXPECT_EQ(dialog->effectiveType(), u"reg16_death_of_service_user"_s);

    // Spaces count as no description. The body below therefore holds the type and nothing else,
    // with no blank or null field sent along.
    dialog->findChild<QPlainTextEdit *>(u"raiseNotificationDialogDescription"_s)->setPlainText(u"   "_s);
    dialog->findChild<QPushButton *>(u"raiseNotificationDialogRaise"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return source.createdBodies.size() == 1; }));
    EXPECT_EQ(source.createdBodies[0], QByteArray(R"({"notification_type":"reg16_death_of_service_user"})"));
    // The missing note id shows that the draft went through `create` and not `createFromNote`.
    EXPECT_EQ(source.createdFromNotes[0], std::nullopt);
}

// Tries the dialog first with blanks and then with padded text, so both the check and the trimming
// are seen.
TEST_F(RegulatoryNotificationsTest, ADecisionNotToReportNeedsAReasonAndGoesTrimmed)
{
    source.board.dueToday = {entry(u"n1"_s, 0)};
    RegulatoryNotificationsScreen *screen = open();
    press(screen, u"regnotif-action-n1-notreportable"_s);
    auto *dialog = dialogNamed<SingleFieldDialog>(u"singleFieldDialog"_s);
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QPlainTextEdit *>(u"singleFieldDialogField"_s);
    field->setPlainText(u"   "_s);
    dialog->findChild<QPushButton *>(u"singleFieldDialogConfirm"_s)->click();
    EXPECT_EQ(dialog->errorText(), u"Recording a decision not to report requires a reason."_s);
    // The dialog stays open after the refusal, so the user can correct the reason in place.
    EXPECT_TRUE(dialog->isVisible());
    field->setPlainText(u"  No harm came to anyone.  "_s);
    dialog->findChild<QPushButton *>(u"singleFieldDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !source.reasons.isEmpty(); }));
    // Comparing the whole list also shows that the first press sent nothing: it holds one reason,
    // without the outer spaces.
    EXPECT_EQ(source.reasons, (QStringList{u"No harm came to anyone."_s}));
}

// Sets each field away from its default, so what arrives at the source must come from the dialog's
// input.
TEST_F(RegulatoryNotificationsTest, TheFilingRecordsTheUkDayPickedAndTheReferenceAsTyped)
{
    source.board.dueToday = {entry(u"n1"_s, 0)};
    RegulatoryNotificationsScreen *screen = open();
    press(screen, u"regnotif-action-n1-filing"_s);
    auto *dialog = dialogNamed<RecordFilingDialog>(u"recordFilingDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // Before anything is picked the dialog proposes the clock's day.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"recordFilingDialogFiledOn"_s)->text(), u"Filed on 1 Jul 2026"_s);
    dialog->setFiledDay(QDate(2026, 6, 12));
    dialog->findChild<QComboBox *>(u"recordFilingDialogChannel"_s)->setCurrentIndex(3);
    dialog->findChild<QLineEdit *>(u"recordFilingDialogReference"_s)->setText(u" CQC-778 "_s);
    dialog->findChild<QPushButton *>(u"recordFilingDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !source.filings.isEmpty(); }));
    EXPECT_EQ(source.filings[0].channel, u"telephone"_s);
    // The reference keeps its outer spaces, unlike the reason for not reporting, which is trimmed.
    EXPECT_EQ(source.filings[0].reference, u" CQC-778 "_s);
    // The dialog picks a day without a time, and the filing is placed at noon in the UK. On 12
    // June the UK is an hour ahead of UTC, so 12:00 there is 11:00 UTC.
    EXPECT_EQ(source.filings[0].at, QDateTime(QDate(2026, 6, 12), QTime(11, 0), Qt::UTC));
}

TEST_F(RegulatoryNotificationsTest, ThePrefilledFormShowsItsSourcesAndCopiesPlainText)
{
    source.board.dueToday = {entry(u"n1"_s, 0)};
    // One field has a value and a source, the other has neither, so the full wording and the one
    // for gaps are both shown.
    source.prefilled = PrefilledNotificationForm{
        u"Statutory notification: serious injury"_s,
        u"File through the provider portal."_s,
        {{u"Date of incident"_s, u"28 June 2026"_s, u"care note"_s}, {u"Injury"_s, std::nullopt, QString()}},
        u"Nothing is sent from Tavrin."_s};
    RegulatoryNotificationsScreen *screen = open();
    press(screen, u"regnotif-action-n1-form"_s);
    auto *dialog = dialogNamed<PrefilledFormDialog>(u"prefilledFormDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The source is joined to the field's label; the second label stands alone because its source
    // is empty.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"prefilledFormLabel0"_s)->text(),
              u"Date of incident · from the care note"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"prefilledFormLabel1"_s)->text(), u"Injury"_s);
    // A missing value is stated in words, so it cannot be mistaken for a field that failed to
    // show.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"prefilledFormValue1"_s)->text(), u"Not recorded"_s);
    dialog->findChild<QPushButton *>(u"prefilledFormDialogCopy"_s)->click();
    // Compared with the form's own plain text, so the test checks that the dialog copies exactly
    // that and does not fix its layout here.
    EXPECT_EQ(QApplication::clipboard()->text(), source.prefilled.asPlainText());
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Copied. Paste it into the form."_s);

    // An error of a general type, whose text "lost" means nothing to a user: the screen must give
    // its general message instead.
    source.formError = std::make_exception_ptr(std::runtime_error("lost"));
    dialog->findChild<QPushButton *>(u"prefilledFormDialogClose"_s)->click();
    // The first dialog has to be gone before the form is asked for again.
    settle();
    press(screen, u"regnotif-action-n1-form"_s);
    ASSERT_TRUE(waitUntil([&] { return !screen->errorText().isEmpty(); }));
    EXPECT_EQ(screen->errorText(), u"Something went wrong. Please try again."_s);
}

// Walks one record through its life on the screen: opening it, an unknown step, recording a step,
// the full list with its single fetch, a second write and a new record. The stages build on one
// another, so their order matters.
TEST_F(RegulatoryNotificationsTest, CandourStepsAreRecordedByKeyAndTheFullListIsFetchedWhenShown)
{
    DutyOfCandourRecord record;
    record.id = u"r1"_s;
    // The start of 1970 stands for a date that was never set; the row below must read "Not
    // recorded" and not show that day.
    record.identifiedAt = UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0));
    // The three steps are the three cases: still open, already done, and a key the app has no way
    // to record.
    record.steps = {CandourStep{u"notified_at"_s, u"Relevant person told"_s, std::nullopt},
                    CandourStep{u"apology_given_at"_s, u"Apology given"_s, wall(2026, 7, 1, 9, 5)},
                    CandourStep{u"mystery_step"_s, u"Mystery step"_s, std::nullopt}};
    // The unknown step has no date either but is not listed here, so the line of open steps names
    // `notified_at` alone: it follows this list and not the missing dates.
    record.outstandingSteps = {u"notified_at"_s};
    source.candour->records = {record};
    // The same record is in the outstanding list and in the full one, which later lets its card
    // stand open in both.
    source.allCandour = {record};
    RegulatoryNotificationsScreen *screen = open();

    EXPECT_TRUE(textOf(screen, u"regnotif-candour-notice"_s).startsWith(u"Tavrin records the steps a provider took"_s));
    // The outstanding record is a row saying what is still open; chosen, its card opens beside it.
    EXPECT_EQ(part(screen, u"regnotif-candour-card-r1"_s), nullptr);
    EXPECT_EQ(screen->candourList()->model()->index(0).data(TileRoles::accent).toString(),
              u"Still open: notified_at"_s);
    EXPECT_EQ(linesOf(screen->candourList(), u"r1"_s), u"Identified: Not recorded"_s);
    screen->openCandour(u"r1"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-candour-person-r1"_s), u"Relevant person not yet recorded"_s);
    EXPECT_EQ(textOf(screen, u"regnotif-candour-outstanding-r1"_s), u"Still open: notified_at"_s);
    // A step that has its date offers no button to record it again.
    EXPECT_EQ(part(screen, u"regnotif-candour-step-r1-apology_given_at-record"_s), nullptr);

    press(screen, u"regnotif-candour-step-r1-mystery_step-record"_s);
    settle();
    EXPECT_EQ(bar(), u"This version of Tavrin cannot record the \"Mystery step\" step. Update the app."_s);
    // The unknown step ends with the message: no date is asked for that could not be saved.
    EXPECT_EQ(screen->findChild<DatePickerDialog *>(u"regnotif-candour-date"_s), nullptr);

    press(screen, u"regnotif-candour-step-r1-notified_at-record"_s);
    auto *picker = dialogNamed<DatePickerDialog>(u"regnotif-candour-date"_s);
    ASSERT_NE(picker, nullptr);
    // The picker is confirmed as it opens, so the value sent is its default.
    picker->findChild<QPushButton *>(u"regnotif-candour-dateOk"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !source.candourUpdates.isEmpty(); }));
    ASSERT_TRUE(source.candourUpdates[0].second.notifiedAt.has_value());
    // The default is the clock's current moment. The check takes the distance in either direction
    // and allows under a minute, in case seconds are dropped.
    EXPECT_LT(std::abs(source.candourUpdates[0].second.notifiedAt->secsTo(testsupport::fixedNow())), 60);
    // The write reloads the register; the full list is not opened until that has ended.
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));

    // Shown, hidden and shown again: one fetch; a write drops the held list.
    press(screen, u"regnotif-candour-showall"_s);
    // The caption appears when the fetched list is shown, so waiting for it is waiting for the
    // fetch.
    ASSERT_TRUE(waitUntil([&] { return part(screen, u"regnotif-candour-all-caption"_s) != nullptr; }));
    press(screen, u"regnotif-candour-showall"_s);
    settle();
    press(screen, u"regnotif-candour-showall"_s);
    settle();
    // The second showing used the list already held.
    EXPECT_EQ(source.calls.count(u"allCandour"_s), 1);
    EXPECT_EQ(screen->allCandourList()->model()->rowCount(), 1);
    // Open in both lists (the outstanding card stays open across the reloads), the record's keys stand twice.
    screen->openCandour(u"r1"_s, true);
    // Cards replaced by the reloads may still await deletion and would be counted; they are
    // cleared first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen->page()->findChildren<QWidget *>(u"regnotif-candour-card-r1"_s).size(), 2);
    // With two cards open this button name exists twice. The first one found is pressed, and
    // either would write to the same record.
    press(screen, u"regnotif-candour-enquiries-r1-record"_s);
    // The full list is on display when the write happens, so dropping it leads to a second fetch
    // at once.
    ASSERT_TRUE(waitUntil([&] { return source.calls.count(u"allCandour"_s) == 2 && !screen->isLoading(); }));
    EXPECT_EQ(source.candourUpdates.last().second.enquiriesOffered, std::optional<bool>(true));
    // An update carries the one field that was changed. The step recorded earlier is not sent
    // again.
    EXPECT_FALSE(source.candourUpdates.last().second.notifiedAt.has_value());

    press(screen, u"regnotif-candour-new"_s);
    auto *create = dialogNamed<CandourCreateDialog>(u"regnotif-candour-dialog"_s);
    ASSERT_NE(create, nullptr);
    create->findChild<QLineEdit *>(u"regnotif-candour-person"_s)->setText(u"   "_s);
    create->findChild<QPushButton *>(u"regnotif-candour-confirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !source.candourDrafts.isEmpty(); }));
    // A person given as spaces is left out of the body, while the flag is sent even when it is
    // false.
    EXPECT_EQ(source.candourDrafts[0], QByteArray(R"({"notifiable_safety_incident":false})"));
}

// The candour board is a separate read, and its failure must stay within its own section.
TEST_F(RegulatoryNotificationsTest, AnUnreadableCandourBoardLeavesTheNotificationsAlone)
{
    source.candour.reset();
    source.board.dueToday = {entry(u"n1"_s, 0)};
    RegulatoryNotificationsScreen *screen = open();
    EXPECT_NE(part(screen, u"regnotif-candour-unavailable"_s), nullptr);
    EXPECT_NE(part(screen, u"regnotif-card-n1"_s), nullptr);
    // The failure is told in the candour section alone; the screen's general error text stays
    // empty, as that is kept for the notifications.
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_TRUE(textOf(screen, u"regnotif-filing-notice"_s).startsWith(u"Tavrin does not submit notifications"_s));
}

// Checks at a size where a widget per row would be noticed, then that one changed record touches
// one row.
TEST_F(RegulatoryNotificationsTest, ManySettledNotificationsAreRowsAndAnActionChangesItsRowInPlace)
{
    for (int i = 0; i < 300; ++i) {
        RegulatoryNotification n = notice(u"s"_s + QString::number(i), u"submitted"_s);
        n.submittedAt = wall(2026, 6, 29, 14, 0);
        n.submissionChannel = u"portal"_s;
        // The number in the reference follows the index, so a row can be tied to its record: s7
        // has CQC-1007.
        n.externalReference = u"CQC-"_s + QString::number(1000 + i);
        source.list << n;
    }
    RegulatoryNotificationsScreen *screen = open();
    RecordListPane<RegulatoryNotification> *list = screen->settledList();
    ASSERT_EQ(list->model()->rowCount(), 300);
    EXPECT_EQ(textOf(screen, u"regnotif-settled-heading"_s), u"Filed and decided (300)"_s);
    // No widgets per row: nothing on the page counts in hundreds, and no card stands until one is chosen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The limit is half the number of rows, so even one widget for each row would exceed it.
    EXPECT_LT(screen->page()->findChildren<QWidget *>().size(), 150);
    EXPECT_TRUE(screen->page()->findChildren<QWidget *>(QRegularExpression(u"^regnotif-card-"_s)).isEmpty());
    EXPECT_EQ(linesOf(list, u"s7"_s),
              u"Care Quality Commission · Filed\nFiled by a person: 29 Jun 2026, 14:00 · Provider portal · "
              u"CQC-1007"_s);

    // A click on a row opens its card beside the list; the keyboard moves to the next and opens that.
    QListView *view = list->list();
    // A row has a valid rectangle only once the view has laid it out, and the click needs that
    // rectangle. The view works with the proxy's indexes, so they are used for both.
    ASSERT_TRUE(waitUntil([&] { return view->visualRect(list->proxy()->index(2, 0)).isValid(); }));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list->proxy()->index(2, 0)).center());
    settle();
    ASSERT_NE(part(screen, u"regnotif-card-s2"_s), nullptr);
    // The selection is marked in the data of the list's own model, which is what the row's painter
    // reads.
    EXPECT_TRUE(list->model()->index(2).data(TileRoles::selected).toBool());
    view->setFocus();
    // The current row is set explicitly, so the key press moves from row 2 to row 3 whatever the
    // click left behind.
    view->setCurrentIndex(list->proxy()->index(2, 0));
    QTest::keyClick(view, Qt::Key_Down);
    settle();
    // Moving on closes the earlier card, so the mouse and the keyboard follow the same rule of one
    // card at a time.
    EXPECT_EQ(part(screen, u"regnotif-card-s2"_s), nullptr);
    ASSERT_NE(part(screen, u"regnotif-card-s3"_s), nullptr);
    EXPECT_FALSE(list->model()->index(2).data(TileRoles::selected).toBool());
    EXPECT_EQ(actionsOf(screen, u"s3"_s), (QStringList{u"form"_s, u"ack"_s}));

    // The acknowledgement reloads the register: its row changes where it stands, nothing is reset or moved.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    // The spies are attached after the load and the selection, so they hear just what the
    // acknowledgement sets off.
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(list->model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    // The scripted source records an acknowledgement without changing any record. The new status
    // is therefore put in place first, for the reload after the action to find.
    source.list[3].status = u"acknowledged"_s;
    press(screen, u"regnotif-action-s3-ack"_s);
    auto *dialog = dialogNamed<SingleFieldDialog>(u"singleFieldDialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(u"singleFieldDialogField"_s)->setText(u"ACK-9"_s);
    dialog->findChild<QPushButton *>(u"singleFieldDialogConfirm"_s)->click();
    // Both conditions are needed: before the call is recorded, the screen is not loading either.
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"ack s3"_s) && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(source.reasons, (QStringList{u"ACK-9"_s}));
    // A reset, or a removal followed by an insertion, could cost the user the selection and the
    // place in the list even though the final rows looked right.
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(moved.size(), 0);
    ASSERT_FALSE(changed.isEmpty());
    // The first argument of the signal is the top left index of the change. `std::as_const` keeps
    // the loop from detaching the spy's list.
    for (const QList<QVariant> &change : std::as_const(changed))
        EXPECT_EQ(change.at(0).toModelIndex().row(), 3);
    EXPECT_EQ(list->model()->rowOf(u"s3"_s), 3);
    EXPECT_TRUE(linesOf(list, u"s3"_s).startsWith(u"Care Quality Commission · Acknowledged by the authority\n"_s))
        << linesOf(list, u"s3"_s).toStdString();
    // The open card is the changed record's, with what its new status offers.
    EXPECT_EQ(actionsOf(screen, u"s3"_s), (QStringList{u"form"_s}));
    // The row is still marked as chosen after the reload, in step with the card beside it.
    EXPECT_TRUE(list->model()->index(3).data(TileRoles::selected).toBool());
}

} // namespace TAVRIN_UNIT
} // namespace
