// The date readers every worker-check record shares: what each reads as a date, and which of them refuse
// a value instead of leaving the date out.
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

// The possible outcomes of reading a value: a date, no date, or one of two exceptions.
enum class Read { Date, None, TypeError, FormatError };

// One JSON object with the outcome expected from each reader. The date matters only where an
// outcome is Date, so the other rows leave it at its default.
struct DateCase
{
    const char *name;
    wire::Json object;
    Read opt;
    Read require;
    Read lenient;
    QDate date = {};
};

template<typename Reader>
void expectRead(const DateCase &c, Read want, const char *which, Reader &&read)
{
    // Adds the case and reader to failure messages, for example "null / optDate", since all cases
    // share these assertions.
    SCOPED_TRACE(std::string(c.name) + " / " + which);
    const wire::JsonReader reader(c.object);
    switch (want) {
    case Read::Date:
        EXPECT_EQ(read(reader), std::optional<QDate>(c.date));
        break;
    case Read::None:
        EXPECT_EQ(read(reader), std::nullopt);
        break;
    case Read::TypeError:
        EXPECT_THROW(read(reader), RecordTypeError);
        break;
    case Read::FormatError:
        EXPECT_THROW(read(reader), RecordFormatError);
        break;
    }
}

TEST(WorkerCheckDates, TheThreeReadersAgreeOnDatesAndDifferOnlyInWhatTheyRefuse)
{
    using enum Read;
    // The outcomes stand in the order optDate, requireDate, lenientDate. In the zoned case, 00:30
    // on 6 March at one hour ahead of UTC is 23:30 UTC on 5 March. The digits 20240305 are a type
    // error because they are a number, while 30 February is text of the right type and so a format
    // error.
    const DateCase cases[] = {
        {"date", {{"on", "2024-03-05"}}, Date, Date, Date, QDate(2024, 3, 5)},
        {"utc instant", {{"on", "2024-03-05T23:30:00Z"}}, Date, Date, Date, QDate(2024, 3, 5)},
        {"zoned instant counts by its UTC date",
         {{"on", "2024-03-06T00:30:00+01:00"}},
         Date,
         Date,
         Date,
         QDate(2024, 3, 5)},
        {"no zone: its own date", {{"on", "2024-03-05T23:59:00"}}, Date, Date, Date, QDate(2024, 3, 5)},
        {"padded date", {{"on", " 2024-03-05 "}}, Date, Date, Date, QDate(2024, 3, 5)},
        {"missing", wire::Json::object(), None, TypeError, None},
        {"null", {{"on", nullptr}}, None, TypeError, None},
        {"a number", {{"on", 20240305}}, TypeError, TypeError, None},
        {"not a date", {{"on", "next week"}}, FormatError, FormatError, None},
        {"no such day", {{"on", "2024-02-30"}}, FormatError, FormatError, None},
    };
    for (const DateCase &c : cases) {
        expectRead(c, c.opt, "optDate", [](const wire::JsonReader &r) { return workerchecks::optDate(r, "on"); });
        // Wrapped in an optional so that expectRead can compare the result of all three readers
        // alike.
        expectRead(c, c.require, "requireDate",
                   [](const wire::JsonReader &r) { return std::optional<QDate>(workerchecks::requireDate(r, "on")); });
        expectRead(c, c.lenient, "lenientDate",
                   [](const wire::JsonReader &r) { return workerchecks::lenientDate(r, "on"); });
    }
}

TEST(WorkerCheckDates, AFormatErrorNamesTheKeyAndTheText)
{
    const wire::Json object = {{"checked_on", "soon"}};
    try {
        workerchecks::optDate(wire::JsonReader(object), "checked_on");
        // Reached only when optDate does not throw, so a missing exception can't pass unnoticed.
        FAIL() << "no error";
    } catch (const RecordFormatError &e) {
        // The whole message is compared, so rewording it in the reader means changing it here.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("checked_on: not an ISO 8601 date: soon"));
    }
}

} // namespace TAVRIN_UNIT
} // namespace
