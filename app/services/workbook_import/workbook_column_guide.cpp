// The Column Guide texts of the template, column by column. Kept apart from the column table so that
// the guide's wording can change without touching what the import finds.
#include "app/services/workbook_import/workbook_columns.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// One table entry: three texts, held as pointers to string literals. Literals last as long as the
// program, so the struct owns nothing and nothing has to be freed; a pointer to a text built at
// run time must not be put here. The entries fill the fields by position and all three have the
// same type, so two texts in the wrong order still compile and simply show up under the wrong
// heading.
struct GuideTexts
{
    // One of the three status words below. It is only text for the reader: no code here branches
    // on it, so changing the word for a column changes what the guide says and not how the import
    // treats a blank cell.
    const char16_t *required;
    // May contain the "{worker}" and "{workers}" placeholders. Long texts are written as several
    // adjacent literals, which the compiler joins with nothing in between, so each piece except
    // the last has to end with its own space or two words run together.
    const char16_t *whatToPut;
    // Often covers more than a blank cell: several texts also say what becomes of a value that
    // cannot be read or matched. Staff/contract_status, for example, says that a blank becomes
    // "Active" but that an unrecognised value is kept as written and reported. When the import's
    // handling of either case changes, this is the text to bring into line.
    const char16_t *ifBlank;
};

// Each entry marked with this has an ifBlank text saying that the row, shift or training is
// skipped or not imported. Keep the two together when a column is added or its status changes, so
// that the guide does not contradict itself.
constexpr const char16_t *kRequired = u"REQUIRED";
// Means that a blank cell does not stop the row from being imported; the ifBlank text then tells
// what is used instead: nothing, a fixed value such as 48 for Staff/max_hours, or the
// organisation's default as for Staff/hourlyRate. It does not mean that the value is unimportant:
// Staff/main_job_role_code is optional here although its own text says that Skills for Care
// requires it.
constexpr const char16_t *kOptional = u"Optional";
// Used for Shifts/id alone, a column that is there to be read by people. Its entry still fills the
// other two texts, so that the guide explains why the column exists and that leaving it empty
// makes no difference.
constexpr const char16_t *kIgnored = u"Ignored";
// Shared by the workforce data set columns that have nothing to add about a blank.
// Staff/main_job_role_code, Staff/started_in_sector_year and Staff/recruited_inside_uk start with
// the same sentence but write it out, because more follows it. A change to this wording therefore
// has to be repeated in those three entries.
constexpr const char16_t *kAscWdsBlank = u"Left blank, exported blank, and counted as missing.";

/// sheet title + "/" + column key -> the texts; "{worker}" and "{workers}" are the organisation's words.
const QHash<QString, GuideTexts> &guideTexts()
{
    // Built on the first call and kept until the program ends, so later calls only look texts up.
    // The sheet is part of the key because column keys repeat between sheets: "name" occurs on
    // Staff, Clients, Shifts and Training with a different text each time. Keys are matched
    // exactly, including case, and they mix two styles, as in "Staff/contract_hours" and
    // "Staff/hourlyRate", so copy a key from the column table. A hash keeps no order: the grouping
    // below is for the reader and does not decide the order in which a guide lists its columns.
    static const QHash<QString, GuideTexts> texts{
        // Staff
        {u"Staff/name"_s,
         {kRequired,
          u"The person's full name, as you want it shown on the rota. Also how they are matched from the Clients and "
          u"Training sheets.",
          u"The row is skipped, and reported."}},
        {u"Staff/role"_s,
         {kOptional,
          u"Their job title — free text, e.g. Carer, Senior Carer, Nurse, Security Guard. A more specific title "
          u"satisfies a broader \"<Role> Only\" requirement.",
          u"Left blank."}},
        {u"Staff/employmentType"_s,
         {kOptional, u"One of: Permanent, Fixed-term, Zero-hours, Low-hours, Agency, Bank, Casual.",
          u"Left unset; set it later from their edit screen. Anything not on that list is reported and left unset."}},
        {u"Staff/contract_status"_s,
         {kOptional,
          u"One of: Active, Expired, Suspended, Notice Period. Expired and Suspended staff are never auto-scheduled.",
          u"Imported as \"Active\". An unrecognised value is imported as written, treated as schedulable, and "
          u"reported."}},
        {u"Staff/service_end_date"_s,
         {kOptional, u"Their last day, for fixed-term contracts and leavers. Format yyyy-MM-dd or dd/MM/yyyy.",
          u"No end date — an open-ended contract. An unreadable date is reported and left blank."}},
        {u"Staff/contract_hours"_s,
         {kRequired,
          u"Paid weekly hours — the baseline the scheduler aims at, and what holiday accrual, overtime and "
          u"working-time checks are measured against. A plain number, 0–168.",
          u"The row is NOT imported, and is reported by row number. There is no sensible default for this — a wrong "
          u"value here quietly gets pay and holiday wrong."}},
        {u"Staff/min_hours"_s,
         {kOptional, u"Guaranteed weekly minimum — they are prioritised for extra shifts below it.",
          u"Imported as 20."}},
        {u"Staff/max_hours"_s,
         {kOptional, u"Weekly ceiling — Auto-Fill never exceeds it while the Maximum weekly hours rule is on.",
          u"Imported as 48."}},
        {u"Staff/date_of_birth"_s,
         {kOptional, u"Format yyyy-MM-dd or dd/MM/yyyy.", u"Left blank. An unreadable date is reported."}},
        {u"Staff/start_date"_s,
         {kOptional,
          u"The day they STARTED WORK for you — not the day you added them here. Format yyyy-MM-dd or dd/MM/yyyy. This "
          u"decides how the 48-hour working-time average is calculated for anyone employed less than 17 weeks, so an "
          u"existing employee imported without it is assessed as a new starter.",
          u"Left blank. An unreadable date is reported."}},
        {u"Staff/email"_s,
         {kOptional, u"Needed before \"Send Connect Instructions\" can invite them to Ostrail.",
          u"Left blank — they simply cannot be emailed their invite."}},
        {u"Staff/phone"_s,
         {kOptional,
          u"Include the country code, e.g. +447700900456 for the UK (the number without its leading 0). Up to 32 "
          u"characters. WhatsApp reports a sender in this international form, so a number saved without a country code "
          u"may not be recognised when that person messages you. Needed before WhatsApp notifications can be switched "
          u"on for them.",
          u"Left blank."}},
        {u"Staff/address"_s, {kOptional, u"Home address, one line.", u"Left blank."}},
        {u"Staff/username"_s,
         {kOptional, u"Their sign-in name, if you use one.",
          u"Left blank. If the same username appears twice, the later one gets a number added and the change is "
          u"reported."}},
        {u"Staff/assigned_groups"_s,
         {kOptional, u"Which staff groups they belong to. Separate several with \";\" — e.g. General; Night Shift.",
          u"Imported into the \"General\" group."}},
        {u"Staff/holidays"_s,
         {kOptional,
          u"Days already booked off. One date per entry, separated with \";\" — e.g. 2026-08-10; 2026-08-11.",
          u"No booked holiday. Any entry that is not a date is reported and left out; the rest still import."}},
        {u"Staff/annualLeaveEntitlement"_s,
         {kOptional,
          u"Yearly paid-holiday allowance, in your organisation's holiday unit (days or hours — see Organisation "
          u"Profile).",
          u"Imported as 0 — set it later once you have worked it out."}},
        {u"Staff/hourlyRate"_s,
         {kOptional, u"Base pay per hour. Digits only, e.g. 12.50 — no currency symbol, and a dot for decimals.",
          u"Inherits your organisation's default rate. A value that is not a plain number is reported, NOT guessed at, "
          u"and the person falls back to the org default."}},
        {u"Staff/overtimeThresholdHours"_s,
         {kOptional, u"Weekly hours after which overtime pay starts.",
          u"Inherits the organisation default. No overtime applies at all unless a threshold AND a multiplier or rate "
          u"both resolve."}},
        {u"Staff/overtimeMultiplier"_s,
         {kOptional, u"A multiple of their base rate, e.g. 1.5 for time-and-a-half.",
          u"Inherits the organisation default."}},
        {u"Staff/overtimeRate"_s,
         {kOptional, u"An explicit overtime rate per hour. Overrides the multiplier when both are set.",
          u"Inherits the organisation default."}},
        {u"Staff/is_general_team_leader"_s,
         {kOptional, u"Yes or No.", u"No. You can change this any time from the Team Leaders screen."}},
        {u"Staff/has_whatsapp"_s,
         {kOptional,
          u"Yes or No — does this mobile number actually have WhatsApp on it? Leave BLANK if you do not know; blank "
          u"means \"not stated\" and is not the same as No. Staff can set this themselves in Ostrail. It is an "
          u"indicator only: it never stops you sending them a code.",
          u"Left blank (not stated)."}},
        {u"Staff/whatsapp_notifications_enabled_by_admin"_s,
         {kOptional, u"Yes or No. Needs a Mobile Number for this person; they also opt in from their own app.",
          u"No."}},
        {u"Staff/workerLeaveType"_s,
         {kOptional,
          u"One of: Fixed entitlement, Irregular hours, Part-year. This is how the worker ACCRUES holiday, not how "
          u"much they get: irregular-hours and part-year workers accrue under reg 15B at 12.07% of the hours they "
          u"actually work, rather than holding a fixed yearly allowance.",
          u"Left unset, and this person keeps whatever regime they already have — a blank never reclassifies anyone. "
          u"New staff are treated as Fixed entitlement until you set one."}},
        {u"Staff/branch"_s,
         {kOptional,
          u"The branch this person is based at, by name from your Sites screen. Staff on a branch are preferred for "
          u"that branch's clients when Auto-Fill runs.",
          u"No branch. That is a normal state — unassigned staff are offered on EVERY branch, never none. A name that "
          u"is not one of your branches is reported and left unset."}},
        // Staff: the workforce data set
        {u"Staff/main_job_role_code"_s,
         {kOptional,
          u"Their main job role, from the \"Skills for Care Codes\" sheet. This is the one field Skills for Care "
          u"requires for every worker, so a blank here is what the ASC-WDS Export screen reports first.",
          u"Left blank, exported blank, and counted as missing. An unrecognised value is reported and left blank — "
          u"never matched to the nearest one."}},
        {u"Staff/cwp_category"_s,
         {kOptional,
          u"Where they sit on the care workforce pathway. See the \"Skills for Care Codes\" sheet for the nine values.",
          kAscWdsBlank}},
        {u"Staff/started_in_sector_year"_s,
         {kOptional,
          u"The four-digit year they first worked in adult social care — not the year they joined you. 1900 to this "
          u"year.",
          u"Left blank, exported blank, and counted as missing. A year in the future, or anything that is not a year, "
          u"is reported and left blank."}},
        {u"Staff/recruited_from_code"_s,
         {kOptional, u"Where they came from when you recruited them, from the \"Skills for Care Codes\" sheet.",
          kAscWdsBlank}},
        {u"Staff/recruited_inside_uk"_s,
         {kOptional, u"Yes or No — whether they were recruited from inside the UK.",
          u"Left blank, exported blank, and counted as missing. Note this is NOT the same as \"No\"."}},
        {u"Staff/care_certificate_status"_s,
         {kOptional, u"One of: Completed, Not completed, In progress.", kAscWdsBlank}},
        {u"Staff/l2_care_certificate_status"_s,
         {kOptional,
          u"One of: Completed, Started, Not held. A different set of values from the Care Certificate column — they "
          u"are two separate qualifications.",
          kAscWdsBlank}},
        {u"Staff/delegated_healthcare_activities"_s,
         {kOptional, u"Yes or No — whether they carry out delegated healthcare activities.", kAscWdsBlank}},
        {u"Staff/ethnicity_code"_s,
         {kOptional, u"From the \"Skills for Care Codes\" sheet, which also shows the broad group each one belongs to.",
          kAscWdsBlank}},
        {u"Staff/nationality_code"_s, {kOptional, u"From the \"Skills for Care Codes\" sheet.", kAscWdsBlank}},
        {u"Staff/country_of_birth_code"_s, {kOptional, u"From the \"Skills for Care Codes\" sheet.", kAscWdsBlank}},
        {u"Staff/british_citizenship"_s, {kOptional, u"One of: Yes, No, Not known.", kAscWdsBlank}},
        {u"Staff/year_of_entry"_s,
         {kOptional, u"The four-digit year they entered the UK, where that applies. 1900 to this year.", kAscWdsBlank}},
        {u"Staff/health_and_care_visa"_s,
         {kOptional, u"Yes or No — whether they hold a Health and Care Worker visa.", kAscWdsBlank}},
        {u"Staff/disability_status"_s,
         {kOptional,
          u"One of: No disability, Has a disability, Undisclosed, Not known. \"Undisclosed\" means they were asked and "
          u"chose not to say; leave the cell blank if they were never asked.",
          kAscWdsBlank}},
        // Clients
        {u"Clients/name"_s,
         {kRequired,
          u"The client / service user name. Also how existing clients are matched, so a name you already have is "
          u"skipped.",
          u"The row is skipped, and reported."}},
        {u"Clients/initials"_s, {kOptional, u"Short initials used on the compact rota views.", u"Left blank."}},
        {u"Clients/address"_s,
         {kOptional, u"Full address of the site.",
          u"Left blank. You can add coordinates for check-in geofencing later from the client screen."}},
        {u"Clients/staff_required_am"_s,
         {kOptional,
          u"How many staff this client needs on the AM shift. Needs a shift named \"AM\" (or \"Morning\") on the "
          u"Shifts sheet.",
          u"Nobody is needed on AM. 0 means the same thing."}},
        {u"Clients/staff_required_pm"_s,
         {kOptional,
          u"How many staff this client needs on the PM shift. Needs a shift named \"PM\" (or \"Afternoon\") on the "
          u"Shifts sheet.",
          u"Nobody is needed on PM. 0 means the same thing."}},
        {u"Clients/shift_staffing_requirements"_s,
         {kOptional,
          u"How you assign ANY other shift — \"Shift name: number\", separated with \";\", e.g. Night: 2; Twilight: 1. "
          u"The name must match a row on the Shifts sheet. An entry here wins over the AM/PM columns for the same "
          u"shift.",
          u"Only the AM/PM columns apply — this client is not scheduled on any other shift. Entries naming a shift "
          u"that does not exist are reported."}},
        {u"Clients/group"_s,
         {kOptional, u"Which staff group covers this client.", u"Imported into the \"General\" group."}},
        {u"Clients/assigned_staff_ids"_s,
         {kOptional,
          u"Their usual {workers}, by name from the Staff sheet, separated with \";\". The scheduler prefers these "
          u"people for continuity.",
          u"No regular {workers}. Names that do not match your staff list are reported and left off."}},
        {u"Clients/team_leader_id"_s,
         {kOptional, u"One staff name from the Staff sheet — the leader supervising this client's shifts.",
          u"No team leader. A name that does not match your staff list is reported and left unset."}},
        {u"Clients/key_worker_staff_id"_s,
         {kOptional,
          u"One staff name — this client's designated primary {worker}, for continuity of care. Must also be listed in "
          u"this client's Regular Staff.",
          u"No key worker."}},
        {u"Clients/important_dates"_s,
         {kOptional,
          u"Appointments and events: \"date | Type | Requirement\", entries separated with \";\". A range is \"date to "
          u"date\". A requirement of \"<Job title> Only\" is enforced by the scheduler; anything else is a note.",
          u"No important dates. Any entry whose date cannot be read is reported and left out."}},
        {u"Clients/branch"_s,
         {kOptional,
          u"The branch this client belongs to, by name from your Sites screen. A client always belongs to exactly ONE "
          u"branch — there is no \"none\".",
          u"Your default branch. A name that is not one of your branches is reported, and the client is left in the "
          u"default branch rather than guessed at; move it from the client's own screen."}},
        // Shifts
        {u"Shifts/id"_s,
         {kIgnored, u"Present for readability only. The app assigns its own id — this column is never read.",
          u"Nothing; it is ignored either way."}},
        {u"Shifts/name"_s,
         {kRequired,
          u"The shift name shown on the rota, e.g. AM, PM, Night. This is what the Clients sheet matches against, so "
          u"keep it short and stable. A name you already use updates that shift instead of creating a second one.",
          u"The row is skipped."}},
        {u"Shifts/start_time"_s,
         {kRequired, u"24-hour HH:mm, e.g. 08:00.", u"The shift is NOT imported, and is reported by row number."}},
        {u"Shifts/end_time"_s,
         {kRequired,
          u"24-hour HH:mm, e.g. 20:00. An end earlier than the start means the shift runs overnight; an end equal to "
          u"the start is a 24-hour (live-in) shift.",
          u"The shift is NOT imported, and is reported by row number."}},
        // Training
        {u"Training/name"_s,
         {kRequired, u"What the session is. A session with the same name on the same date is skipped, and reported.",
          u"The row is skipped."}},
        {u"Training/date"_s,
         {kRequired, u"Format yyyy-MM-dd or dd/MM/yyyy.",
          u"The training is NOT imported, and is reported by row number."}},
        {u"Training/end_date"_s,
         {kOptional, u"For multi-day courses. Must not be before the Start Date.",
          u"A single-day session. An end before the start is reported and ignored."}},
        {u"Training/location"_s, {kOptional, u"Where the session is held.", u"Left blank."}},
        {u"Training/assigned_staff_ids"_s,
         {kOptional, u"Who is booked on, by name from the Staff sheet, separated with \";\".",
          u"Nobody is booked on. Names that do not match your staff list are reported and left off — the session "
          u"itself still imports."}},
    };
    // Returned by reference to the one static table, so separate calls give the same hash.
    // workbookColumnGuide() relies on this when it compares an iterator from one call with the end
    // taken from another; returning a copy would make that comparison meaningless.
    return texts;
}

// Puts the organisation's words into one text. With "carers" for workers, "Their usual {workers},
// by name" becomes "Their usual carers, by name". Only the forms in braces are replaced, so a
// plain "workers", as in the holiday accrual text, stays as it is. The words go in exactly as the
// context gives them, with no change of case, so a placeholder at the start of a sentence would
// not be capitalised.
QString withWords(const char16_t *text, const WorkbookGuideContext &context)
{
    // fromUtf16 copies the literal up to its closing zero, so the replacements change that copy
    // and the table stays fit for the next context. Neither placeholder is contained in the other,
    // because the closing brace follows a different letter, so "{worker}" cannot match part of
    // "{workers}". The second replacement does run over the words put in by the first.
    return QString::fromUtf16(text).replace(u"{workers}"_s, context.workers).replace(u"{worker}"_s, context.worker);
}

} // namespace

// Finds the column's entry by sheet and key and fills in the organisation's words on each call. As
// the table holds the texts with their placeholders, two organisations can be served one after the
// other without rebuilding it.
WorkbookColumnGuide workbookColumnGuide(const WorkbookColumn &column, const WorkbookGuideContext &context)
{
    // Builds the same key that the table uses: the sheet title "Staff" and the column key
    // "hourlyRate" give "Staff/hourlyRate". The title is part of it, so renaming a sheet means
    // renaming the keys of all its entries above, or none of its columns will find their texts.
    const auto it = guideTexts().constFind(workbookSheetTitle(column.sheet) + u'/' + column.key);
    // A column without an entry is not treated as an error: the caller gets an empty guide and
    // nothing is reported. A column newly added to the column table, or one whose key is changed
    // there, therefore needs its entry here added or renamed by hand.
    if (it == guideTexts().cend())
        return {};
    // The guide is filled by position, in the order status, what to put, if blank. All three texts
    // go through withWords(), even those without a placeholder today, so a placeholder can be
    // added to any of them with no change here. For Clients/assigned_staff_ids both the second and
    // the third text use "{workers}"; for Clients/key_worker_staff_id only the second has one, and
    // "No key worker." comes through unchanged.
    return {withWords(it->required, context), withWords(it->whatToPut, context), withWords(it->ifBlank, context)};
}
