// The note editor, the note detail, its edit history and the summaries over a scripted source on a fixed
// day: what Save waits for and sends per kind, the client rules, the sector's incident types, numbers
// that do not read, refusals; the detail's actions, photos fetched once and its print; history cards;
// the summary's dates, body and result texts.
#include "app/models/care_notes/handover_note_summary.h"
#include "app/services/core/care_notes/handover_note_details_builder.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_note_editor.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
using testsupport::waitUntil;

// Shows the note editor, detail, history and summary widgets in a host window and checks them
// against a source whose answers are plain fields. A test fills those fields, shows a widget and
// drives it with clicks and keys; the source's coroutines record what they were asked and then
// return or throw what was scripted. The test reads back both sides: the widget's texts and
// states, and the recorded calls. One source serves a whole test, so recorded calls pile up and a
// scripted error stays in force until it is replaced. Answers can arrive through the event loop,
// so checks wait for a condition or settle first.
class ScriptedNoteSource final : public HandoverNoteSource
{
public:
    std::optional<QString> sector = u"care"_s;
    // While this points at a live object, sectorText() suspends until that object's name changes.
    // Null lets it answer at once, and QPointer turns null by itself if the object is destroyed.
    QPointer<QObject> sectorGate;
    QHash<QString, HandoverNoteModel> notes;
    QList<HandoverNotePhotoModel> photoList;
    QHash<QString, QByteArray> bytes;
    QList<HandoverNoteAuditEntryModel> history;
    bool summaries = true;
    // Null means the call succeeds. A set error is thrown again on each later call, so a test that
    // wants one failure has to reset it.
    std::exception_ptr saveError, noteError, summaryError;
    QList<HandoverNoteSave> saves;
    QStringList byteCalls;
    // The tuple order is shift, client, first day, last day, the same as the parameters of
    // summarize().
    QList<std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QDate>, std::optional<QDate>>>
        summaryCalls;
    HandoverNoteSummary answer;
    HandoverNoteModel savedAnswer; ///< what a save gives back as stored
    QList<std::pair<PdfReportRequest, QString>> printed;

    QCoro::Task<HandoverNoteModel> note(QString id) override
    {
        // Thrown inside the coroutine, the exception is kept in the task and comes out where the
        // caller awaits it, which is how a failed request reaches the screen.
        if (noteError)
            std::rethrow_exception(noteError);
        // An id that was never inserted gives a default-constructed note, not a failure. A test of
        // a missing note must therefore set noteError.
        co_return notes.value(id);
    }
    QCoro::Task<HandoverNoteModel> saveNote(HandoverNoteSave save) override
    {
        // Recorded before the error is raised, so a refused save still counts. saveAndSettle()
        // waits for this list to grow, also in the test where the saves fail.
        saves << save;
        if (saveError)
            std::rethrow_exception(saveError);
        co_return savedAnswer;
    }
    QCoro::Task<void> deleteNote(QString) override { co_return; }
    QCoro::Task<void> completeFollowUp(QString) override { co_return; }
    QCoro::Task<QList<HandoverNotePhotoModel>> photos(QString) override { co_return photoList; }
    QCoro::Task<QByteArray> photoBytes(QString, QString photoId) override
    {
        // Noted before answering, so the list counts requests and not successes; the photo test
        // compares it to prove that one id was fetched once.
        byteCalls << photoId;
        co_return bytes.value(photoId);
    }
    QCoro::Task<QList<HandoverNoteAuditEntryModel>> auditLog(QString) override { co_return history; }
    QCoro::Task<std::optional<QString>> sectorText() override
    {
        if (QPointer<QObject> gate = sectorGate)
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        co_return sector;
    }
    QCoro::Task<bool> summariesEnabled() override { co_return summaries; }
    QCoro::Task<HandoverNoteSummary> summarize(std::optional<QString> shift, std::optional<QString> client,
                                               std::optional<QDate> start, std::optional<QDate> end) override
    {
        // Recorded ahead of the error, so the dates and client of a request that timed out can
        // still be checked.
        summaryCalls.append({shift, client, start, end});
        if (summaryError)
            std::rethrow_exception(summaryError);
        co_return answer;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append({std::move(request), std::move(fileName)});
        co_return;
    }
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); }

    /// The details the last save would send.
    Json lastDetails() const { return HandoverNoteDetailsBuilder::detailsFor(saves.last()); }
};

// Builds a note by parsing JSON as a server answer would be parsed: fixed base fields, then the
// details object, then the extra keys. Malformed text in either argument throws from Json::parse.
HandoverNoteModel stored(const char *type, const char *details, const char *extra = "{}")
{
    Json j = {{"id", "note-123456789"},
              {"organisation_id", "o"},
              {"note_type", type},
              {"author_type", "staff"},
              {"author_id", "srv-e1"},
              {"created_at", "2024-03-09T10:00:00Z"},
              {"updated_at", "2024-03-09T10:00:00Z"}};
    j["details"] = Json::parse(details);
    // Kept in a named variable because items() refers to the object it was called on. Looping
    // directly over the items of a temporary would, before C++23, read it after its destruction.
    const Json more = Json::parse(extra);
    // Applied last, so an extra key replaces a base one: {"id":"n2"} turns note-123456789 into n2,
    // while a new key such as site_id is appended.
    for (const auto &[k, v] : more.items())
        j[k] = v;
    return HandoverNoteModel::fromJson(j);
}

// Encodes a real 40 by 30 picture, so that the detail screen has bytes it can decode. Arbitrary
// bytes would reach the screen but give it no image to show.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised; filling them makes the encoded bytes the same on
    // each run.
    image.fill(Qt::gray);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

class HandoverNotePagesTest : public testsupport::ScreenHostFixture
{
protected:
    HandoverNotePagesTest()
    {
        // A client has a local id and a server id. Notes and requests carry the server one:
        // site_id srv-c1 resolves to Mary Hart, and opening the summary for c2 sends srv-c2.
        directory->clients = {testsupport::client(u"c1"_s, u"Mary Hart"_s), testsupport::client(u"c2"_s, u"Bob Lee"_s)};
    }

    // Returns a form whose client list has arrived, so Save is no longer held back by that load.
    // Tests of the loading phase itself must build the editor directly instead.
    HandoverNoteEditor *editor(std::optional<HandoverNoteModel> note = std::nullopt)
    {
        auto *e = show(new HandoverNoteEditor(std::move(note), &source, host.get()));
        (void)waitUntil([e] { return e->clientsLoaded(); });
        settle();
        return e;
    }
    // Replaces the field's text by real key presses, so the form reacts as it would to a user. A
    // null pointer or another kind of widget is passed over silently, and a mistyped key then
    // shows up only in the checks that follow.
    static void type(QWidget *field, const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->clear();
            QTest::keyClicks(line, text);
        } else if (auto *box = qobject_cast<QPlainTextEdit *>(field)) {
            box->clear();
            QTest::keyClicks(box, text);
        }
    }
    void saveAndSettle(HandoverNoteEditor *e)
    {
        // Counted before the click, since the save may be recorded while mouseClick is still
        // running. A count taken afterwards could wait for a second save that never comes.
        const qsizetype before = source.saves.size();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        (void)waitUntil([&] { return source.saves.size() > before; });
        settle();
    }

    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedNoteSource source;
};

TEST_F(HandoverNotePagesTest, SaveWaitsForTheClientsAndEachKindsRequiredFields)
{
    // Built without editor(), which would wait for the clients and so skip the state this part
    // looks at.
    auto *e = show(new HandoverNoteEditor(std::nullopt, &source, host.get()));
    EXPECT_EQ(e->screenTitle(), u"New Note"_s);
    e->chooseKind(HandoverNoteType::periodicEntry);
    EXPECT_EQ(e->screenTitle(), u"New Shift Log Entry"_s);
    type(e->textBox(u"summary"_s), u"All quiet"_s);
    // The load may already have finished by now. The disabled button can be asserted only while
    // the clients are still on their way; afterwards the filled summary is enough to enable it.
    if (!e->clientsLoaded()) {
        EXPECT_FALSE(e->saveButton()->isEnabled());
    }
    ASSERT_TRUE(waitUntil([e] { return e->clientsLoaded(); }));
    EXPECT_TRUE(e->saveButton()->isEnabled());

    const struct
    {
        HandoverNoteType kind;
        QStringList fill; ///< keys typed with "x"
        bool canSave;
    } cases[] = {
        {HandoverNoteType::incident, {u"description"_s}, false},
        {HandoverNoteType::incident, {u"description"_s, u"immediate_action_taken"_s}, true},
        {HandoverNoteType::abc, {u"antecedent"_s, u"behaviour"_s}, false},
        {HandoverNoteType::abc, {u"antecedent"_s, u"behaviour"_s, u"consequence"_s}, true},
        {HandoverNoteType::healthReport, {u"action_taken"_s}, true},
        {HandoverNoteType::cleaningInspection, {u"areas_checked"_s}, false},
    };
    // Cases come in pairs around the last missing field: an incident with a description alone
    // cannot be saved, and adding immediate_action_taken makes it savable. A new form for each
    // case keeps text from an earlier one out of the result.
    for (const auto &c : cases) {
        auto *form = editor();
        form->chooseKind(c.kind);
        // A key names either a one-line field or a text box. line() is tried first and textBox()
        // used when it gives null; the cast gives both branches one pointer type.
        for (const QString &key : c.fill)
            type(form->line(key) ? static_cast<QWidget *>(form->line(key)) : form->textBox(key), u"x"_s);
        EXPECT_EQ(form->canSave(), c.canSave) << int(c.kind) << c.fill.join(u',').toStdString();
        delete form;
    }
}

TEST_F(HandoverNotePagesTest, HealthReportFollowUpAndNumbersThatDoNotRead)
{
    auto *e = editor();
    e->chooseKind(HandoverNoteType::healthReport);
    type(e->textBox(u"action_taken"_s), u"Rested"_s);
    EXPECT_TRUE(e->canSave());
    // Temperature is optional, but text that is not a number blocks the save instead of being
    // dropped. The required action_taken is already filled, so the refusal can come only from this
    // field.
    type(e->line(u"temperature"_s), u"high"_s);
    EXPECT_FALSE(e->canSave());
    EXPECT_EQ(e->field(u"temperature"_s)->errorText(), u"Enter the temperature as a number, such as 37.2"_s);
    type(e->line(u"temperature"_s), u"37"_s);
    EXPECT_TRUE(e->field(u"temperature"_s)->errorText().isEmpty());
    // Ticking the follow-up makes the frequency required, so a form that could be saved a moment
    // ago no longer can until one is picked.
    e->toggle(u"requires_follow_up"_s)->setChecked(true);
    EXPECT_FALSE(e->canSave());
    QComboBox *frequency = e->combo(u"follow_up_frequency"_s);
    EXPECT_TRUE(frequency->isEnabled());
    frequency->setCurrentIndex(frequency->findText(u"Weekly"_s));
    EXPECT_TRUE(e->canSave());
    // Unticking has to clear the chosen Weekly as well; otherwise a frequency would be sent with a
    // note that asks for no follow-up.
    e->toggle(u"requires_follow_up"_s)->setChecked(false);
    EXPECT_EQ(frequency->currentIndex(), 0);
    saveAndSettle(e);
    ASSERT_EQ(source.saves.size(), 1);
    // A new health report states its answer outright as false. An edit that leaves the follow-up
    // alone sends no value here, which the client rules test checks as nullopt.
    EXPECT_EQ(source.saves[0].followUpRequired, false);
    EXPECT_EQ(source.saves[0].followUpFrequency, std::nullopt);
    EXPECT_EQ(source.saves[0].siteId, std::nullopt);
    // The typed 37 is stored as a floating-point number and so prints as 37.0. The vitals left
    // blank have no key at all.
    EXPECT_EQ(source.lastDetails()["vitals"].dump(), R"({"temperature":37.0})");
    // The hour is computed through toUTC() so the check follows the machine's time zone. The date
    // is written out, and noon stays on 10 March in UTC for offsets from -11 to +12 hours.
    EXPECT_EQ(source.lastDetails()["datetime"],
              "2024-03-10T" + QDateTime(QDate(2024, 3, 10), QTime(12, 0)).toUTC().toString(u"HH:mm"_s).toStdString()
                  + ":00.000Z");
}

TEST_F(HandoverNotePagesTest, IncidentTypesFollowTheSector)
{
    const struct
    {
        std::optional<QString> sector;
        QString first;
        int offered;
    } cases[] = {{u"care"_s, u"fall"_s, 7},
                 {u"hospitality"_s, u"injury"_s, 6},
                 {u"healthcare"_s, u"fall"_s, 13},
                 {std::nullopt, u"injury"_s, 3}};
    for (const auto &c : cases) {
        // Set before the form is opened, as the form takes its sector from the source. With no
        // sector the list falls back to three types starting with injury.
        source.sector = c.sector;
        auto *e = editor();
        e->chooseKind(HandoverNoteType::incident);
        settle();
        EXPECT_EQ(e->combo(u"incident_type"_s)->currentData().toString(), c.first)
            << c.sector.value_or(u"-"_s).toStdString();
        EXPECT_EQ(e->combo(u"incident_type"_s)->count(), c.offered);
        delete e;
    }
    // An edited incident keeps a type the sector no longer lists, shown first.
    source.sector = u"security"_s;
    auto *edit =
        editor(stored("incident", R"({"incident_type":"fall","description":"d","immediate_action_taken":"a"})"));
    // Security alone is not expected to offer a fall, so the recorded type must be added at index
    // 0 and also stay selected. Without the selection an untouched edit would change the type.
    EXPECT_EQ(edit->combo(u"incident_type"_s)->itemData(0).toString(), u"fall"_s);
    EXPECT_EQ(edit->combo(u"incident_type"_s)->currentData().toString(), u"fall"_s);
}

TEST_F(HandoverNotePagesTest, AnEditKeepsWhatTheFormDoesNotOwnAndItsClientRules)
{
    // A client the loaded list does not hold stays as recorded: no "site_id" is sent at all.
    auto *e = editor(stored("periodic_entry", R"({"note_type":"periodic_entry","summary":"Old","app_ref":"X"})",
                            R"({"site_id":"srv-gone","client_name":"Jo Gone"})"));
    EXPECT_EQ(e->screenTitle(), u"Edit Shift Log Entry"_s);
    // The label is made from the client_name stored with the note, since srv-gone matches nobody
    // in the directory.
    EXPECT_EQ(e->clientBox()->currentText(), u"Jo Gone (kept as recorded)"_s);
    type(e->textBox(u"summary"_s), u"New"_s);
    saveAndSettle(e);
    ASSERT_EQ(source.saves.size(), 1);
    EXPECT_TRUE(source.saves[0].keepSite);
    // Compared as text, so key order counts too. app_ref has no field on the form and survives,
    // the summary is replaced in its place, and is_handover_summary is added at the end.
    EXPECT_EQ(source.lastDetails().dump(),
              R"({"note_type":"periodic_entry","summary":"New","app_ref":"X","is_handover_summary":false})");

    // "No client" on a note that had one sends "site_id": null (an update with no site and nothing kept).
    auto *f = editor(stored("periodic_entry", R"({"summary":"Old"})", R"({"site_id":"srv-c1"})"));
    EXPECT_EQ(f->clientBox()->currentText(), u"Mary Hart"_s);
    f->clientBox()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user. It is sent by hand so the form takes this as a deliberate "No client".
    Q_EMIT f->clientBox()->activated(0);
    saveAndSettle(f);
    EXPECT_FALSE(source.saves.last().keepSite);
    EXPECT_EQ(source.saves.last().siteId, std::nullopt);

    // A health report edit that changes only the GP flag sends neither follow-up key.
    auto *g = editor(stored("health_report", R"({"action_taken":"a","gp_contacted":false})",
                            R"({"follow_up_required":true,"follow_up_frequency":"daily"})"));
    g->toggle(u"gp_contacted"_s)->setChecked(true);
    saveAndSettle(g);
    // Nullopt means that the key is left out, which is different from sending false: false would
    // end the daily follow-up already recorded on this note.
    EXPECT_EQ(source.saves.last().followUpRequired, std::nullopt);
    EXPECT_EQ(source.saves.last().followUpFrequency, std::nullopt);
}

TEST_F(HandoverNotePagesTest, AFailedSaveKeepsEverythingTypedAndSaysWhy)
{
    // Known error codes get their own sentence, whether at the top level or inside "detail". A
    // plain text such as "Text is required" is shown as it came, and a body like {"detail":[1]}
    // gives the general message.
    const struct
    {
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(RotaApiException(422, uR"({"error":"NOTE_TYPE_NOT_ALLOWED_FOR_SECTOR"})"_s)),
         u"This note type isn't available for your organisation's sector."_s},
        {std::make_exception_ptr(
             RotaApiException(422, uR"({"detail":{"error":"INCIDENT_TYPE_NOT_ALLOWED_FOR_SECTOR"}})"_s)),
         u"This incident type isn't available for your organisation's sector."_s},
        {std::make_exception_ptr(RotaApiException(400, u"Text is required"_s)), u"Text is required"_s},
        {std::make_exception_ptr(RotaApiException(500, uR"({"detail":[1]})"_s)),
         u"Failed to save note. Please try again."_s},
        {std::make_exception_ptr(RotaApiNetworkUnavailableException()),
         u"Failed to save note: No internet connection. Please try again."_s},
        {std::make_exception_ptr(RotaApiUnknownException(nullptr, u"bad bytes"_s)),
         u"Failed to save note. Please try again."_s},
        {std::make_exception_ptr(std::runtime_error("offline")), u"Failed to save note. Please try again."_s},
    };
    for (const auto &c : cases) {
        source.saveError = c.error;
        // The message of the previous case would otherwise satisfy the wait below before this
        // case's save has failed.
        clearBar();
        auto *e = editor();
        e->chooseKind(HandoverNoteType::periodicEntry);
        type(e->textBox(u"summary"_s), u"Kept text"_s);
        saveAndSettle(e);
        ASSERT_TRUE(waitUntil([this] { return !bar().isEmpty(); }));
        EXPECT_EQ(bar(), c.text);
        EXPECT_EQ(e->textBox(u"summary"_s)->toPlainText(), u"Kept text"_s);
        // After a refusal the button must be usable again, so the user can retry with the text
        // that was kept.
        EXPECT_TRUE(e->saveButton()->isEnabled());
        delete e;
    }
}

TEST_F(HandoverNotePagesTest, ADeletedNoteOffersOnlyItsHistoryAndPrintsDeleted)
{
    source.notes.insert(u"note-123456789"_s,
                        stored("body_map", R"({"markers":[{"view":"front","x":0.5,"y":0.25}]})",
                               R"({"is_deleted":true,"shift_entry_id":"sh1","author_name":"Ann Lee"})"));
    auto *d = show(new HandoverNoteDetailScreen(u"note-123456789"_s, &source, host.get()));
    ASSERT_TRUE(waitUntil([d] { return d->shown().has_value(); }));
    settle();
    QStringList actions;
    // The whole list is compared, so an action that changes the note, such as editing or deleting,
    // would fail the test if it were still offered.
    for (auto *b : d->content()->findChild<QWidget *>(u"noteActions"_s)->findChildren<QPushButton *>())
        actions << b->text();
    EXPECT_EQ(actions, (QStringList{u"View history"_s, u"Summarise this shift"_s}));
    EXPECT_NE(d->content()->findChild<QLabel *>(u"noteDeletedBanner"_s), nullptr);
    EXPECT_NE(d->content()->findChild<QWidget *>(u"bodyMap_front"_s), nullptr);
    d->printNote();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    EXPECT_TRUE(source.printed[0].first.subtitle.endsWith(u" · DELETED"_s));
    // The name joins the creation date and the first eight characters of the id: note-123456789 is
    // cut to note-123.
    EXPECT_EQ(source.printed[0].second, u"note-2024-03-09-note-123.pdf"_s);
    EXPECT_EQ(source.printed[0].first.sections.at(0).title, u"Record"_s);
}

TEST_F(HandoverNotePagesTest, PhotosAreFetchedOnceAndAFailedLoadSaysSo)
{
    source.notes.insert(u"n2"_s, stored("periodic_entry", R"({"summary":"s"})", R"({"id":"n2"})"));
    HandoverNotePhotoModel photo;
    photo.id = u"p1"_s;
    photo.originalFilename = u"arm.png"_s;
    source.photoList = {photo};
    source.bytes.insert(u"p1"_s, pngBytes());
    auto *d = show(new HandoverNoteDetailScreen(u"n2"_s, &source, host.get()));
    // The bytes arrive before the thumbnail is built from them, so the two are awaited one after
    // the other.
    ASSERT_TRUE(waitUntil([d] { return d->hasPhotoBytes(u"p1"_s); }));
    ASSERT_TRUE(waitUntil([d] { return d->content()->findChild<QWidget *>(u"notePhoto_p1"_s) != nullptr; }));
    d->openPhoto(u"p1"_s);
    d->openPhoto(u"p1"_s);
    settle();
    // The single request was made by the screen's own load, finished before openPhoto() was
    // called. Opening the photo twice must use the bytes already held.
    EXPECT_EQ(source.byteCalls, QStringList{u"p1"_s});

    source.noteError = std::make_exception_ptr(RotaApiException(404, u"Note not found."_s));
    auto *missing = show(new HandoverNoteDetailScreen(u"gone"_s, &source, host.get()));
    ASSERT_TRUE(waitUntil([missing] { return missing->load()->state() == ScreenLoad::State::failed; }));
    EXPECT_FALSE(missing->printAction()->isEnabled());
}

TEST_F(HandoverNotePagesTest, HistoryCardsByActionType)
{
    const auto entry = [](const char *json) { return HandoverNoteAuditEntryModel::fromJson(Json::parse(json)); };
    // With no actor_name the card falls back to the role, and with no file name in the entry it
    // says "unknown file". The _audit_note key is a marker, so it must not be listed among the
    // previous values.
    const HandoverAuditRow photo = HandoverNoteAuditScreen::rowFor(entry(
        R"({"id":"1","note_id":"n","action_type":"edited","actor_type":"office_staff","actor_id":"u","occurred_at":"2024-03-09T10:00:00Z",
            "previous_details":{"_audit_note":"photo attached"}})"));
    EXPECT_EQ(photo.title, u"Edited"_s);
    EXPECT_EQ(photo.actor, u"By a Manager"_s);
    EXPECT_EQ(photo.lines, QStringList{u"Photo attached: unknown file"_s});
    EXPECT_TRUE(photo.previous.isEmpty());
    const HandoverAuditRow ai = HandoverNoteAuditScreen::rowFor(entry(
        R"({"id":"2","note_id":"n","action_type":"ai_summarised","actor_type":"office_staff","actor_id":"u","actor_name":"Kim",
            "occurred_at":"2024-03-09T10:00:00Z","previous_details":{"scope":3}})"));
    EXPECT_EQ(ai.lines, (QStringList{u"This record was sent to a third-party AI model for summarisation."_s,
                                     u"Model: not recorded"_s, u"No identifiable service user name was included."_s}));
    // An action type without its own wording keeps its raw text as title and gets the general
    // history icon. Keys turn into labels, areas_checked into "Areas checked", and an array is
    // shown as JSON.
    const HandoverAuditRow other = HandoverNoteAuditScreen::rowFor(entry(
        R"({"id":"3","note_id":"n","action_type":"restored","actor_type":"staff","actor_id":"s","occurred_at":"2024-03-09T10:00:00Z",
            "previous_details":{"areas_checked":["a","b"]}})"));
    EXPECT_EQ(other.title, u"restored"_s);
    EXPECT_EQ(other.icon, u"history"_s);
    EXPECT_EQ(other.previous, (QList<std::pair<QString, QString>>{{u"Areas checked"_s, uR"(["a","b"])"_s}}));

    auto *screen = show(
        new HandoverNoteAuditScreen(u"n"_s, HandoverNoteType::periodicEntry, u"periodic_entry"_s, &source, host.get()));
    ASSERT_TRUE(waitUntil([screen] { return screen->load()->state() == ScreenLoad::State::empty; }));
    screen->printHistory();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    // An empty history still prints, with a sentence in place of entries. The date in the file
    // name comes from the source's clock.
    EXPECT_EQ(source.printed[0].first.subtitle, u"No changes recorded — this note has not been edited"_s);
    EXPECT_EQ(source.printed[0].second, u"note-edit-history-2024-03-10.pdf"_s);
}

TEST_F(HandoverNotePagesTest, SummaryPeriodsClientsAndResultTexts)
{
    source.answer.summary = u"Quiet week."_s;
    source.answer.noteCount = 200;
    source.answer.totalMatching = 350;
    source.answer.truncated = true;
    source.answer.scopeDescription = u"all clients, last 7 days"_s;
    source.answer.generatedAt = QDateTime(QDate(2024, 3, 10), QTime(11, 0));
    showHandoverSummaryScopeDialog(host.get(), directory->clients, std::nullopt, &source);
    QDialog *dialog = dialogNamed(u"summaryScopeDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"summaryConsent"_s)->text(), handoverSummaryConsentText());
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"summaryGo"_s), Qt::LeftButton);
    QDialog *result = dialogNamed(u"summaryResult"_s);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(source.summaryCalls.size(), 1);
    // Seven days count both ends: 10 March back to 4 March. The two empty values mean no
    // particular shift and no particular client.
    EXPECT_EQ(source.summaryCalls[0],
              std::make_tuple(std::optional<QString>(), std::optional<QString>(),
                              std::optional<QDate>(QDate(2024, 3, 4)), std::optional<QDate>(QDate(2024, 3, 10))));
    EXPECT_EQ(result->findChild<QLabel *>(u"summaryCovers"_s)->text(),
              u"Covers all clients, last 7 days — 200 notes."_s);
    EXPECT_EQ(
        result->findChild<QLabel *>(u"summaryTruncated"_s)->text(),
        u"Only the most recent 200 of 350 notes in this period were included. Narrow the period for full coverage."_s);
    EXPECT_EQ(result->findChild<QLabel *>(u"summaryGenerated"_s)->text(), u"Generated 10 Mar 2024 11:00"_s);
    result->close();

    // 90 days for one client on 10 March starts on 12 December; a failure stays in the dialog.
    source.summaryError = std::make_exception_ptr(RotaApiTimeoutException());
    showHandoverSummaryScopeDialog(host.get(), directory->clients, u"c2"_s, &source);
    dialog = dialogNamed(u"summaryScopeDialog"_s);
    // Ninety days also include both ends: 20 in December from the 12th, 31 in January, 29 in the
    // leap-year February and 10 in March.
    dialog->findChild<QComboBox *>(u"summaryPeriod"_s)->setCurrentIndex(3);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"summaryGo"_s), Qt::LeftButton);
    // The label exists before anything fails, so the wait is for it to become visible and not for
    // it to appear in the dialog.
    auto *error = dialog->findChild<QLabel *>(u"summaryError"_s);
    ASSERT_TRUE(waitUntil([error] { return error->isVisible(); }));
    EXPECT_EQ(error->text(),
              u"Generating the summary took too long. Try a shorter period, or try again in a moment."_s);
    EXPECT_EQ(source.summaryCalls.last(),
              std::make_tuple(std::optional<QString>(), std::optional<QString>(u"srv-c2"_s),
                              std::optional<QDate>(QDate(2023, 12, 12)), std::optional<QDate>(QDate(2024, 3, 10))));
}

} // namespace TAVRIN_UNIT
} // namespace
