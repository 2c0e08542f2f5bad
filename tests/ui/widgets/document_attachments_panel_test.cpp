// The documents panel of an owner over a scripted vault: the rows and their actions, the type question
// and the upload it leads to, the reasons the hold and the erasure demand, disposal, failures worded from
// the server's answer, and answers that arrive after the panel has gone.
#include "app/models/care_notes/document_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "platform/delivery/file_picker.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Stands in for the document store. Every operation first writes one line to calls and only then
// waits, fails or answers, so tests can check both what was asked and in which order, even for a
// call that fails. Parameters are taken by value, which keeps them alive while a coroutine is
// suspended.
class ScriptedVault final : public DocumentAttachmentsSource
{
public:
    // What every list call answers. The write operations do not alter it, so a row looks the same
    // after a hold or a disposal unless the test changes it here.
    QList<DocumentModel> documents;
    // The file the next pick returns; empty plays a cancelled pick.
    std::optional<PickedFile> picked;
    // failList is thrown by the list call, failWrites by upload and setLegalHold. Disposing,
    // erasing and picking ignore both.
    std::exception_ptr failList, failWrites;
    // When set, a list call stays unanswered until this timer fires; when null, it answers without
    // waiting.
    std::shared_ptr<QTimer> hold;
    QStringList calls;

    QCoro::Task<QList<DocumentModel>> documentsOf(QString ownerType, QString ownerId) override
    {
        calls << u"list "_s + ownerType + u" "_s + ownerId;
        if (hold) {
            // The copy lives in the coroutine's frame, so the timer outlasts the wait even if the
            // test clears hold meanwhile. The vault itself must still exist on resumption, as
            // failList and documents are read from it then.
            std::shared_ptr<QTimer> gate = hold;
            co_await qCoro(gate.get(), &QTimer::timeout);
        }
        // Looked at after the wait, so what counts is the failure set when the answer is released,
        // not when it was asked for.
        if (failList)
            std::rethrow_exception(failList);
        co_return QList<DocumentModel>(documents);
    }
    QCoro::Task<void> upload(QString docType, QByteArray bytes, QString fileName, QString contentType, QString ownerId,
                             QString ownerType, QString retentionRule) override
    {
        // The bytes are logged as a count only: a 12-byte PDF of type rtw_evidence gives "upload
        // rtw_evidence 12 Passport.PDF application/pdf ...".
        calls << QStringList{u"upload"_s, docType,      QString::number(bytes.size()), fileName, contentType, ownerId,
                             ownerType,   retentionRule}
                     .join(u' ');
        if (failWrites)
            std::rethrow_exception(failWrites);
        co_return;
    }
    QCoro::Task<void> setLegalHold(QString documentId, bool on, std::optional<QString> reason) override
    {
        calls << u"hold "_s + documentId + (on ? u" on "_s : u" off "_s) + reason.value_or(u"<none>"_s);
        if (failWrites)
            std::rethrow_exception(failWrites);
        co_return;
    }
    QCoro::Task<void> dispose(QString documentId) override
    {
        calls << u"dispose "_s + documentId;
        co_return;
    }
    QCoro::Task<void> erase(QString documentId, QString reason) override
    {
        calls << u"erase "_s + documentId + u" "_s + reason;
        co_return;
    }
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions, qint64 maxBytes) override
    {
        // Logs the limits the panel asked for but does not apply them, so an unsuitable file
        // reaches the panel and its own checks are what is tested.
        calls << u"pick "_s + extensions.join(u',') + u" "_s + QString::number(maxBytes);
        co_return picked;
    }
};

// A right-to-work PDF whose id, hold and retention date vary, the three things that decide its
// retention line and buttons.
DocumentModel document(const QString &id, bool hold, std::optional<QDate> retainUntil)
{
    DocumentModel d;
    d.id = id;
    d.ownerType = u"right_to_work_check"_s;
    d.ownerId = u"chk-1"_s;
    d.docType = u"rtw_evidence"_s;
    d.originalFilename = u"passport.pdf"_s;
    d.mimeType = u"application/pdf"_s;
    // Shown as "1.5 kB", so sizes are counted in thousands and not in 1024s.
    d.sizeBytes = 1500;
    d.retentionRule = u"rtw_check"_s;
    d.retentionLabel = u"Right to work: 2 years after leaving"_s;
    // Without a date retainUntil stays unset, which the panel words as retention that has not
    // started.
    if (retainUntil)
        d.retainUntil = retainUntil->startOfDay();
    d.legalHold = hold;
    return d;
}

// Installs a new vault for each test and takes it away afterwards. Panels are locals of the test
// bodies, so they are gone before TearDown runs.
class DocumentAttachmentsPanelTest : public ::testing::Test
{
protected:
    // Fixes today's date, on which the offer to dispose of a document depends.
    const ScopedAppClock clock{testsupport::fixedNow()};
    // Borrowed: the holder owns the vault, so this is valid only between SetUp and the reset in
    // TearDown.
    ScriptedVault *vault = nullptr;

    void SetUp() override
    {
        auto made = std::make_unique<ScriptedVault>();
        // The pointer has to be taken before the move, which leaves made empty.
        vault = made.get();
        DocumentAttachmentsSource::holder().install(std::move(made));
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a dialog open; it must not be found by name in the next test.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                top->deleteLater();
        // deleteLater only posts an event, and no event loop is running to deliver it, so the
        // deletions are carried out here, before the source is removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DocumentAttachmentsSource::holder().reset();
    }
    // Shows a panel and returns once its first load has ended. That load is therefore already the
    // first entry in calls, which is why later checks skip it or clear the list.
    std::unique_ptr<DocumentAttachmentsPanel> open(std::optional<QStringList> types = std::nullopt)
    {
        auto panel = std::make_unique<DocumentAttachmentsPanel>(u"right_to_work_check"_s, u"chk-1"_s,
                                                                u"Evidence for this check"_s, types);
        panel->resize(600, 400);
        panel->show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !panel->isLoading(); }));
        return panel;
    }
    // True when neither an action nor a load is running. Tests wait for it before pressing another
    // button or reading the error line.
    static bool settled(DocumentAttachmentsPanel &p) { return !p.isBusy() && !p.isLoading(); }
    // Waits for a visible top-level dialog of this name and returns null if none appears. Answered
    // dialogs that are only hidden are passed over, so the same name can be looked up again.
    static QDialog *dialog(const QString &name)
    {
        QDialog *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(top); d && d->objectName() == name && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    static QVariant role(DocumentAttachmentsPanel &p, int row, int r)
    {
        return p.listView()->model()->index(row, 0).data(r);
    }
    // Emits the delegate's signal instead of clicking painted pixels, so it does not check that
    // the button is offered. The number is the position in the row's buttonTips: on a row without
    // a hold 0 places one, 1 erases and 2 disposes; on a held row 0 lifts it.
    static void press(DocumentAttachmentsPanel &p, int row, int button)
    {
        Q_EMIT p.delegate()->buttonClicked(p.listView()->model()->index(row, 0), button);
    }
};

// Three rows cover the cases: retention date passed, the same date under a hold, and no date at
// all.
TEST_F(DocumentAttachmentsPanelTest, RowsShowTheirRetentionAndOnlyTheActionsThatApply)
{
    DocumentModel noAnchor = document(u"d3"_s, false, std::nullopt);
    // With no file name the row's title falls back to the label of its document type.
    noAnchor.originalFilename.reset();
    noAnchor.mimeType = u"image/png"_s;
    vault->documents = {document(u"d1"_s, false, QDate(2020, 1, 31)), document(u"d2"_s, true, QDate(2020, 1, 31)),
                        noAnchor};
    auto panel = open();
    EXPECT_EQ(vault->calls, QStringList{u"list right_to_work_check chk-1"_s});
    ASSERT_EQ(panel->listView()->model()->rowCount(), 3);
    EXPECT_EQ(role(*panel, 0, Qt::DisplayRole).toString(), u"passport.pdf"_s);
    EXPECT_EQ(role(*panel, 2, Qt::DisplayRole).toString(), u"Right to work evidence"_s);
    EXPECT_EQ(role(*panel, 0, TileRoles::subtitle).toString(), u"Right to work evidence · 1.5 kB"_s);
    EXPECT_EQ(role(*panel, 0, TileRoles::accent).toString(), u"Retain until 31/01/2020 · Right to work: 2 years after "
                                                             u"leaving"_s);
    // The hold's wording replaces the retention date, although that date is set and has passed.
    EXPECT_EQ(role(*panel, 1, TileRoles::accent).toString(),
              u"On legal hold — retained regardless of its retention date"_s);
    EXPECT_EQ(role(*panel, 1, TileRoles::accentTones).toStringList(), QStringList{u"error"_s});
    EXPECT_EQ(role(*panel, 2, TileRoles::accent).toString(),
              u"Retention starts when this person leaves — kept until then"_s);
    EXPECT_EQ(role(*panel, 0, TileRoles::buttonTips).toStringList(),
              (QStringList{u"Place a legal hold"_s, u"Erase — uploaded in error"_s, u"Dispose of this document"_s}));
    // A held document can be neither erased nor disposed of until the hold is lifted, even with
    // its date in the past.
    EXPECT_EQ(role(*panel, 1, TileRoles::buttonTips).toStringList(), QStringList{u"Lift the legal hold"_s});
    // Without a retention date there is no day from which disposal could be offered, so only two
    // actions remain.
    EXPECT_EQ(role(*panel, 2, TileRoles::buttonTips).toStringList(),
              (QStringList{u"Place a legal hold"_s, u"Erase — uploaded in error"_s}));
}

// The list does not scroll on its own: its page is as tall as the rows at the list's width, also after the
// panel narrows (rows wrap onto more lines) or widens again.
TEST_F(DocumentAttachmentsPanelTest, TheListsPageFollowsTheRowsAsThePanelNarrowsAndWidens)
{
    // One of the six rows is on hold and so has a different text, which keeps the rows from all
    // being alike.
    for (int i = 0; i < 6; ++i)
        vault->documents << document(u"d%1"_s.arg(i), i == 2, QDate(2030, 1, 31));
    auto panel = open();
    ASSERT_EQ(panel->listView()->model()->rowCount(), 6);
    const auto rowsBottom = [&] {
        const QModelIndex last = panel->listView()->model()->index(5, 0);
        return panel->listView()->visualRect(last).bottom();
    };
    // The last row must end inside the page with less than 40 pixels to spare. With a page of 300,
    // a bottom at 270 fits, one at 255 leaves too much room and one at 300 is cut off.
    const auto pageFitsRows = [&] {
        const int page = panel->listView()->parentWidget()->height();
        return rowsBottom() < page && page - rowsBottom() < 40;
    };
    // The height settles only as layout events are handled, so the condition is polled and not
    // checked once.
    ASSERT_TRUE(testsupport::waitUntil(pageFitsRows)) << "at 600 wide";
    const int wide = panel->listView()->parentWidget()->height();

    panel->resize(260, 400);
    ASSERT_TRUE(testsupport::waitUntil(pageFitsRows)) << "at 260 wide: no row cut off";
    const int narrow = panel->listView()->parentWidget()->height();
    EXPECT_GT(narrow, wide) << "the rows wrap onto more lines";

    panel->resize(600, 400);
    ASSERT_TRUE(testsupport::waitUntil(pageFitsRows)) << "back at 600 wide: no empty room under the rows";
    // An exact match shows that nothing from the narrow layout stays behind after widening.
    EXPECT_EQ(panel->listView()->parentWidget()->height(), wide);
}

TEST_F(DocumentAttachmentsPanelTest, AnUploadAsksTheTypeThenSendsTheFileWithItsRule)
{
    auto panel = open(QStringList{u"rtw_evidence"_s, u"proof_of_identity"_s});
    EXPECT_TRUE(panel->findChild<QLabel *>(u"documents-empty"_s)->isVisible());
    // A full Windows path with an upper-case extension: only "Passport.PDF" may be sent, and its
    // type must still be found. The content is 12 bytes long, the count seen in the log.
    vault->picked = PickedFile{QByteArray("%PDF-1.4 ..."), u"C:\\Users\\office\\Passport.PDF"_s};
    QTest::mouseClick(panel->findChild<QPushButton *>(u"documents-add"_s), Qt::LeftButton);
    QDialog *ask = dialog(u"documentTypeDialog"_s);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), u"What is this document?"_s);
    QStringList offered;
    // Collects every push button in the dialog, so this also shows that only the given types are
    // offered, in the order given.
    for (QPushButton *b : ask->findChildren<QPushButton *>())
        offered << b->text();
    EXPECT_EQ(offered, (QStringList{u"Right to work evidence"_s, u"Proof of identity"_s}));
    QTest::mouseClick(ask->findChild<QPushButton *>(u"documentType-rtw_evidence"_s), Qt::LeftButton);
    // Four calls make the whole round: the opening list, the pick, the upload and the list that
    // refreshes the rows.
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.size() >= 4 && settled(*panel); }));
    // The opening list is skipped. The rule rtw_check at the end of the upload was not supplied by
    // the test; the panel derives it from the chosen type.
    EXPECT_EQ(vault->calls.mid(1), (QStringList{u"pick pdf,jpg,jpeg,png,webp,heic 10000000"_s,
                                                u"upload rtw_evidence 12 Passport.PDF application/pdf chk-1 "
                                                u"right_to_work_check rtw_check"_s,
                                                u"list right_to_work_check chk-1"_s}));

    // A dismissed type question or a cancelled pick sends nothing.
    vault->calls.clear();
    QTest::mouseClick(panel->findChild<QPushButton *>(u"documents-add"_s), Qt::LeftButton);
    ask = dialog(u"documentTypeDialog"_s);
    ASSERT_NE(ask, nullptr);
    // The question comes before the pick, so dismissing it means the file picker is not reached;
    // the single pick logged below belongs to the second click.
    ask->reject();
    vault->picked.reset();
    QTest::mouseClick(panel->findChild<QPushButton *>(u"documents-add"_s), Qt::LeftButton);
    ask = dialog(u"documentTypeDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"documentType-proof_of_identity"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.size() == 1; }));
    // Gives an upload sent by mistake the chance to show up before the exact comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(vault->calls, QStringList{u"pick pdf,jpg,jpeg,png,webp,heic 10000000"_s});
}

// Both lookups have a fallback: a name without an extension counts as image/jpeg, and an unknown
// document type gets general_hr. Extensions match in either case.
TEST_F(DocumentAttachmentsPanelTest, ContentTypesAndRetentionRulesFollowTheirTables)
{
    const std::pair<const char16_t *, const char16_t *> mimes[] = {
        {u"a.pdf", u"application/pdf"}, {u"b.PNG", u"image/png"},  {u"c.webp", u"image/webp"},
        {u"d.heic", u"image/heic"},     {u"e.jpg", u"image/jpeg"}, {u"f", u"image/jpeg"}};
    for (const auto &[name, mime] : mimes)
        EXPECT_EQ(DocumentAttachmentsPanel::mimeFor(QString::fromUtf16(name)), QString::fromUtf16(mime));
    EXPECT_EQ(DocumentAttachmentsPanel::mimeFor(u"Scan.PDF"_s), u"application/pdf"_s);
    EXPECT_EQ(DocumentAttachmentsPanel::retentionRuleFor(u"rtw_evidence"_s), u"rtw_check"_s);
    EXPECT_EQ(DocumentAttachmentsPanel::retentionRuleFor(u"payslip"_s), u"nmw_pay"_s);
    EXPECT_EQ(DocumentAttachmentsPanel::retentionRuleFor(u"proof_of_identity"_s), u"general_hr"_s);
    EXPECT_EQ(DocumentAttachmentsPanel::retentionRuleFor(u"unheard_of"_s), u"general_hr"_s);
}

TEST_F(DocumentAttachmentsPanelTest, AFileTooLargeOrNotWhatItsNameSaysIsRefusedBeforeSending)
{
    // Begins with the real PNG signature, so the same bytes are accepted as photo.png and refused
    // as photo.jpg.
    QByteArray png("\x89PNG\r\n\x1A\n....");
    struct Case
    {
        PickedFile file;
        QString error; ///< empty: sent
    };
    // The first file has no bytes but a size one over the limit, so the refusal has to come from
    // the stated size. The others are judged by their leading bytes against the extension.
    const Case cases[] = {
        {{QByteArray(), u"scan.pdf"_s, maxDocumentUploadBytes + 1},
         u"This file is too large to upload (at most 10 MB)."_s},
        {{QByteArray("MZ this is a program"), u"scan.pdf"_s}, u"This file is not the PDF or picture its name says."_s},
        {{png, u"photo.jpg"_s}, u"This file is not the PDF or picture its name says."_s},
        {{QByteArray("\xFF\xD8\xFF\xE0 jfif"), u"photo.JPEG"_s}, QString()},
        {{png, u"photo.png"_s}, QString()},
        // Nothing picked, or an empty file: silent.
        {{QByteArray(), u"empty.pdf"_s, 0}, QString()},
    };
    auto panel = open(QStringList{u"other"_s});
    for (const Case &c : cases) {
        vault->calls.clear();
        vault->picked = c.file;
        QTest::mouseClick(panel->findChild<QPushButton *>(u"documents-add"_s), Qt::LeftButton);
        QDialog *ask = dialog(u"documentTypeDialog"_s);
        ASSERT_NE(ask, nullptr);
        QTest::mouseClick(ask->findChild<QPushButton *>(u"documentType-other"_s), Qt::LeftButton);
        // The pick is logged before the panel has dealt with the file, so waiting for a call alone
        // would be too early.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !vault->calls.isEmpty() && settled(*panel); }));
        QCoreApplication::processEvents();
        // calls was cleared before the click and the pick takes the first place, so a second entry
        // means the file went on to be uploaded.
        const bool sent = vault->calls.size() > 1;
        // An empty error is not enough to expect an upload: the zero-byte file has no error and is
        // not sent either.
        EXPECT_EQ(sent, c.error.isEmpty() && !c.file.bytes.isEmpty()) << c.file.name.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(panel->errorText(), c.error);
        } else if (sent) {
            EXPECT_TRUE(vault->calls.at(1).startsWith(u"upload other"_s)) << vault->calls.at(1).toStdString();
        }
        // Also keeps one case's error from being taken for the next one's.
        panel->reload(); // a load clears the line
        ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*panel) && panel->errorText().isEmpty(); }));
    }
}

TEST_F(DocumentAttachmentsPanelTest, DisposalIsOfferedFromTheRetentionDateOn)
{
    // Days from the fixed today and whether disposal is offered: the retention date itself counts
    // (0 is offered), the day before it does not (1 is not).
    const std::pair<int, bool> cases[] = {{-1, true}, {0, true}, {1, false}};
    for (const auto &[days, offered] : cases) {
        vault->documents = {document(u"d1"_s, false, testsupport::fixedToday(days))};
        auto panel = open();
        EXPECT_EQ(role(*panel, 0, TileRoles::buttonTips).toStringList().contains(u"Dispose of this document"_s),
                  offered)
            << days;
        EXPECT_EQ(role(*panel, 0, TileRoles::accent).toString(),
                  u"Retain until "_s + testsupport::fixedToday(days).toString(u"dd/MM/yyyy"_s)
                      + u" · Right to work: 2 years after leaving"_s);
    }
}

// Needs no panel: it checks the shared wording. A message is found inside "detail" or at the top
// level, plain text is shown as it is, and an empty message, an empty body or an exception of
// another kind gives the general sentence, so "socket" is not shown.
TEST_F(DocumentAttachmentsPanelTest, FailuresAreWordedFromTheDetail)
{
    const std::pair<std::exception_ptr, QString> cases[] = {
        {std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"message":"Under hold"}})"_s)), u"Under hold"_s},
        {std::make_exception_ptr(RotaApiException(409, uR"({"message":"Top level"})"_s)), u"Top level"_s},
        {std::make_exception_ptr(RotaApiException(409, u"Document not found."_s)), u"Document not found."_s},
        // A structure without words for people is never shown as it stands.
        {std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"message":""}})"_s)),
         u"Something went wrong. Please try again."_s},
        {std::make_exception_ptr(RotaApiException(500, QString())), u"Something went wrong. Please try again."_s},
        {std::make_exception_ptr(std::runtime_error("socket")), u"Something went wrong. Please try again."_s},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(rotaapi::userText(failure), text);
}

TEST_F(DocumentAttachmentsPanelTest, AHoldAndAnErasureNeedAReason)
{
    vault->documents = {document(u"d1"_s, false, std::nullopt)};
    auto panel = open();
    press(*panel, 0, 0);
    QDialog *hold = dialog(u"legalHoldDialog"_s);
    ASSERT_NE(hold, nullptr);
    // Spaces alone count as no reason: the dialog stays open and says so.
    QTest::keyClicks(hold->findChild<QPlainTextEdit *>(u"legalHoldReason"_s), u"   "_s);
    QTest::mouseClick(hold->findChild<QPushButton *>(u"legalHoldSubmit"_s), Qt::LeftButton);
    EXPECT_TRUE(hold->isVisible());
    EXPECT_EQ(hold->findChild<QLabel *>(u"legalHoldReasonError"_s)->text(), u"Give a reason."_s);
    // These keys land behind the spaces already typed, so the field has blanks on both sides; the
    // logged call shows the reason is trimmed before sending.
    QTest::keyClicks(hold->findChild<QPlainTextEdit *>(u"legalHoldReason"_s), u" ET/1234/26 "_s);
    QTest::mouseClick(hold->findChild<QPushButton *>(u"legalHoldSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.contains(u"hold d1 on ET/1234/26"_s); }));
    // The call is logged before the panel has finished with it, so the next press waits for the
    // panel to come to rest.
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*panel); }));

    // The vault still lists d1 without a hold, so the row keeps its three buttons and position 1
    // is still the erasure.
    press(*panel, 0, 1);
    QDialog *erase = dialog(u"eraseDocumentDialog"_s);
    ASSERT_NE(erase, nullptr);
    QTest::mouseClick(erase->findChild<QPushButton *>(u"eraseSubmit"_s), Qt::LeftButton);
    auto *error = erase->findChild<QLabel *>(u"eraseReasonError"_s);
    EXPECT_EQ(error->text(), u"A reason is required. An erasure with none recorded is indistinguishable from a mistake "
                             u"being hidden."_s);
    QTest::keyClicks(erase->findChild<QPlainTextEdit *>(u"eraseReason"_s), u"Wrong person"_s);
    // isVisibleTo asks whether the label itself is hidden, whatever the state of the dialog around
    // it.
    EXPECT_FALSE(error->isVisibleTo(erase)); // an edit clears the refusal
    QTest::mouseClick(erase->findChild<QPushButton *>(u"eraseSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.contains(u"erase d1 Wrong person"_s); }));
}

TEST_F(DocumentAttachmentsPanelTest, LiftingAHoldAndDisposingAskFirst)
{
    // Row 0 is held, so its button 0 lifts the hold; row 1 is past its date, so it has the
    // disposal at position 2.
    vault->documents = {document(u"d1"_s, true, std::nullopt), document(u"d2"_s, false, QDate(2020, 1, 1))};
    auto panel = open();
    press(*panel, 0, 0);
    QDialog *lift = dialog(u"confirmDialog"_s);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Lift the legal hold?"_s);
    QTest::mouseClick(lift->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    // Lifting asks for confirmation but, unlike placing a hold, sends no reason.
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.contains(u"hold d1 off <none>"_s); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*panel); }));

    press(*panel, 1, 2);
    QDialog *dispose = dialog(u"confirmDialog"_s);
    ASSERT_NE(dispose, nullptr);
    EXPECT_EQ(dispose->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Dispose of this document?"_s);
    QTest::mouseClick(dispose->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vault->calls.contains(u"dispose d2"_s));
    // A cancelled disposal leaves the row as it was, so the same button must bring the question up
    // again.
    press(*panel, 1, 2);
    dispose = dialog(u"confirmDialog"_s);
    ASSERT_NE(dispose, nullptr);
    QTest::mouseClick(dispose->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.contains(u"dispose d2"_s); }));
}

TEST_F(DocumentAttachmentsPanelTest, FailuresAreWordedFromTheServersAnswerAndKeepTheList)
{
    vault->documents = {document(u"d1"_s, false, std::nullopt)};
    auto panel = open();
    // Set only after a load that worked, so there is a row on show that the failing reload could
    // wrongly clear.
    vault->failList = std::make_exception_ptr(RotaApiException(503, uR"({"detail":{"message":"Vault offline"}})"_s));
    panel->reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*panel); }));
    EXPECT_EQ(panel->errorText(), u"Vault offline"_s);
    EXPECT_EQ(panel->listView()->model()->rowCount(), 1);

    // The old error has to be gone first, or the wait for the write's error below would be
    // satisfied by this one.
    vault->failList = nullptr;
    panel->reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*panel) && panel->errorText().isEmpty(); }));
    vault->failWrites = std::make_exception_ptr(std::runtime_error("socket closed"));
    press(*panel, 0, 0);
    QDialog *hold = dialog(u"legalHoldDialog"_s);
    ASSERT_NE(hold, nullptr);
    QTest::keyClicks(hold->findChild<QPlainTextEdit *>(u"legalHoldReason"_s), u"Inspection"_s);
    QTest::mouseClick(hold->findChild<QPushButton *>(u"legalHoldSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->calls.contains(u"hold d1 on Inspection"_s); }));
    // The attempt is logged before the exception is thrown, so the error line needs a wait of its
    // own.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->errorText().isEmpty() && settled(*panel); }));
    EXPECT_EQ(panel->errorText(), u"Something went wrong. Please try again."_s);
    EXPECT_EQ(panel->listView()->model()->rowCount(), 1);
}

// Destroys a panel while its list call is suspended, then lets the answer arrive; the late answer
// must not touch the panel or start another call.
TEST_F(DocumentAttachmentsPanelTest, AnAnswerAfterThePanelWentChangesNothing)
{
    // Must be in place before the panel is built, or the list would be answered at once.
    vault->hold = std::make_shared<QTimer>();
    vault->hold->setSingleShot(true);
    // Built directly, because open() waits for the load to end and this one is held back.
    auto panel = std::make_unique<DocumentAttachmentsPanel>(u"staff"_s, u"s1"_s, u"Staff file documents"_s);
    // No types were passed, so these are the panel's own choices for an owner of type "staff".
    EXPECT_EQ(panel->docTypes().size(), 11);
    panel.reset();
    bool released = false;
    QObject::connect(vault->hold.get(), &QTimer::timeout, [&released] { released = true; });
    // The timer starts only once the panel is gone, so the answer cannot arrive before that.
    vault->hold->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return released; }));
    // Lets anything the late answer queued run before the log is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(vault->calls, QStringList{u"list staff s1"_s});
}

} // namespace TAVRIN_UNIT
} // namespace
