/*
 * Exercises EmployeeModel and the duplicate-staff search on documents built in memory. Data goes
 * from a DocMap through fromMap or fromSnapshot into a model, and back out through toMap or
 * toCallableMap. Two helpers pin the stored format, one with a value for each key that is read and
 * one with the exact order of the keys written, so a new stored field means changing both. Later
 * tests cover change sets, copies and moves, and the matching of typed contact details against a
 * staff list.
 */
#include "app/models/employee_model.h"

#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds the time in the machine's own zone, on the hour. The model hands dates back as local
// time, so expected values made here match wherever the tests run.
QDateTime employeeTestLocal(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
}

/// A stored document holding every key the record reads, in a scrambled order.
DocMap employeeTestFullDocument()
{
    // Some values differ in kind from what the model returns: contract_hours is an integer, and
    // assigned_groups mixes text with the number 7. The two asc_wds keys stand in the opposite
    // order to the one toMap writes. holidayTaken, ostrailLinkedAt, holidayCarriedOver and
    // holidayYearResetAt are read but never written back.
    return DocMap{
        {u"asc_wds"_s,
         DocValue(DocMap{{u"year_of_entry"_s, DocValue(2015)}, {u"main_job_role_code"_s, DocValue(u"7"_s)}})},
        {u"name"_s, DocValue(u"Ada Lovelace"_s)},
        {u"role"_s, DocValue(u"Nurse"_s)},
        {u"contract_hours"_s, DocValue(40)},
        {u"min_hours"_s, DocValue(10.5)},
        {u"max_hours"_s, DocValue(44)},
        {u"contract_status"_s, DocValue(u"Suspended"_s)},
        {u"service_end_date"_s, DocValue(employeeTestLocal(2025, 1, 31))},
        {u"color_value"_s, DocValue(qint64(0xFF112233))},
        {u"date_of_birth"_s, DocValue(employeeTestLocal(1990, 12, 10))},
        {u"start_date"_s, DocValue(employeeTestLocal(2024, 3, 1))},
        {u"place_of_service"_s, DocValue(u"North"_s)},
        {u"availability"_s, DocValue(DocMap{{u"2024-03"_s, DocValue(DocMap{{u"2024-03-04_am"_s, DocValue(true)},
                                                                           {u"Mon_pm"_s, DocValue(false)}})}})},
        {u"availabilityLockOverrides"_s, DocValue(DocMap{{u"2024-03"_s, DocValue(true)}})},
        {u"assigned_groups"_s, DocValue(DocList{DocValue(u"Team A"_s), DocValue(7)})},
        {u"holidays"_s,
         DocValue(DocList{DocValue(employeeTestLocal(2024, 8, 1)), DocValue(employeeTestLocal(2024, 8, 2))})},
        {u"is_general_team_leader"_s, DocValue(true)},
        {u"username"_s, DocValue(u"ada"_s)},
        {u"fcm_tokens"_s, DocValue(DocList{DocValue(u"tok1"_s)})},
        {u"annualLeaveEntitlement"_s, DocValue(28)},
        {u"holidayTaken"_s, DocValue(3.5)},
        {u"ostrailLinkedAt"_s, DocValue(employeeTestLocal(2024, 1, 2))},
        {u"holidayCarriedOver"_s, DocValue(2)},
        {u"holidayYearResetAt"_s, DocValue(employeeTestLocal(2024, 4, 1))},
        {u"hourlyRate"_s, DocValue(12)},
        {u"overtimeThresholdHours"_s, DocValue(40.0)},
        {u"overtimeMultiplier"_s, DocValue(1.5)},
        {u"overtimeRate"_s, DocValue(18.25)},
        {u"employmentType"_s, DocValue(u"employee"_s)},
        {u"workerLeaveType"_s, DocValue(u"accrual"_s)},
        {u"email"_s, DocValue(u"ada@example.org"_s)},
        {u"phone"_s, DocValue(u"07700 900456"_s)},
        {u"address"_s, DocValue(u"1 High St"_s)},
        {u"whatsapp_notifications_enabled_by_admin"_s, DocValue(false)},
        {u"has_whatsapp"_s, DocValue(true)},
    };
}

// The order counts, because tests compare this list directly with keys() of both the stored body
// and the callable body. The default test also walks it to set each key to null.
const QStringList &employeeTestBodyKeys()
{
    // Being static, the list outlives the call, so returning a reference to it is valid.
    static const QStringList keys{u"name"_s,
                                  u"role"_s,
                                  u"contract_hours"_s,
                                  u"min_hours"_s,
                                  u"max_hours"_s,
                                  u"contract_status"_s,
                                  u"service_end_date"_s,
                                  u"availability"_s,
                                  u"availabilityLockOverrides"_s,
                                  u"assigned_groups"_s,
                                  u"holidays"_s,
                                  u"start_date"_s,
                                  u"date_of_birth"_s,
                                  u"place_of_service"_s,
                                  u"color_value"_s,
                                  u"is_general_team_leader"_s,
                                  u"username"_s,
                                  u"fcm_tokens"_s,
                                  u"annualLeaveEntitlement"_s,
                                  u"hourlyRate"_s,
                                  u"overtimeThresholdHours"_s,
                                  u"overtimeMultiplier"_s,
                                  u"overtimeRate"_s,
                                  u"employmentType"_s,
                                  u"workerLeaveType"_s,
                                  u"email"_s,
                                  u"phone"_s,
                                  u"address"_s,
                                  u"whatsapp_notifications_enabled_by_admin"_s,
                                  u"has_whatsapp"_s,
                                  u"asc_wds"_s};
    return keys;
}

// Uses the id as the name too, since the duplicate tests look only at the id and contact details.
// The constructor takes no email or phone, so copyWith adds them; passing nullopt leaves that
// field unset as in a new model.
EmployeeModel employeeTestMember(const QString &id, std::optional<QString> email, std::optional<QString> phone)
{
    return EmployeeModel(id, id, u"Carer"_s, 37.5).copyWith({.email = std::move(email), .phone = std::move(phone)});
}

TEST(EmployeeModel, DocumentWithOnlyANameTakesEveryDefault)
{
    // The second argument is a document path, and the id is its last segment, here e1.
    const EmployeeModel e =
        EmployeeModel::fromSnapshot(DocMap{{u"name"_s, DocValue(u"Ann"_s)}}, u"organizations/o1/employees/e1"_s);
    // The hours given here equal the default for a missing contract_hours, so both ways of making
    // a model must agree in the loop below, down to the written body.
    const EmployeeModel made(u"e1"_s, u"Ann"_s, QString(), 37.5);
    for (const EmployeeModel &m : {e, made}) {
        EXPECT_EQ(m.id(), u"e1"_s);
        EXPECT_EQ(m.name(), u"Ann"_s);
        EXPECT_EQ(m.role(), QString());
        EXPECT_EQ(m.contractHours(), 37.5);
        EXPECT_EQ(m.minHours(), 0);
        EXPECT_EQ(m.maxHours(), 48);
        EXPECT_EQ(m.contractStatus(), u"Active"_s);
        // As a number this is 4280391411, beyond the range of a signed 32-bit integer, so the
        // colour needs a wider type all the way through.
        EXPECT_EQ(m.colorValue(), 0xFF2196F3);
        EXPECT_FALSE(m.serviceEndDate() || m.dateOfBirth() || m.startDate() || m.ostrailLinkedAt()
                     || m.holidayYearResetAt());
        EXPECT_TRUE(m.availability().isEmpty() && m.availabilityLockOverrides().isEmpty());
        EXPECT_TRUE(m.assignedGroups().isEmpty() && m.holidays().isEmpty() && m.fcmTokens().isEmpty());
        EXPECT_FALSE(m.isGeneralTeamLeader());
        EXPECT_EQ(m.username(), QString());
        EXPECT_EQ(m.annualLeaveEntitlement(), 0);
        EXPECT_EQ(m.holidayTaken(), 0);
        EXPECT_EQ(m.holidayCarriedOver(), 0);
        EXPECT_FALSE(m.hourlyRate() || m.overtimeThresholdHours() || m.overtimeMultiplier() || m.overtimeRate());
        EXPECT_FALSE(m.employmentType() || m.workerLeaveType() || m.email() || m.phone() || m.address());
        EXPECT_FALSE(m.whatsappNotificationsEnabledByAdmin() || m.hasWhatsapp());
        EXPECT_EQ(m.ascWds().recordedCount(), 0);
        EXPECT_EQ(m.toMap(), made.toMap());
    }
    // Nulls read as absent keys.
    DocMap nulls;
    // Sets each written key to null, name included; name then gets its text back so that the
    // result can equal the constructed model.
    for (const QString &key : employeeTestBodyKeys())
        nulls.set(key, DocValue());
    nulls.set(u"name"_s, DocValue(u"Ann"_s));
    EXPECT_EQ(EmployeeModel::fromMap(nulls, u"e1"_s).toMap(), made.toMap());
}

TEST(EmployeeModel, ReadsAFullDocumentAndWritesItBackInOrder)
{
    const EmployeeModel e = EmployeeModel::fromSnapshot(employeeTestFullDocument(), u"e9"_s);
    // The path given had no slash, so the whole text is the id.
    EXPECT_EQ(e.id(), u"e9"_s);
    EXPECT_EQ(e.contractHours(), 40.0);
    EXPECT_EQ(e.minHours(), 10.5);
    EXPECT_EQ(e.startDate(), employeeTestLocal(2024, 3, 1));
    EXPECT_EQ(e.startDate()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(e.availability().value(u"2024-03"_s).value(u"2024-03-04_am"_s), true);
    // The fallback is true, so a missing slot would fail this check. Without it, an absent key
    // would also read as false and the test could not tell the two apart.
    EXPECT_EQ(e.availability().value(u"2024-03"_s).value(u"Mon_pm"_s, true), false);
    // The number 7 in the stored list becomes text; it is neither dropped nor refused.
    EXPECT_EQ(e.assignedGroups(), (QStringList{u"Team A"_s, u"7"_s}));
    EXPECT_EQ(e.holidays().size(), 2);
    EXPECT_EQ(e.holidayTaken(), 3.5);
    EXPECT_EQ(e.holidayCarriedOver(), 2.0);
    EXPECT_EQ(e.ostrailLinkedAt(), employeeTestLocal(2024, 1, 2));
    EXPECT_EQ(e.hourlyRate(), 12.0);
    EXPECT_EQ(e.phone(), u"07700 900456"_s);
    // A stored false must come back as a set value of false, which differs from the unset state a
    // missing key leaves.
    EXPECT_EQ(e.whatsappNotificationsEnabledByAdmin(), false);
    EXPECT_EQ(e.hasWhatsapp(), true);
    EXPECT_EQ(e.ascWds().recordedCount(), 2);

    const DocMap body = e.toMap();
    EXPECT_EQ(body.keys(), employeeTestBodyKeys());
    // Numbers go back as reals even when stored as integers; the colour stays an integer.
    EXPECT_EQ(body.value(u"contract_hours"_s), DocValue(40.0));
    EXPECT_EQ(body.value(u"hourlyRate"_s), DocValue(12.0));
    EXPECT_EQ(body.value(u"color_value"_s), DocValue(qint64(0xFF112233)));
    EXPECT_TRUE(body.value(u"start_date"_s).isTimestamp());
    // The nested map is written in the record's own order, not in the order it was stored, so
    // equal records give equal bodies.
    EXPECT_EQ(body.value(u"asc_wds"_s).toMap().keys(), (QStringList{u"main_job_role_code"_s, u"year_of_entry"_s}));
    EXPECT_EQ(body.value(u"assigned_groups"_s), DocValue::fromStringList({u"Team A"_s, u"7"_s}));
    // toMap leaves these out, the id included, so a written body alone cannot restore them.
    for (const char *readOnly : {"holidayTaken", "ostrailLinkedAt", "holidayCarriedOver", "holidayYearResetAt", "id"})
        EXPECT_FALSE(body.contains(QString::fromUtf8(readOnly))) << readOnly;

    // What is written reads back to the same body.
    EXPECT_EQ(EmployeeModel::fromMap(body, u"e9"_s).toMap(), body) << recordtest::dump(body);
}

TEST(EmployeeModel, AbsentOptionalsAreWrittenAsNulls)
{
    const DocMap body = EmployeeModel(u"e1"_s, u"Ann"_s, u"Carer"_s, 20).toMap();
    // An unset optional keeps its key and is written as null. A change that skipped such keys
    // would alter the shape of the body and its key order.
    for (const char *key : {"service_end_date", "start_date", "date_of_birth", "hourlyRate", "overtimeThresholdHours",
                            "overtimeMultiplier", "overtimeRate", "employmentType", "workerLeaveType", "email", "phone",
                            "address", "whatsapp_notifications_enabled_by_admin", "has_whatsapp"}) {
        // find tells a missing key, which gives nullptr, from a key that holds null. The ASSERT
        // below must come before the pointer is used.
        const DocValue *v = body.find(QString::fromUtf8(key));
        ASSERT_NE(v, nullptr) << key;
        EXPECT_TRUE(v->isNull()) << key;
    }
    // The exception among the optional parts: with nothing recorded it is an empty map and not
    // null.
    EXPECT_EQ(body.value(u"asc_wds"_s), DocValue(DocMap{}));
}

TEST(EmployeeModel, AvailabilityDropsNonMapMonthsAndOverridesReadOnlyTrue)
{
    const DocMap doc{
        {u"availability"_s, DocValue(DocMap{{u"2024-03"_s, DocValue(u"broken"_s)},
                                            {u"2024-04"_s, DocValue(DocMap{{u"Tue_am"_s, DocValue(true)}})}})},
        {u"availabilityLockOverrides"_s,
         DocValue(DocMap{
             {u"a"_s, DocValue(true)}, {u"b"_s, DocValue(u"true"_s)}, {u"c"_s, DocValue(1)}, {u"d"_s, DocValue()}})},
    };
    const EmployeeModel e = EmployeeModel::fromMap(doc, u"e1"_s);
    // The month holding text is dropped without an error and the other month survives. A wrong
    // value inside a month is treated more strictly and fails the read, as the next test shows.
    EXPECT_EQ(e.availability().keys(), QStringList{u"2024-04"_s});
    // Only a real boolean true counts as an override. The text "true", the number 1 and null all
    // read as false, but their keys are kept.
    const QMap<QString, bool> expected{{u"a"_s, true}, {u"b"_s, false}, {u"c"_s, false}, {u"d"_s, false}};
    EXPECT_EQ(e.availabilityLockOverrides(), expected);
}

TEST(EmployeeModel, WrongTypesFailNamingTheKey)
{
    struct Case
    {
        const char *key;
        DocValue stored;
    };
    // The conversions allowed elsewhere have limits. Real fields accept integers, but the colour
    // refuses a real even when its value is whole. A number inside assigned_groups becomes text,
    // yet a bare text in place of the list fails. An empty list is still the wrong kind for
    // availability.
    const Case cases[] = {
        {"name", DocValue(1)},
        {"contract_hours", DocValue(u"40"_s)},
        {"color_value", DocValue(4280391411.0)},
        {"color_value", DocValue(u"blue"_s)},
        {"service_end_date", DocValue(u"2024-01-01"_s)},
        {"holidays", DocValue(DocList{DocValue(u"2024-08-01"_s)})},
        {"holidays", DocValue(u"2024-08-01"_s)},
        {"availability", DocValue(DocMap{{u"2024-03"_s, DocValue(DocMap{{u"Mon_am"_s, DocValue(u"yes"_s)}})}})},
        {"availability", DocValue(DocList{})},
        {"assigned_groups", DocValue(u"Team A"_s)},
        {"is_general_team_leader", DocValue(u"true"_s)},
        {"email", DocValue(5)},
        {"hourlyRate", DocValue(u"12.50"_s)},
        {"has_whatsapp", DocValue(1)},
        {"asc_wds", DocValue(u"none"_s)},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // A valid name comes first, so the spoiled key is the only possible cause of failure. In
        // the name case the key appears twice, and the test counts on the later entry taking
        // effect.
        const DocMap doc{{u"name"_s, DocValue(u"Ann"_s)}, {key, c.stored}};
        recordtest::expectFailure([&] { EmployeeModel::fromMap(doc, u"e1"_s); }, key,
                                  std::string(c.key) + " as " + c.stored.kindName());
    }
}

TEST(EmployeeModel, CopyWithReplacesGivenValuesAndClearFlagsWin)
{
    const EmployeeModel base = EmployeeModel::fromMap(employeeTestFullDocument(), u"e1"_s);

    // Designated initialisers must follow the order in which the change set declares its members,
    // so reordering those declarations breaks calls like this one.
    const EmployeeModel renamed =
        base.copyWith({.name = u"Ada King"_s, .serviceEndDate = employeeTestLocal(2026, 1, 1)});
    EXPECT_EQ(renamed.name(), u"Ada King"_s);
    EXPECT_EQ(renamed.serviceEndDate(), employeeTestLocal(2026, 1, 1));
    EXPECT_EQ(renamed.role(), base.role());

    // hourlyRate is both set to 20.0 and cleared. The clear flag wins, so the result is unset,
    // neither 20 nor the stored 12.
    const EmployeeModel cleared = base.copyWith({.hourlyRate = 20.0,
                                                 .clearServiceEndDate = true,
                                                 .clearHourlyRate = true,
                                                 .clearOvertimeThresholdHours = true,
                                                 .clearOvertimeMultiplier = true,
                                                 .clearOvertimeRate = true});
    EXPECT_FALSE(cleared.hourlyRate());
    EXPECT_FALSE(cleared.serviceEndDate());
    EXPECT_FALSE(cleared.overtimeThresholdHours() || cleared.overtimeMultiplier() || cleared.overtimeRate());

    // An empty change set copies everything, the members copyWith cannot reach included.
    const EmployeeModel same = base.copyWith({});
    EXPECT_EQ(same.toMap(), base.toMap());
    EXPECT_EQ(same.holidayTaken(), base.holidayTaken());
    EXPECT_EQ(same.holidayYearResetAt(), base.holidayYearResetAt());
    // Fields not named in the change set must come through a real change as well, not only through
    // an empty one.
    EXPECT_EQ(renamed.fcmTokens(), base.fcmTokens());
    EXPECT_EQ(renamed.availabilityLockOverrides(), base.availabilityLockOverrides());
    EXPECT_EQ(renamed.hasWhatsapp(), base.hasWhatsapp());
}

// Copies share their fields; a move copies, so the staff member moved from is still whole, and a copy outlives
// the original it came from.
TEST(EmployeeModel, CopiesAndMovesLeaveEveryHolderWhole)
{
    // Held in an optional so that the original can be destroyed part way through, while copies
    // made from it are still in use.
    std::optional<EmployeeModel> original = EmployeeModel::fromMap(employeeTestFullDocument(), u"e1"_s);
    const DocMap body = original->toMap();
    EmployeeModel moved = std::move(*original);
    EXPECT_EQ(original->toMap(), body);
    EXPECT_EQ(moved.toMap(), body);
    QList<EmployeeModel> list{moved};
    list << EmployeeModel(u"e2"_s, u"Bo"_s, u"Carer"_s, 20);
    // Covers move assignment onto a model that already holds data; the list element it was moved
    // from must still read as Bo.
    moved = std::move(list[1]);
    EXPECT_EQ(list[1].name(), u"Bo"_s);
    original.reset();
    // The list copied this model before moved was assigned again and before the original was
    // destroyed, so neither step may affect it.
    EXPECT_EQ(list[0].toMap(), body);
    EXPECT_EQ(list[0].id(), u"e1"_s);
}

TEST(EmployeeModel, CallableBodyCarriesDatesAsLocalTexts)
{
    const EmployeeModel e = EmployeeModel(u"e1"_s, u"Ann"_s, u"Carer"_s, 37.5)
                                .copyWith({.holidays = QList<QDateTime>{employeeTestLocal(2024, 8, 1, 9)},
                                           .startDate = employeeTestLocal(2024, 3, 1)});
    const DocMap body = e.toCallableMap();
    // Same keys in the same order as the stored body; the two differ in how dates are carried.
    EXPECT_EQ(body.keys(), employeeTestBodyKeys());
    // The text has milliseconds and no zone suffix, so it is the local clock reading. Converting
    // to UTC first would shift it, and could change the day, on machines outside UTC.
    EXPECT_EQ(body.value(u"start_date"_s), DocValue(u"2024-03-01T00:00:00.000"_s));
    EXPECT_TRUE(body.value(u"date_of_birth"_s).isNull());
    EXPECT_TRUE(body.value(u"service_end_date"_s).isNull());
    // Dates inside the list are converted too, and the 09:00 hour is kept.
    EXPECT_EQ(body.value(u"holidays"_s), DocValue(DocList{DocValue(u"2024-08-01T09:00:00.000"_s)}));
}

TEST(EmployeeModel, NormalisersForTheDuplicateCheck)
{
    // One typed text goes through both normalisers; email and phone hold what each should return,
    // unset when nothing usable is left.
    struct Case
    {
        std::optional<QString> typed;
        std::optional<QString> email;
        std::optional<QString> phone;
    };
    // The email form is trimmed and lower-cased with no check that it looks like an address, so
    // phone numbers pass through it. The phone form keeps digits and then the last nine:
    // 07700900456 and 447700900456 both end as 700900456, which makes national and international
    // spellings match. Shorter numbers such as 012345 stay whole.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {u"  "_s, std::nullopt, std::nullopt},
        {u" Ann@Example.ORG "_s, u"ann@example.org"_s, std::nullopt},
        {u"07700 900456"_s, u"07700 900456"_s, u"700900456"_s},
        {u"+44 7700 900456"_s, u"+44 7700 900456"_s, u"700900456"_s},
        {u"(0)12-345"_s, u"(0)12-345"_s, u"012345"_s},
        {u"123456789"_s, u"123456789"_s, u"123456789"_s},
        {u"tel: ٣٤٥"_s, u"tel: ٣٤٥"_s, std::nullopt}, // only 0-9 count as digits
    };
    for (const Case &c : cases) {
        const std::string label = c.typed ? c.typed->toStdString() : "none";
        EXPECT_EQ(normaliseStaffEmailForMatch(c.typed), c.email) << label;
        EXPECT_EQ(normaliseStaffPhoneForMatch(c.typed), c.phone) << label;
    }
    EXPECT_EQ(duplicateStaffFieldPhrase(DuplicateStaffField::email), u"email address"_s);
    EXPECT_EQ(duplicateStaffFieldPhrase(DuplicateStaffField::phone), u"mobile number"_s);
}

TEST(EmployeeModel, DuplicateCheckFindsTheFirstMatchingOtherMember)
{
    // The order matters, because the search returns the first match. Members a and c have the same
    // email once blanks and case are ignored, so c is found only when a is skipped.
    const QList<EmployeeModel> staff{
        employeeTestMember(u"a"_s, u"  Ann@Example.org "_s, std::nullopt),
        employeeTestMember(u"b"_s, u"bob@example.org"_s, u" 07700 900456 "_s),
        employeeTestMember(u"c"_s, u"ann@example.org"_s, u"0123"_s),
    };
    struct Case
    {
        const char *label;
        std::optional<QString> email;
        std::optional<QString> phone;
        // Id of the member being edited, whom the search skips so that they do not clash with
        // their own details. Left empty when nobody is being edited.
        QString editing;
        // Unset means no match is expected, and then field and value are not looked at.
        std::optional<QString> matchId;
        DuplicateStaffField field;
        QString value;
    };
    // Staff order decides before the kind of field does: with a's email and b's phone typed
    // together, a is returned. Numbers under nine digits must be equal as a whole, so 123 does not
    // match the stored 0123. A blank email and a phone without digits match nobody.
    const Case cases[] = {
        {"email in another case and blanks",
         u"ANN@example.org "_s,
         std::nullopt,
         {},
         u"a"_s,
         DuplicateStaffField::email,
         u"Ann@Example.org"_s},
        {"edited member skipped", u"ann@example.org"_s, std::nullopt, u"a"_s, u"c"_s, DuplicateStaffField::email,
         u"ann@example.org"_s},
        {"phone by its last nine digits",
         std::nullopt,
         u"+44 7700 900456"_s,
         {},
         u"b"_s,
         DuplicateStaffField::phone,
         u"07700 900456"_s},
        {"earlier member wins whichever field",
         u"ann@example.org"_s,
         u"07700900456"_s,
         {},
         u"a"_s,
         DuplicateStaffField::email,
         u"Ann@Example.org"_s},
        {"email checked before phone on one member",
         u"bob@example.org"_s,
         u"0123"_s,
         {},
         u"b"_s,
         DuplicateStaffField::email,
         u"bob@example.org"_s},
        {"short numbers compare whole", std::nullopt, u"123"_s, {}, std::nullopt, {}, {}},
        {"only the edited member matches", u"bob@example.org"_s, std::nullopt, u"b"_s, std::nullopt, {}, {}},
        {"nothing typed", u" "_s, u"no digits"_s, {}, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        const auto match = findDuplicateStaffByIdentifier(c.email, c.phone, c.editing, staff);
        // Requires the result and the expectation to be both set or both unset. Past this line a
        // found match means matchId is set, so reading it below is valid.
        ASSERT_EQ(match.has_value(), c.matchId.has_value()) << c.label;
        if (!match)
            continue;
        EXPECT_EQ(match->employee.id(), *c.matchId) << c.label;
        EXPECT_EQ(match->field, c.field) << c.label;
        EXPECT_EQ(match->value, c.value) << c.label;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
