// What the rota server refuses in a request that a careless or hostile caller could send: control
// characters in texts, ids longer than any id, numbers no field can hold, id lists that name strangers,
// one person twice in one slot, the same leave twice, unknown keys, loosely written numbers and look-alike
// user names. Each refusal names the key, and nothing is stored behind it.
#include "server/rota/rota_http.h"
#include "tests/server/rota/rota_routes_fixture.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// GoogleTest builds a fresh fixture for each test, so the three ids below are resolved anew every
// time and no test sees another's records. A typical test walks a table of requests, checks status
// and wording for each, then reads the list back to show that the refused ones left nothing. The
// helpers build bodies that would be accepted as they stand, so that a case differs from a good
// request in the one thing it is about.
class RequestInputTest : public rotatest::RotaRoutesFixture
{
protected:
    // Ann and Bob are the only staff resolved here. Counts further down build on that, such as the
    // two staff rows expected after the refused ids, so another person added here changes them.
    void SetUp() override
    {
        // The base runs first because the resolve calls below already send requests on behalf of
        // m_org.
        RotaRoutesFixture::SetUp();
        m_ann = resolveStaff(m_org, "emp-ann", "Ann Lee");
        m_bob = resolveStaff(m_org, "emp-bob", "Bob Hill");
        m_house = resolveClient(m_org, "client-1", "Rose House");
    }

    // Creates a shift pattern and returns its id for use in shift(). The check is an EXPECT
    // because GoogleTest's ASSERT macros return without a value and so do not compile in a
    // function that returns a string. After a failed create the caller goes on, with an empty id
    // if the answer carries none.
    std::string pattern(const char *name = "Early")
    {
        const Reply r = api("POST", QStringLiteral("/admin/shift-patterns"), m_org.token,
                            Json{{"name", name},
                                 {"start_time", "08:00"},
                                 {"end_time", "16:00"},
                                 {"color_value", 1},
                                 {"shift_type", "standard"}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // `paid` is a Json and not an int so that a case can pass what an int cannot carry, such as
    // 1e308 or 2^64. Nothing is checked here: the dates and the number go out exactly as given.
    static Json leave(const std::string &staff, const char *from, const char *to, Json paid = 1)
    {
        return Json{{"staff_id", staff},      {"start_date", from}, {"end_date", to},
                    {"leave_type", "annual"}, {"paid_days", paid},  {"note", ""}};
    }

    static Json shift(const std::string &date, const std::string &patternId, const std::string &staff)
    {
        return Json{{"date", date}, {"shift_pattern_id", patternId}, {"staff_id", staff}};
    }

    // Saves Rose House's rota for the fixed week of 1 to 7 July 2025. Shifts passed in should be
    // dated inside that week, or the answer is about the range and not about the point under test.
    Reply saveRota(const Json &body)
    {
        return api("PUT",
                   QStringLiteral("/admin/rota/") + seg(m_house)
                       + QStringLiteral("?from_date=2025-07-01&to_date=2025-07-07"),
                   m_org.token, body);
    }

    // Built on each call and not kept in a constant, because m_house has no value until SetUp has
    // run.
    QString datesOf() const
    {
        return QStringLiteral("/admin/clients/") + seg(m_house) + QStringLiteral("/important-dates");
    }

    // Gives the whole raw body, not just its "detail" key, since that key is a string in some
    // refusals and a list in others. A failure message can then print either kind.
    static std::string detailOf(const Reply &r) { return r.body.toStdString(); }

    // Server-side ids returned by the resolve calls, not the "emp-ann" style ids sent to them. The
    // static builders above cannot reach these members, so callers pass the ids in.
    std::string m_ann, m_bob, m_house;
};

// Probes the id bound from both sides: far over it, one byte over it, over it in bytes but not in
// letters, and exactly on it.
TEST_F(RequestInputTest, IdsLongerThanAnyIdAreRefusedAndNeverSentBack)
{
    const std::string huge(1 << 20, 'x');
    const std::string longest(backend::rota::kRotaMaxIdBytes, 'y');
    // The 751 letters take 1502 bytes. The case tells a byte count from a letter count only while
    // kRotaMaxIdBytes lies between 751 and 1501: below that both counts refuse the id, above it
    // neither does.
    std::string accents; // 751 letters of two bytes each
    for (int i = 0; i < 751; ++i)
        accents += "\xc3\xa9";
    struct Case
    {
        const char *what;
        QString path;
        Json body;
        // The JSON key the refusal has to mention, so that a 400 given for some other reason does
        // not pass.
        const char *key;
    };
    const std::vector<Case> cases = {
        {"employee id of a mebibyte", QStringLiteral("/admin/staff/resolve"),
         Json{{"employees", Json::array({Json{{"firestore_employee_id", huge}, {"full_name", "Huge"}}})}},
         "firestore_employee_id"},
        {"employee id one byte too long", QStringLiteral("/admin/staff/resolve"),
         Json{{"employees", Json::array({Json{{"firestore_employee_id", longest + "y"}, {"full_name", "Long"}}})}},
         "firestore_employee_id"},
        {"employee id of fewer letters than bytes", QStringLiteral("/admin/staff/resolve"),
         Json{{"employees", Json::array({Json{{"firestore_employee_id", accents}, {"full_name", "Accents"}}})}},
         "firestore_employee_id"},
        {"client id of a mebibyte", QStringLiteral("/admin/clients/resolve"),
         Json{{"clients", Json::array({Json{{"firestore_client_id", huge}, {"name", "Huge"}}})}},
         "firestore_client_id"},
        {"staff id of a record", QStringLiteral("/admin/leave"), leave(huge, "2026-03-02", "2026-03-02"), "staff_id"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, 400) << c.what << ": " << detailOf(r).substr(0, 300);
        EXPECT_NE(r.body.indexOf(c.key), -1) << c.what;
        // A reply that quoted a mebibyte id would be over a million bytes long, so a cap of 1000
        // is enough to catch the echo. The failure message above is cut to 300 characters for the
        // same reason.
        EXPECT_LT(r.body.size(), 1000) << c.what << ": the answer does not echo the id";
    }
    // Must come before the resolve of the longest allowed id below, which adds a third person.
    // Here the list should hold just Ann and Bob from SetUp.
    const Reply staff = api("GET", QStringLiteral("/admin/staff"), m_org.token);
    ASSERT_EQ(staff.status, 200);
    EXPECT_EQ(staff.json.size(), 2u) << "nothing resolved behind a refusal";
    EXPECT_LT(staff.body.size(), 10000);

    // An id of exactly the bound is an id like any other.
    EXPECT_FALSE(resolveStaff(m_org, longest, "Longest").empty());
    // A path segment longer than any id names nothing.
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/trainings/") + QString::fromStdString(longest + "y"), m_org.token).status,
        404);
}

TEST_F(RequestInputTest, ControlCharactersAreRefusedInEveryTextButTabsAndLineBreaksAreKept)
{
    const std::string early = pattern();
    // The length is passed because a string made from the bare literal would stop at the NUL and
    // hold only "A", which is an ordinary text.
    const std::string nul("A\0B", 3);
    struct Case
    {
        const char *what;
        QByteArray verb;
        QString path;
        // A builder and not a finished body, so that the same request is sent with each bad text
        // and then with a good one. If the good one is accepted, the text was the reason for the
        // earlier refusals. std::function lets lambdas with different captures share one table.
        std::function<Json(const std::string &text)> body;
        const char *key;
        int created; ///< the status of the same body with an ordinary text
    };
    const std::vector<Case> cases = {
        {"training name", "POST", QStringLiteral("/admin/trainings"),
         [](const std::string &t) {
             return Json{{"name", t}, {"date", "2025-03-05"}, {"assigned_staff_ids", Json::array()}};
         },
         "name", 201},
        {"shift pattern name", "POST", QStringLiteral("/admin/shift-patterns"),
         [](const std::string &t) {
             return Json{{"name", t},
                         {"start_time", "08:00"},
                         {"end_time", "16:00"},
                         {"color_value", 1},
                         {"shift_type", "standard"}};
         },
         "name", 201},
        {"leave note", "POST", QStringLiteral("/admin/leave"),
         [this](const std::string &t) {
             // Each call takes a new day, because leave over days already asked for is answered
             // with 409 and would hide the result wanted here. One run makes five calls, four bad
             // texts and one good, so the good text lands on 2026-04-05. The zero padding keeps
             // the date in its two-digit form.
             static int day = 1;
             const std::string date = QStringLiteral("2026-04-%1").arg(day++, 2, 10, QLatin1Char('0')).toStdString();
             Json b = leave(m_bob, date.c_str(), date.c_str());
             b["note"] = t;
             return b;
         },
         "note", 201},
        {"important date type", "POST", datesOf(),
         [](const std::string &t) {
             return Json{{"date", "2026-03-04"}, {"type", t}, {"description", "Visit"}};
         },
         "type", 201},
        {"handover note detail", "POST", QStringLiteral("/admin/handover-notes"),
         [](const std::string &t) {
             // The bad text sits one level down, in "summary", yet the refusal is expected to name
             // the top-level key "details".
             return Json{{"note_type", "handover"}, {"details", {{"note_type", "handover"}, {"summary", t}}}};
         },
         "details", 201},
        {"rota shift notes", "PUT",
         QStringLiteral("/admin/rota/") + seg(m_house) + QStringLiteral("?from_date=2025-07-01&to_date=2025-07-01"),
         [&](const std::string &t) {
             // Captured by reference, which is sound because the lambda is called only within this
             // test, while `early` is still alive.
             Json s = shift("2025-07-01", early, m_ann);
             s["notes"] = t;
             return Json{{"shifts", Json::array({s})}};
         },
         "notes", 200},
        {"staff name on resolve", "POST", QStringLiteral("/admin/staff/resolve"),
         [](const std::string &t) {
             return Json{{"employees", Json::array({Json{{"firestore_employee_id", "emp-new"}, {"full_name", t}}})}};
         },
         "full_name", 200},
    };
    for (const Case &c : cases) {
        // In turn: a NUL in the middle, an escape sequence that clears a terminal, DEL, and U+0085
        // as its two UTF-8 bytes. The last one is a control character although neither byte is
        // below 0x20, so a check on low bytes alone would let it through.
        for (const std::string &bad : {nul, std::string("A\x1b[2JB"), std::string("A\x7f"), std::string("A\xc2\x85")}) {
            const Reply r = api(c.verb, c.path, m_org.token, c.body(bad));
            EXPECT_EQ(r.status, 400) << c.what << ": " << detailOf(r);
            EXPECT_NE(r.body.indexOf(c.key), -1) << c.what << ": " << detailOf(r);
            EXPECT_NE(r.body.indexOf("control characters"), -1) << c.what << ": " << detailOf(r);
        }
        // Tab, line feed and carriage return are control characters as well, but are accepted in
        // every field of the table, names included.
        const Reply kept = api(c.verb, c.path, m_org.token, c.body("Line one\n\tline two\r\n"));
        EXPECT_EQ(kept.status, c.created) << c.what << ": " << detailOf(kept);
    }
}

TEST_F(RequestInputTest, NumbersAreBoundedByWhatTheirFieldCanHold)
{
    const std::string early = pattern();
    // Parsed from text because no 64-bit integer holds it: the largest unsigned one is
    // 18446744073709551615, one less. The JSON parser falls back to a double for it, so the number
    // reaches the body without wrapping round to 0.
    const Json twoToThe64 = Json::parse("18446744073709551616");
    struct Case
    {
        const char *what;
        QByteArray verb;
        QString path;
        Json body;
        const char *key;
    };
    Json colour = Json{{"name", "Late"}, {"start_time", "14:00"}, {"end_time", "22:00"}, {"shift_type", "standard"}};
    // The cast comes before the shift, since shifting a 32-bit int by 40 places is undefined. The
    // result has bit 40 set, which makes it 41 bits wide.
    colour["color_value"] = qint64(1) << 40;
    // The bound on "paid_days" grows with the days covered, at 24 for each: 25 on a single day is
    // refused here, and 24 on the same day is accepted at the end of the test.
    const std::vector<Case> cases = {
        {"paid days of 2^64", "POST", QStringLiteral("/admin/leave"),
         leave(m_ann, "2026-03-02", "2026-03-06", twoToThe64), "paid_days"},
        {"paid days of 1e308", "POST", QStringLiteral("/admin/leave"), leave(m_ann, "2026-03-02", "2026-03-06", 1e308),
         "paid_days"},
        {"paid hours beyond the days covered", "POST", QStringLiteral("/admin/leave"),
         leave(m_ann, "2026-03-02", "2026-03-02", 25), "paid_days"},
        {"a colour of 41 bits", "POST", QStringLiteral("/admin/shift-patterns"), colour, "color_value"},
        {"contracted hours beyond a week", "PATCH", QStringLiteral("/admin/staff/") + seg(m_ann),
         Json{{"contracted_hours", 1e308}}, "contracted_hours"},
        {"negative hourly rate", "PATCH", QStringLiteral("/admin/staff/") + seg(m_ann), Json{{"hourly_rate_pence", -1}},
         "hourly_rate_pence"},
        {"an allowance of ten billion pounds", "PUT", QStringLiteral("/admin/shift-type-allowances/sleep_in"),
         Json{{"allowance_pence", 1'000'000'000'000LL}}, "allowance_pence"},
    };
    for (const Case &c : cases) {
        const Reply r = api(c.verb, c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, 422) << c.what << ": " << detailOf(r);
        // An ASSERT, because the next line indexes into the list. These refusals are 422 with a
        // list of errors, each locating its field as ["body", key], unlike the 400 answers whose
        // detail is one sentence.
        ASSERT_TRUE(r.json.contains("detail") && r.json["detail"].is_array()) << c.what << ": " << detailOf(r);
        EXPECT_EQ(r.json["detail"][0]["loc"], Json::array({"body", c.key})) << c.what;
    }
    // The later POST for 2 March relies on this too: the refused leave cases all start on that
    // day, so one stored by mistake would turn the expected 201 into a 409.
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/leave"), m_org.token).json["requests"].empty());

    // The edges themselves are held.
    EXPECT_EQ(
        api("POST", QStringLiteral("/admin/leave"), m_org.token, leave(m_ann, "2026-03-02", "2026-03-02", 24)).status,
        201);
    // 168 is 7 times 24, the hours in a week, and is itself allowed.
    EXPECT_EQ(
        api("PATCH", QStringLiteral("/admin/staff/") + seg(m_ann), m_org.token, Json{{"contracted_hours", 168}}).status,
        200);
}

TEST_F(RequestInputTest, IdListsNamingStrangersAreRefusedAndRepeatsCollapsed)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // A real staff id, but of another organisation. Refusing it shows that ids are looked up
    // within the caller's own organisation and not merely checked for existence.
    const std::string stranger = resolveStaff(other, "emp-x", "Xena Stranger");
    struct Case
    {
        const char *what;
        Json ids;
        // The ids the refusal must quote. Valid ids mixed into the same list, such as Ann's and
        // Bob's, are left out of it.
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"another organisation's staff", Json::array({m_ann, stranger}), {stranger}},
        {"a path climb", Json::array({"..", m_ann}), {".."}},
        {"a slash", Json::array({"a/b"}), {"a/b"}},
        {"several at once", Json::array({"nobody", m_bob, "..", "nobody"}), {"nobody", ".."}},
    };
    for (const Case &c : cases) {
        const Reply date = api("POST", datesOf(), m_org.token,
                               Json{{"date", "2026-03-04"}, {"description", "Visit"}, {"assigned_staff_ids", c.ids}});
        EXPECT_EQ(date.status, 422) << c.what << ": " << detailOf(date);
        const Reply training = api("POST", QStringLiteral("/admin/trainings"), m_org.token,
                                   Json{{"name", "First aid"}, {"date", "2025-03-05"}, {"assigned_staff_ids", c.ids}});
        EXPECT_EQ(training.status, 422) << c.what << ": " << detailOf(training);
        // The same list goes to two routes, important dates and trainings, and both answers have
        // to meet the same checks.
        for (const Reply *r : {&date, &training}) {
            EXPECT_NE(r->body.indexOf("assigned_staff_ids"), -1) << c.what;
            // The raw body is searched, where a quote inside a JSON string is written with a
            // backslash, so "nobody" is looked for as \"nobody\". Including the quotes matters for
            // "..", which could otherwise match ordinary dots in the sentence.
            for (const std::string &id : c.named)
                EXPECT_NE(r->body.indexOf(QByteArray::fromStdString("\\\"" + id + "\\\"")), -1)
                    << c.what << " names " << id << ": " << r->body.toStdString();
        }
    }
    EXPECT_TRUE(api("GET", datesOf(), m_org.token).json.empty()) << "nothing stored behind a refusal";
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/trainings"), m_org.token).json.empty());

    // Repeats are not an error, unlike strangers: Bob, Ann, Bob, Ann is stored as Bob, Ann. Bob
    // stands first although Ann was resolved first, so the expected result also shows that the
    // order of the request is kept.
    const Json repeated = Json::array({m_bob, m_ann, m_bob, m_ann});
    const Reply date = api("POST", datesOf(), m_org.token,
                           Json{{"date", "2026-03-04"}, {"description", "Visit"}, {"assigned_staff_ids", repeated}});
    ASSERT_EQ(date.status, 201) << detailOf(date);
    EXPECT_EQ(date.json["assigned_staff_ids"], Json::array({m_bob, m_ann}));
    const Reply training = api("POST", QStringLiteral("/admin/trainings"), m_org.token,
                               Json{{"name", "First aid"}, {"date", "2025-03-05"}, {"assigned_staff_ids", repeated}});
    ASSERT_EQ(training.status, 201) << detailOf(training);
    EXPECT_EQ(training.json["assigned_staff_ids"], Json::array({m_bob, m_ann}));
}

// A slot is one date with one shift pattern. A person may appear once in each, and a save that
// breaks this is refused as a whole.
TEST_F(RequestInputTest, ARotaSaveHoldsEachPersonOncePerSlot)
{
    const std::string early = pattern("Early");
    const std::string late = pattern("Late");
    Json copies = Json::array();
    for (int i = 0; i < 5000; ++i)
        copies.push_back(shift("2025-07-01", early, m_ann));
    struct Case
    {
        const char *what;
        Json shifts;
    };
    // Bob stands between Ann's two entries, so comparing neighbours would not find the repeat. The
    // 5,000 copies check that a long list gets the same plain refusal.
    const std::vector<Case> cases = {
        {"twice in one slot", Json::array({shift("2025-07-01", early, m_ann), shift("2025-07-01", early, m_bob),
                                           shift("2025-07-01", early, m_ann)})},
        {"5,000 copies of one shift", copies},
    };
    for (const Case &c : cases) {
        const Reply r = saveRota(Json{{"shifts", c.shifts}});
        EXPECT_EQ(r.status, 422) << c.what << ": " << detailOf(r).substr(0, 300);
        EXPECT_NE(r.body.indexOf(QByteArray::fromStdString(m_ann)), -1) << c.what;
    }
    // The four entries differ pairwise in date, pattern or person: Ann and Bob share the early
    // slot on 1 July, Ann also works late that day, and early again on 2 July. None is a repeat,
    // so all four count as saved.
    const Reply saved =
        saveRota(Json{{"shifts", Json::array({shift("2025-07-01", early, m_ann), shift("2025-07-01", early, m_bob),
                                              shift("2025-07-01", late, m_ann), shift("2025-07-02", early, m_ann)})}});
    ASSERT_EQ(saved.status, 200) << detailOf(saved);
    EXPECT_EQ(saved.json["saved_count"], 4) << "one person in two slots of a day, or one slot on two days";
}

// Both end dates belong to the leave, so requests that share a single day collide, while one
// starting the day after does not.
TEST_F(RequestInputTest, LeaveOverTheSameDaysIsAskedForOnce)
{
    const Reply first =
        api("POST", QStringLiteral("/admin/leave"), m_org.token, leave(m_ann, "2026-05-04", "2026-05-08"));
    ASSERT_EQ(first.status, 201) << detailOf(first);
    struct Case
    {
        const char *what;
        std::string staff;
        const char *from;
        const char *to;
        int status;
    };
    // The order matters, since accepted rows stay stored. The row for 9 May has to follow the two
    // refused ranges that also cover that day, and it succeeds only because neither of them was
    // kept.
    const std::vector<Case> cases = {
        {"the same days", m_ann, "2026-05-04", "2026-05-08", 409},
        {"one day inside", m_ann, "2026-05-06", "2026-05-06", 409},
        {"overlapping the end", m_ann, "2026-05-08", "2026-05-12", 409},
        {"around it", m_ann, "2026-05-01", "2026-05-31", 409},
        {"the day after", m_ann, "2026-05-09", "2026-05-09", 201},
        {"someone else", m_bob, "2026-05-04", "2026-05-08", 201},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/leave"), m_org.token, leave(c.staff, c.from, c.to));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << detailOf(r);
    }
    // Counts Ann's requests alone, so Bob's accepted one does not enter into it. The two are the
    // first request, 4 to 8 May, and the single day, 9 May.
    const auto mine = [&] {
        return api("GET", QStringLiteral("/admin/leave?staff_id=") + seg(m_ann), m_org.token).json["requests"].size();
    };
    EXPECT_EQ(mine(), 2u);

    // Moving a request onto another one's days is refused too; declined leave leaves its days free.
    const std::string later = api("GET", QStringLiteral("/admin/leave?staff_id=") + seg(m_ann), m_org.token)
                                  .json["requests"][0]
                                  .value("id", std::string());
    // The new range of 7 to 9 May touches both of Ann's requests, so it meets the other one's days
    // whichever of the two is listed first.
    const Reply moved = api("PATCH", QStringLiteral("/admin/leave/") + seg(later), m_org.token,
                            Json{{"start_date", "2026-05-07"}, {"end_date", "2026-05-09"}});
    EXPECT_EQ(moved.status, 409) << detailOf(moved);
    // Declining is what frees the days. The repeat below asks for exactly 4 to 8 May again and is
    // accepted, as the refused move left Ann's other request on 9 May.
    const std::string firstId = first.json["id"];
    ASSERT_EQ(api("POST", QStringLiteral("/admin/leave/") + seg(firstId) + QStringLiteral("/decide"), m_org.token,
                  Json{{"decision", "decline"}})
                  .status,
              200);
    EXPECT_EQ(api("POST", QStringLiteral("/admin/leave"), m_org.token, leave(m_ann, "2026-05-04", "2026-05-08")).status,
              201);
}

TEST_F(RequestInputTest, UnknownTopLevelKeysAreRefusedNamingTheKey)
{
    // The rota save needs a real pattern id, so that "colour" is the only thing wrong with it.
    const std::string early = pattern();
    struct Case
    {
        const char *what;
        QByteArray verb;
        QString path;
        Json body;
    };
    const std::vector<Case> cases = {
        {"handover note", "POST", QStringLiteral("/admin/handover-notes"),
         Json{{"note_type", "handover"}, {"details", {{"note_type", "handover"}}}, {"colour", "red"}}},
        {"rota save", "PUT",
         QStringLiteral("/admin/rota/") + seg(m_house) + QStringLiteral("?from_date=2025-07-01&to_date=2025-07-01"),
         Json{{"shifts", Json::array({shift("2025-07-01", early, m_ann)})}, {"colour", "red"}}},
        {"allowance", "PUT", QStringLiteral("/admin/shift-type-allowances/sleep_in"),
         Json{{"allowance_pence", 4000}, {"colour", "red"}}},
    };
    for (const Case &c : cases) {
        const Reply r = api(c.verb, c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, 400) << c.what << ": " << detailOf(r);
        // The sentence is compared whole, so a change to the server's wording has to be made here
        // as well.
        EXPECT_EQ(r.json.value("detail", std::string()), "Unknown field \"colour\".") << c.what;
    }
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/handover-notes"), m_org.token).json.empty());
}

TEST_F(RequestInputTest, QueryCountsArePlainDigits)
{
    for (const QString &path : {QStringLiteral("/admin/handover-notes"), QStringLiteral("/admin/record-reopens")}) {
        // These go into the URL as they stand, so "%2B2" arrives as "+2", "%202" as " 2" and
        // "2%20" as "2 ". Many number parsers accept a sign, blanks or a leading zero, and here
        // each is refused, as is an empty value.
        for (const char *bad : {"+2", "%2B2", "%202", "2%20", "02", "-1", "2.0", ""}) {
            const Reply r = api("GET", path + QStringLiteral("?limit=") + QLatin1String(bad), m_org.token);
            EXPECT_EQ(r.status, 400) << path.toStdString() << " limit=" << bad;
            EXPECT_NE(r.json.value("detail", std::string()).find("\"limit\""), std::string::npos)
                << path.toStdString() << " limit=" << bad;
        }
        // The plain form of the same number passes on both paths, so the refusals come from how it
        // was written and not from its size.
        EXPECT_EQ(api("GET", path + QStringLiteral("?limit=2"), m_org.token).status, 200) << path.toStdString();
    }
}

TEST_F(RequestInputTest, UserNamesAreNormalisedAndLookAlikesRefused)
{
    // "Carol" is kept in mixed case to test case-blind matching, and "ace" because each of its
    // letters has a Cyrillic twin.
    addAccount(m_org, "Carol", "secret-1", false);
    addAccount(m_org, "ace", "secret-1", false);
    struct Case
    {
        const char *what;
        std::string username;
        int status;
        const char *detail; ///< a part of the answer's text
    };
    const std::vector<Case> cases = {
        {"a zero-width space", "ad\u200bmin2", 400, "A username"},
        {"a right-to-left override", "\u202enimda", 400, "A username"},
        {"a Cyrillic letter among Latin ones", "\u0430dmin", 400, "A username"},
        {"Cyrillic letters drawn like an existing name", "\u0430\u0441\u0435", 409, "already exists"},
        {"a NUL", std::string("car\0ol", 6), 400, "A username"},
        {"the seeded name in capitals", "ADMIN", 409, "already exists"},
        {"an existing name in other case", "cAROL", 409, "already exists"},
        {"the full-width spelling of a name", "\uff43\uff41\uff52\uff4f\uff4c", 409, "already exists"},
        {"an existing name with blanks around it", "  carol ", 409, "already exists"},
        {"an all-Cyrillic name", "\u043e\u043b\u044f", 201, "\u043e\u043b\u044f"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/office-staff"), m_org.token,
                            Json{{"username", c.username}, {"password", "secret-2"}, {"role", "Staff"}});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << detailOf(r);
        // For the accepted row this looks for the new name in the answer, which shows that the
        // Cyrillic letters come back unchanged.
        EXPECT_NE(r.body.indexOf(c.detail), -1) << c.what << ": " << detailOf(r);
    }
    const Reply list = api("GET", QStringLiteral("/admin/office-staff"), m_org.token);
    EXPECT_EQ(list.json.size(), 4u) << "admin, Carol, ace and the Cyrillic name";

    // Sign-in finds the account however its name's case or compatibility form is typed.
    for (const char *typed : {"Carol", "carol", " CAROL ", "\uff23arol"})
        EXPECT_EQ(staffLogin(m_org.orgCode, typed, "secret-1").status, 200) << typed;
    // Only the name is matched loosely. The wrong password still fails, so the sign-ins above did
    // depend on the right one.
    EXPECT_EQ(staffLogin(m_org.orgCode, "carol", "wrong-password").status, 401);
}

} // namespace TAVRIN_UNIT
} // namespace
