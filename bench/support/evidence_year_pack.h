// A year's inspection evidence pack as the server sends it: 40,000 shift offers, 4,000 cancellations,
// 2,000 assessments, 6,000 travel-time rows, 300 notifications and 50 candour records of 700 staff.
#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace benchevidence {

using Json = nlohmann::ordered_json;

// Spreads records over 2025 by taking day, hour and minute from the same number. For n = 400 the
// day is 400 % 365 = 35 days after 1 January, the hour 16 and the minute 40, giving
// "2025-02-05T16:40:00Z". Expects n of zero or more. Stamps repeat every 8,760 numbers, so they
// are not unique among the 40,000 offers.
inline std::string stamp(int n)
{
    const QDate day = QDate(2025, 1, 1).addDays(n % 365);
    return day.toString(Qt::ISODate).toStdString() + "T"
           + QString::asprintf("%02d:%02d:00Z", n % 24, n % 60).toStdString();
}

/// The pack's JSON, as the evidence route answers.
inline Json yearPack()
{
    // Braced pairs that each start with a string become a JSON object, and ordered_json keeps the
    // keys in the order they are added. Moving a section's block therefore changes the serialised
    // text.
    Json pack = {{"organisation_id", "org-bench"},
                 {"from_date", "2025-01-01T00:00:00"},
                 {"to_date", "2025-12-31T00:00:00"},
                 {"disclaimer", "Figures from the records the server holds."},
                 {"travel_time_nmw_rate_basis", "age on the period's first day"}};
    Json offers = Json::array();
    // Staff ids wrap at 700, so staff 0 to 99 get 58 offers and the others 57. Notice runs from 24
    // to 223 hours, and every seventh offer, from the first on, misses the threshold.
    for (int i = 0; i < 40000; ++i)
        offers.push_back({{"id", "offer-" + std::to_string(i)},
                          {"shift_id", "shift-" + std::to_string(i)},
                          {"staff_id", "staff-" + std::to_string(i % 700)},
                          {"outcome", "delivered"},
                          {"notice_hours", 24.0 + i % 200},
                          {"met_threshold", i % 7 != 0},
                          {"channel", "push"},
                          {"payload_hash", "9f2c" + std::to_string(i)},
                          {"recorded_at", stamp(i)}});
    // Moved, not copied: a copy would duplicate all 40,000 rows. The same goes for the sections
    // below.
    pack["offer_ledger"] = std::move(offers);
    Json cancellations = Json::array();
    for (int i = 0; i < 4000; ++i) {
        // Row i names the same shift and staff member as offer i, so the two sections can be
        // joined.
        Json row = {{"id", "c-" + std::to_string(i)},
                    {"shift_id", "shift-" + std::to_string(i)},
                    {"staff_id", "staff-" + std::to_string(i % 700)},
                    {"kind", i % 3 ? "cancelled" : "curtailed"},
                    {"notice_hours", 6.5},
                    {"original_minutes", 450},
                    {"reason", "=client away"},
                    {"recorded_at", stamp(i)}};
        // Only curtailed rows, i = 0, 3, 6 and so on, carry revised minutes. In cancelled rows the
        // key is absent, not null, so a reader has to allow for that.
        if (i % 3 == 0)
            row["revised_minutes"] = 240;
        cancellations.push_back(std::move(row));
    }
    pack["cancellation_register"] = std::move(cancellations);
    Json assessments = Json::array();
    // The flag follows the parity of i, and 700 is even, so a person's rows all agree: staff-3 has
    // rows 3, 703 and 1403, none of which qualifies.
    for (int i = 0; i < 2000; ++i)
        assessments.push_back({{"id", "g-" + std::to_string(i)},
                               {"staff_id", "staff-" + std::to_string(i % 700)},
                               {"period_start", "2025-01-06"},
                               {"period_end", "2025-03-30"},
                               {"reference_weeks", 12},
                               {"avg_weekly_hours", 18.26},
                               {"low_hours_threshold", 16.0},
                               {"qualifies", i % 2 == 0},
                               {"rationale", "Average above the low-hours level"},
                               {"assessed_at", stamp(i)}});
    pack["guaranteed_hours_assessments"] = std::move(assessments);
    Json travel = Json::array();
    // The figures are fixed but belong together: 660 minutes are 11 hours, 11 × 1221 = 13431 pence
    // required, less 12000 paid leaves 1431 short, and 12000 / 11 is about 1090.9 an hour. Change
    // one and the others must follow.
    for (int i = 0; i < 6000; ++i)
        travel.push_back({{"timesheet_period_id", "tp-" + std::to_string(i)},
                          {"staff_id", "staff-" + std::to_string(i % 700)},
                          {"staff_name", "Worker " + std::to_string(i % 700)},
                          {"staff_has_date_of_birth", true},
                          {"period_start", "2025-03-03"},
                          {"period_end", "2025-03-09"},
                          {"payable_minutes", 600},
                          {"travel_minutes", 60},
                          {"total_minutes", 660},
                          {"gross_pay_pence", 12000},
                          {"nmw_rate_pence_per_hour", 1221},
                          {"average_hourly_rate_pence", 1090.9},
                          {"required_pay_pence", 13431},
                          {"shortfall_pence", 1431},
                          {"under_nmw", true}});
    pack["travel_time_nmw"] = std::move(travel);
    Json notifications = Json::array();
    // The deadline is the next number's stamp, so it falls on the following day: row 0 runs from 1
    // January 00:00 to 2 January 01:01. With 300 rows the day never wraps round the year, which
    // would put a deadline before its start.
    for (int i = 0; i < 300; ++i)
        notifications.push_back({{"id", "n-" + std::to_string(i)},
                                 {"notification_type", "death"},
                                 {"status", "submitted"},
                                 {"identified_at", stamp(i)},
                                 {"deadline_at", stamp(i + 1)}});
    pack["regulatory_notifications"] = std::move(notifications);
    Json candour = Json::array();
    for (int i = 0; i < 50; ++i)
        candour.push_back(
            {{"id", "d-" + std::to_string(i)}, {"notifiable_safety_incident", true}, {"created_at", stamp(i)}});
    pack["duty_of_candour_records"] = std::move(candour);
    return pack;
}

} // namespace benchevidence
