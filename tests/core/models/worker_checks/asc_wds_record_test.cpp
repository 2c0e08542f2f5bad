/*
 * Checks a record of optional coded fields that is read from a stored map, changed field by field
 * and written back as a wire map. Reading is lenient: a value that does not fit its field's kind
 * is left out. Setting a field is strict and throws on the wrong kind. Both paths lead to the same
 * wire form, with recorded fields only and in one fixed order, and reading that form again gives
 * an equal record. Labels and fixed choice lists are looked up by the same field keys.
 */
#include "app/models/worker_checks/asc_wds_record.h"

#include "tests/core/models/record_test_support.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// A missing map, an empty map and a default record must not be told apart. keys() names every
// field whatever is recorded, so each one can be asked for and gives null.
TEST(AscWdsRecord, NoMapOrAnEmptyMapIsTheEmptyRecord)
{
    const DocMap empty;
    for (const AscWdsRecord &r : {AscWdsRecord::fromMap(nullptr), AscWdsRecord::fromMap(empty), AscWdsRecord()}) {
        EXPECT_TRUE(r.toWire().isEmpty());
        EXPECT_EQ(r.recordedCount(), 0);
        for (const QString &key : AscWdsRecord::keys())
            EXPECT_TRUE(r[key].isNull()) << key.toStdString();
    }
    EXPECT_EQ(AscWdsRecord::keys().size(), AscWdsRecord::fieldCount);
}

// Text fields keep text exactly, spaces included, and turn numbers into whole-number text cut
// towards zero: 31.7 gives "31" and -2.5 gives "-2". Year fields take numbers, cut the same way,
// but no text. Yes-or-no fields take only a true boolean value, not 1 or "true". NaN, infinity,
// lists, maps and empty text count as nothing recorded.
TEST(AscWdsRecord, ReadsEachFieldKindByItsOwnRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *key;
        DocValue stored;
        // A null value here means the field must end up unrecorded.
        DocValue expected;
    };
    const Case cases[] = {
        {"ethnicity_code", DocValue(u"31"_s), DocValue(u"31"_s)},
        {"ethnicity_code", DocValue(u""_s), DocValue()},
        {"ethnicity_code", DocValue(31), DocValue(u"31"_s)},
        {"ethnicity_code", DocValue(31.7), DocValue(u"31"_s)},
        {"ethnicity_code", DocValue(-2.5), DocValue(u"-2"_s)},
        {"ethnicity_code", DocValue(u" 31 "_s), DocValue(u" 31 "_s)},
        {"ethnicity_code", DocValue(nan), DocValue()},
        {"ethnicity_code", DocValue(true), DocValue()},
        {"main_job_role_code", DocValue(DocList{DocValue(u"a"_s)}), DocValue()},
        {"cwp_category", DocValue(DocMap{}), DocValue()},
        {"year_of_entry", DocValue(2015), DocValue(2015)},
        {"year_of_entry", DocValue(2015.0), DocValue(2015)},
        {"year_of_entry", DocValue(2015.9), DocValue(2015)},
        {"year_of_entry", DocValue(u"2015"_s), DocValue()},
        {"started_in_sector_year", DocValue(std::numeric_limits<double>::infinity()), DocValue()},
        {"health_and_care_visa", DocValue(false), DocValue(false)},
        {"health_and_care_visa", DocValue(u"true"_s), DocValue()},
        {"recruited_inside_uk", DocValue(1), DocValue()},
        {"british_citizenship", DocValue(), DocValue()},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        const DocMap stored{{key, c.stored}};
        const AscWdsRecord r = AscWdsRecord::fromMap(stored);
        EXPECT_EQ(r[key], c.expected) << c.key << " from " << c.stored.kindName();
        // The map holds one key, so the count is 0 or 1. A recorded false counts as 1, because
        // only null means absent.
        EXPECT_EQ(r.recordedCount(), c.expected.isNull() ? 0 : 1) << c.key;
    }
}

TEST(AscWdsRecord, WireMapHoldsRecordedFieldsInCanonicalOrder)
{
    // Stored in another order, with an unknown key and a null: the wire map follows the canonical order.
    const DocMap stored{
        {u"disability_status"_s, DocValue(u"undisclosed"_s)},
        {u"health_and_care_visa"_s, DocValue(false)},
        {u"unknown_key"_s, DocValue(u"x"_s)},
        {u"nationality_code"_s, DocValue()},
        {u"started_in_sector_year"_s, DocValue(2019)},
        {u"main_job_role_code"_s, DocValue(u"7"_s)},
    };
    const AscWdsRecord r = AscWdsRecord::fromMap(stored);
    const DocMap wire = r.toWire();
    // Six entries go in and four come out: the unknown key and the null are dropped. The
    // comparison is of ordered lists, so the role, stored last, has to come first.
    EXPECT_EQ(wire.keys(), (QStringList{u"main_job_role_code"_s, u"started_in_sector_year"_s, u"health_and_care_visa"_s,
                                        u"disability_status"_s}));
    EXPECT_EQ(wire.value(u"health_and_care_visa"_s), DocValue(false));
    EXPECT_EQ(r.recordedCount(), 4);
    // Asking for an unknown key gives null rather than failing.
    EXPECT_TRUE(r[u"unknown_key"_s].isNull());
    EXPECT_EQ(AscWdsRecord::fromMap(wire), r);

    // The fields are set in the opposite order to the wire order, so the order cannot come from
    // the sequence of calls. withField returns the changed record, which is what lets the calls
    // chain.
    const AscWdsRecord two = AscWdsRecord()
                                 .withField(u"health_and_care_visa"_s, DocValue(false))
                                 .withField(u"main_job_role_code"_s, DocValue(u"3"_s));
    EXPECT_EQ(two.recordedCount(), 2);
    EXPECT_EQ(two.toWire().keys(), (QStringList{u"main_job_role_code"_s, u"health_and_care_visa"_s}));
}

// Setting a field leaves the record it is called on as it was, so base serves all the checks
// below. A null clears one field and keeps the others, and an unknown key changes nothing and does
// not throw.
TEST(AscWdsRecord, WithFieldSetsClearsAndRefusesTheWrongKind)
{
    const AscWdsRecord base =
        AscWdsRecord().withField(u"year_of_entry"_s, DocValue(2015)).withField(u"ethnicity_code"_s, DocValue(u"31"_s));
    EXPECT_EQ(base[u"year_of_entry"_s], DocValue(2015));

    const AscWdsRecord cleared = base.withField(u"year_of_entry"_s, DocValue());
    EXPECT_TRUE(cleared[u"year_of_entry"_s].isNull());
    EXPECT_EQ(cleared[u"ethnicity_code"_s], DocValue(u"31"_s));
    EXPECT_EQ(base.withField(u"not_a_field"_s, DocValue(u"x"_s)), base);
    // An empty text would read back as absent, so it clears the field.
    EXPECT_TRUE(base.withField(u"ethnicity_code"_s, DocValue(u""_s))[u"ethnicity_code"_s].isNull());

    struct Case
    {
        const char *key;
        DocValue value;
    };
    // Stricter than fromMap: 2015.0 for a year and 31 for a text code are converted there but
    // throw here. A caller has to convert before setting.
    const Case wrong[] = {
        {"year_of_entry", DocValue(u"2015"_s)}, {"year_of_entry", DocValue(2015.0)},
        {"ethnicity_code", DocValue(31)},       {"health_and_care_visa", DocValue(u"true"_s)},
        {"disability_status", DocValue(true)},
    };
    for (const Case &c : wrong)
        EXPECT_THROW(base.withField(QString::fromUtf8(c.key), c.value), std::invalid_argument) << c.key;
}

// An unknown key gives an empty label, not an error. The second half makes sure that each field
// has a label and that no two fields share one, since a duplicate would bring the count below
// fieldCount.
TEST(AscWdsRecord, EveryFieldHasItsSharedLabel)
{
    const std::pair<const char *, const char *> cases[] = {
        {"main_job_role_code", "ASC-WDS main job role"},
        {"cwp_category", "Care workforce pathway category"},
        {"started_in_sector_year", "Year started in adult social care"},
        {"recruited_inside_uk", "Recruited from inside the UK"},
        {"l2_care_certificate_status", "Level 2 Adult Social Care Certificate"},
        {"year_of_entry", "Year of entry to the UK"},
        {"health_and_care_visa", "Health and Care Worker visa"},
        {"disability_status", "Disability status"},
        {"not_a_field", ""},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(AscWdsRecord::labelOf(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
    QStringList labels;
    for (const QString &key : AscWdsRecord::keys()) {
        EXPECT_FALSE(AscWdsRecord::labelOf(key).isEmpty()) << key.toStdString();
        labels.append(AscWdsRecord::labelOf(key));
    }
    labels.removeDuplicates();
    EXPECT_EQ(labels.size(), AscWdsRecord::fieldCount);
}

TEST(AscWdsRecord, FixedListsAreOfferedInOrderAndFoundByLabelInAnyCase)
{
    struct Case
    {
        const char *key;
        // The codes in the order offered. Empty for a field without a fixed list and for an
        // unknown key alike.
        QStringList codes;
    };
    const Case cases[] = {
        {"british_citizenship", {u"yes"_s, u"no"_s, u"unknown"_s}},
        {"disability_status", {u"no_disability"_s, u"has_disability"_s, u"undisclosed"_s, u"not_known"_s}},
        {"care_certificate_status", {u"completed"_s, u"not_completed"_s, u"in_progress"_s}},
        {"l2_care_certificate_status", {u"completed"_s, u"started"_s, u"not_held"_s}},
        {"cwp_category",
         {u"new_to_care"_s, u"care_or_support_worker"_s, u"enhanced_care_worker"_s, u"supervisor_or_leader"_s,
          u"practice_leader"_s, u"deputy_manager"_s, u"registered_manager"_s, u"none_of_the_above"_s, u"not_known"_s}},
        {"ethnicity_code", {}},
        {"year_of_entry", {}},
        {"not_a_field", {}},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        QStringList codes;
        for (const AscWdsChoice &choice : ascWdsFixedChoices(key)) {
            codes.append(choice.code);
            // The lookup map is keyed by lower-case labels, so a caller lowers the typed text
            // first.
            EXPECT_EQ(ascWdsChoiceByLabel(key).value(choice.label.toLower()), choice.code) << c.key;
        }
        EXPECT_EQ(codes, c.codes) << c.key;
        // Equal sizes also prove that no two labels of a field become the same once lowered, which
        // would silently lose a choice.
        EXPECT_EQ(ascWdsChoiceByLabel(key).size(), c.codes.size()) << c.key;
    }

    const QMap<QString, QString> citizenship = ascWdsChoiceByLabel(u"british_citizenship"_s);
    EXPECT_EQ(citizenship.value(u"yes"_s), u"yes"_s);
    EXPECT_EQ(citizenship.value(u"no"_s), u"no"_s);
    // Label and code can differ: "not known" leads to the code "unknown", so the label must not be
    // taken for the code.
    EXPECT_EQ(citizenship.value(u"not known"_s), u"unknown"_s);
    EXPECT_FALSE(citizenship.contains(u"Not known"_s));
    EXPECT_EQ(ascWdsChoiceByLabel(u"disability_status"_s).value(u"has a disability"_s), u"has_disability"_s);
    EXPECT_EQ(ascWdsChoiceByLabel(u"l2_care_certificate_status"_s).value(u"not held"_s), u"not_held"_s);
}
