// The Skills for Care record card: the count follows each choice, stored values a list cannot show read
// "Not recorded" and are saved back unchanged, code-list options with groups, fields without a code list
// read-only while the others stay editable, and a failed save that keeps the working record. Also the
// opener's save: the server first, the document only after it.
#include "app/models/employee_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/worker_checks/employee_asc_wds_card.h"
#include "tests/support/wait_until.h"
#include "tests/ui/staff_sites/fake_staff_source.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The card cases open an EmployeeAscWdsCard through CardRig, whose two callbacks play the server:
// one returns code lists or throws, the other keeps the saved record or throws once. Choices in
// the combo boxes change the card's working record, which the count follows and a save sends.
// Loading and saving are coroutines, so the rig waits for the card to be idle before anything is
// read. The last case leaves the card out and checks the order of calls in saveAscWds. Leaving
// RECSOURCE out here takes the list from a single field while the others keep theirs.
AscWdsReference codeLists(bool withRecruitment = true)
{
    AscWdsReference r;
    r.specVersion = u"v5"_s;
    r.specLabel = u"ASC-WDS bulk upload v5"_s;
    r.tables.insert(u"MAINJOBROLE"_s,
                    {{u"1"_s, u"Senior management"_s, std::nullopt}, {u"7"_s, u"Care worker"_s, u"Direct care"_s}});
    r.tables.insert(u"ETHNICITY"_s, {{u"31"_s, u"White British"_s, u"White"_s}});
    r.tables.insert(u"NATIONALITY"_s, {{u"826"_s, u"British"_s, std::nullopt}});
    r.tables.insert(u"COUNTRYOFBIRTH"_s, {{u"826"_s, u"United Kingdom"_s, std::nullopt}});
    if (withRecruitment)
        r.tables.insert(u"RECSOURCE"_s, {{u"2"_s, u"Internal"_s, std::nullopt}});
    return r;
}

// Set `reference` before open() and `saveFailure` before save(). The callbacks capture `this`, so
// the rig must stay where it is while the card lives.
struct CardRig
{
    // Left empty, the load of the code lists fails.
    std::optional<AscWdsReference> reference;
    std::exception_ptr saveFailure;
    QList<AscWdsRecord> saved;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<EmployeeAscWdsCard> card;

    void open(const AscWdsRecord &stored)
    {
        EmployeeAscWdsCard::Options o;
        o.employeeId = u"e1"_s;
        o.employeeName = u"Ada Lovelace"_s;
        o.stored = stored;
        // A fixed year keeps the year lists independent of the machine's clock and makes 2027 a
        // year they cannot show.
        o.currentYear = 2026;
        // The co_return makes this lambda a coroutine, so the exception is stored in the task and
        // surfaces where the task is awaited, not at the call.
        o.reference = [this]() -> QCoro::Task<AscWdsReference> {
            if (!reference)
                throw std::runtime_error("code lists unreachable");
            co_return *reference;
        };
        o.save = [this](AscWdsRecord record) -> QCoro::Task<void> {
            // The exchange empties `saveFailure` before throwing, so one save fails and the next
            // succeeds.
            if (saveFailure)
                std::rethrow_exception(std::exchange(saveFailure, nullptr));
            saved << record;
            // Needed although nothing follows: without it the lambda would be a plain function
            // that never returns its Task.
            co_return;
        };
        card = std::make_unique<EmployeeAscWdsCard>(std::move(o));
        card->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
    }
    QComboBox *combo(const QString &key) const { return card->findChild<QComboBox *>(u"ascwds-field-"_s + key); }
    // A missing label and an empty one both read as an empty string.
    QString note(const QString &key) const
    {
        auto *label = card->findChild<QLabel *>(u"ascwds-note-"_s + key);
        return label ? label->text() : QString();
    }
    void choose(const QString &key, const QString &text)
    {
        QComboBox *box = combo(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // QComboBox emits `activated` only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand.
        Q_EMIT box->activated(index);
    }
    void save()
    {
        QTest::mouseClick(card->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card->isSaving(); }));
    }
};

TEST(EmployeeAscWdsCard, TheCountFollowsEachChoiceAndSaveSendsTheWorkingRecord)
{
    CardRig rig;
    rig.reference = codeLists();
    rig.open(AscWdsRecord());
    EXPECT_EQ(rig.card->countText(), u"0 of 15 recorded for Ada Lovelace."_s);
    // Looking up a combo box for each key also shows that, with all lists loaded, no field has
    // fallen back to a read-only line.
    for (const QString &key : AscWdsRecord::keys())
        EXPECT_EQ(rig.combo(key)->currentText(), u"Not recorded"_s) << key.toStdString();
    EXPECT_NE(rig.card->findChild<QLabel *>(u"ascwds-spec-line"_s), nullptr);

    // "No" is an answer and counts as recorded; it is stored as false, which differs from an unset
    // field.
    rig.choose(u"health_and_care_visa"_s, u"No"_s);
    EXPECT_EQ(rig.card->findChild<QLabel *>(u"ascwds-count"_s)->text(), u"1 of 15 recorded for Ada Lovelace."_s);
    // The option text joins the description and its group; the code sent for it would be "7".
    rig.choose(u"main_job_role_code"_s, u"Care worker  ·  Direct care"_s);
    rig.choose(u"disability_status"_s, u"Undisclosed"_s);
    rig.choose(u"year_of_entry"_s, u"1900"_s);
    EXPECT_EQ(rig.card->countText(), u"4 of 15 recorded for Ada Lovelace."_s);
    // Going back to "Not recorded" removes the value, so the count drops from 4 to 3.
    rig.choose(u"disability_status"_s, u"Not recorded"_s);
    EXPECT_EQ(rig.card->countText(), u"3 of 15 recorded for Ada Lovelace."_s);
    // Years run from this year down to 1900, newest first.
    EXPECT_EQ(rig.combo(u"started_in_sector_year"_s)->itemText(1), u"2026"_s);
    EXPECT_EQ(rig.combo(u"started_in_sector_year"_s)->itemText(rig.combo(u"started_in_sector_year"_s)->count() - 1),
              u"1900"_s);

    rig.save();
    ASSERT_EQ(rig.saved.size(), 1);
    // The visa was chosen first but comes last, so the wire follows the record's own field order.
    // The cleared disability status is absent, not sent as an empty value.
    EXPECT_EQ(rig.saved[0].toWire().keys(),
              (QStringList{u"main_job_role_code"_s, u"year_of_entry"_s, u"health_and_care_visa"_s}));
    // Values keep their types: a boolean for the visa and an integer for the year, not the texts
    // shown in the lists.
    EXPECT_EQ(rig.saved[0][u"health_and_care_visa"_s], DocValue(false));
    EXPECT_EQ(rig.saved[0][u"year_of_entry"_s], DocValue(1900));
}

TEST(EmployeeAscWdsCard, StoredValuesTheListsCannotShowAreKeptAndSavedBack)
{
    // Each value lies outside what its list offers: the ethnicity list holds only "31", 1899 is
    // one below the oldest year and 2027 one above the current year.
    const AscWdsRecord stored = AscWdsRecord()
                                    .withField(u"ethnicity_code"_s, DocValue(u"99"_s))
                                    .withField(u"year_of_entry"_s, DocValue(1899))
                                    .withField(u"started_in_sector_year"_s, DocValue(2027))
                                    .withField(u"cwp_category"_s, DocValue(u"retired_value"_s));
    CardRig rig;
    rig.reference = codeLists();
    rig.open(stored);
    for (const QString &key : {u"ethnicity_code"_s, u"year_of_entry"_s, u"started_in_sector_year"_s, u"cwp_category"_s})
        EXPECT_EQ(rig.combo(key)->currentText(), u"Not recorded"_s) << key.toStdString();
    EXPECT_EQ(rig.note(u"ethnicity_code"_s),
              u"Stored code \"99\" is not in the current list — pick a replacement to update it."_s);
    // The note about a stored code belongs to code-list fields; this field has none.
    EXPECT_TRUE(rig.note(u"cwp_category"_s).isEmpty());
    // The count reads the record and not the combo boxes, so all four count although each box
    // shows "Not recorded".
    EXPECT_EQ(rig.card->countText(), u"4 of 15 recorded for Ada Lovelace."_s);
    rig.save();
    ASSERT_EQ(rig.saved.size(), 1);
    // Equality of the whole record shows that saving an untouched card neither drops nor rewrites
    // a value.
    EXPECT_EQ(rig.saved[0], stored);
}

TEST(EmployeeAscWdsCard, FieldsWithoutACodeListAreReadOnlyAndTheRestStayEditable)
{
    struct Case
    {
        bool loads;
        bool withRecruitment;
        QStringList readOnly;
    };
    const QStringList all{u"main_job_role_code"_s, u"recruited_from_code"_s, u"ethnicity_code"_s, u"nationality_code"_s,
                          u"country_of_birth_code"_s};
    // In the first row the lists load without RECSOURCE, so one field is read-only. In the second
    // the load itself fails, so all five are, and `withRecruitment` plays no part.
    const Case cases[] = {{true, false, {u"recruited_from_code"_s}}, {false, true, all}};
    for (const Case &c : cases) {
        CardRig rig;
        if (c.loads)
            rig.reference = codeLists(c.withRecruitment);
        rig.open(AscWdsRecord().withField(u"recruited_from_code"_s, DocValue(u"4"_s)));
        for (const QString &key : all) {
            // The combo box and the read-only line share one object name, so the widget type asked
            // for tells which of them the card built.
            auto *box = rig.card->findChild<QLineEdit *>(u"ascwds-field-"_s + key);
            EXPECT_EQ(box != nullptr, c.readOnly.contains(key)) << key.toStdString();
            if (box) {
                EXPECT_TRUE(box->isReadOnly());
                EXPECT_EQ(box->text(), key == u"recruited_from_code"_s ? u"4"_s : u"Not recorded"_s);
                EXPECT_EQ(rig.note(key), u"Code list unavailable — reopen this card to retry."_s);
            }
        }
        // The text of a plain std::runtime_error is replaced by a general message. A missing table
        // alone is not a card error, only a note on its field.
        EXPECT_EQ(rig.card->errorText(),
                  c.loads ? QString() : u"Could not load the Skills for Care code lists: Something went wrong."_s);
        rig.choose(u"british_citizenship"_s, u"Not known"_s);
        rig.save();
        ASSERT_EQ(rig.saved.size(), 1);
        EXPECT_EQ(rig.saved[0][u"british_citizenship"_s], DocValue(u"unknown"_s));
        // The read-only code goes back as stored beside the edited field, so a missing list costs
        // no data.
        EXPECT_EQ(rig.saved[0][u"recruited_from_code"_s], DocValue(u"4"_s));
    }
}

TEST(EmployeeAscWdsCard, AFailedSaveKeepsTheWorkingRecordAndTheNextClearsTheError)
{
    CardRig rig;
    rig.reference = codeLists();
    rig.open(AscWdsRecord());
    rig.choose(u"recruited_inside_uk"_s, u"Yes"_s);
    // Unlike the failed load of code lists, this exception's own message is shown to the user.
    rig.saveFailure = std::make_exception_ptr(RotaApiException(503, u"The server is busy"_s));
    rig.save();
    EXPECT_EQ(rig.card->errorText(), u"The server is busy"_s);
    EXPECT_EQ(rig.card->workingRecord()[u"recruited_inside_uk"_s], DocValue(true));
    // Nothing is chosen again before this second save, so the answer it sends must come from the
    // kept working record.
    rig.save();
    EXPECT_TRUE(rig.card->errorText().isEmpty());
    ASSERT_EQ(rig.saved.size(), 1);
    EXPECT_EQ(rig.saved[0][u"recruited_inside_uk"_s], DocValue(true));
}

TEST(EmployeeAscWdsCard, TheSaveGoesToTheServerFirstAndTheDocumentOnlyAfterIt)
{
    EmployeeModel::Fields f;
    f.id = u"e1"_s;
    f.name = u"Ada Lovelace"_s;
    const EmployeeModel employee(f);
    const AscWdsRecord record = AscWdsRecord().withField(u"ethnicity_code"_s, DocValue(u"31"_s));
    struct Case
    {
        bool serverDown;
        QStringList calls;
        bool written;
    };
    // With the server down, the first call is recorded and then throws, so updateEmployee never
    // runs and nothing is written.
    const Case cases[] = {
        {false, {u"employmentDetails"_s, u"updateEmployee:e1"_s}, true},
        {true, {u"employmentDetails"_s}, false},
    };
    for (const Case &c : cases) {
        stafftest::FakeStaffSource source;
        source.serverDown = c.serverDown;
        bool failed = false;
        // The lambda captures nothing because the closure is a temporary that ends with this
        // statement; what the coroutine needs travels as parameters. It catches inside, since an
        // exception left in the discarded task would go unnoticed. The checks follow at once, so
        // they rely on the fake finishing without suspending.
        [](stafftest::FakeStaffSource &s, EmployeeModel e, AscWdsRecord r, bool &threw) -> QCoro::Task<void> {
            try {
                co_await s.saveAscWds(e, r);
            } catch (const std::exception &) {
                threw = true;
            }
        }(source, employee, record, failed);
        EXPECT_EQ(source.calls, c.calls);
        EXPECT_EQ(failed, c.serverDown);
        // An ASSERT, because the next check indexes the list.
        ASSERT_EQ(source.written.size(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(source.written[0].ascWds(), record);
        }
    }
}

} // namespace TAVRIN_UNIT
} // namespace
