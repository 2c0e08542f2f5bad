/*
 * Holds the fixed list of scheduling rules and answers lookups on it. The list is built once, on
 * first use, and the default ladder is filtered from it, so the order in which entries are added
 * decides both indexOf and the default ranking of the score rules. byKey goes through indexOf into
 * the same list, which is what lets callers keep the pointer. The client group categories are a
 * separate fixed list with an exact-match test.
 */
#include "app/services/core/rota/scheduling_rules.h"

using namespace Qt::StringLiterals;

namespace {

// Sets the four fields given; the rest keep the struct's defaults, so an entry starts switchable,
// on by default, not retired and without parameters.
SchedulingRule schedulingRulesEntry(const QString &key, RuleKind kind, const QString &title, const QString &description)
{
    SchedulingRule rule;
    rule.key = key;
    rule.kind = kind;
    rule.title = title;
    rule.description = description;
    return rule;
}

// Adds the block rules first, then the score rules. Moving a block rule among the others of its
// kind changes only indexes, while moving a score rule also changes its default ladder place and
// so its weight.
QList<SchedulingRule> schedulingRulesBuildCatalog()
{
    const RuleKind block = RuleKind::block;
    const RuleKind score = RuleKind::score;
    QList<SchedulingRule> rules;

    // r is reused for entries that need more than the four basic fields. Each reuse assigns a
    // whole new entry, so flags from the last rule do not carry over, and the list takes a copy,
    // so flags must be set before the append.
    SchedulingRule r = schedulingRulesEntry(
        u"double_booking"_s, block, u"No double-booking"_s,
        u"Never assign someone to two shifts at the same time, including overnight shifts that overlap the next "
        u"morning."_s);
    // RulePriorities::isEnabled returns true for this flag before it looks at the stored switch.
    r.alwaysOn = true;
    rules << r;

    rules << schedulingRulesEntry(
        u"contract_compliance"_s, block, u"Contract compliance"_s,
        u"Block staff whose contract has expired or been suspended, or whose service end date is before the shift. "
        u"Staff on notice are still schedulable until their service end date."_s);

    rules << schedulingRulesEntry(u"training"_s, block, u"Training days"_s,
                                  u"Block staff who are on training that day."_s);

    r = schedulingRulesEntry(
        u"holiday"_s, block, u"Holiday / sick leave"_s,
        u"Block staff on approved leave that day (holiday, sick, or other). Someone on approved leave can never be "
        u"auto-assigned or manually dropped onto a shift, regardless of any other setting here."_s);
    // A disabled level 2 in a level-keyed set stores false for holiday as well as availability,
    // role_requirement and preferred_staff; this flag keeps holiday on while the other three go
    // off.
    r.alwaysOn = true;
    rules << r;

    rules << schedulingRulesEntry(
        u"availability"_s, block, u"Availability"_s,
        u"Availability is opt-in: staff tap the slots they can work, so any slot they leave untouched in a month "
        u"they have filled in counts as unavailable. A month they have not filled in blocks nothing."_s);

    rules << schedulingRulesEntry(
        u"role_requirement"_s, block, u"Important-date role requirement"_s,
        u"Block staff whose role does not satisfy an important date's requirement (e.g. \"Nurse Only\")."_s);

    r = schedulingRulesEntry(
        u"rest_period"_s, block, u"Rest periods (WTR)"_s,
        u"Block assignments leaving too little rest since the previous shift on another day, or too many "
        u"consecutive working days. Both limits are adjustable below."_s);
    // paramInt looks here by exact name when no usable stored number exists, so these two values
    // win over the fallbacks that minRestHours and maxConsecutiveDays pass. The names must match
    // the ones used there.
    r.defaultParams = {{u"minRestHours"_s, 11}, {u"maxConsecutiveDays"_s, 6}};
    rules << r;

    r = schedulingRulesEntry(
        u"right_to_work"_s, block, u"Right to work"_s,
        u"Block staff who are in scope for a right-to-work check and have no valid one on the date of the shift. "
        u"An admin can still schedule them by recording the reason — an employer may hold a statutory excuse "
        u"this app does not know about."_s);
    // Being on and carrying points are separate: this is a block rule with no ladder weight, so
    // magnitude gives 0 for it.
    r.alwaysOn = true;
    rules << r;

    r = schedulingRulesEntry(
        u"sponsorship"_s, block, u"Sponsored permission to work"_s,
        u"Block shifts on or after the day a sponsored worker’s recorded visa expiry has passed. Only a recorded "
        u"expiry date blocks: a worker with no sponsorship record, no expiry date on file, or a sponsorship that "
        u"has ended is never affected. An admin can still schedule them by recording a right-to-work override — "
        u"an employer may hold an in-time extension or an Employer Checking Service verification this app does "
        u"not know about. Needs an account with permission to see immigration records; without it this check is "
        u"silent."_s);
    r.alwaysOn = true;
    rules << r;

    r = schedulingRulesEntry(
        u"reasonable_adjustments"_s, block, u"Agreed reasonable adjustments"_s,
        u"Block assignments that go against a reasonable adjustment the organisation has agreed — no night "
        u"shifts, a shorter maximum shift, longer rest, fewer consecutive days, permitted sites only, no lone "
        u"working. A fixed working pattern warns rather than blocks, and a break frequency is recorded without "
        u"affecting the rota. An admin can still assign the shift by recording the reason."_s);
    r.alwaysOn = true;
    rules << r;

    r = schedulingRulesEntry(
        u"young_worker"_s, block, u"Under-18 working limits"_s,
        u"Block shifts that would break the Working Time Regulations limits for workers under 18: more than 8 "
        u"hours in a day or 40 in a week, less than 12 hours' rest between working days, more than 5 days in a "
        u"row, or any work between 11pm and 6am. Staff with no date of birth recorded are not affected — record "
        u"one to bring them in."_s);
    r.alwaysOn = true;
    rules << r;

    r = schedulingRulesEntry(
        u"compliance_check"_s, block, u"Compliance records"_s,
        u"Block staff who have an EXPIRED compliance record (DBS, SIA licence, right to work, training "
        u"certificate and other licence/certification types). Off by default — switch on once your compliance "
        u"records are up to date. Switching it on also makes the server refuse a rota that breaks it, so it "
        u"applies even to a rota built somewhere other than this app. Expired records are written to the "
        u"compliance register either way."_s);
    // This default also applies to an organisation whose stored configs lack this key, so the rule
    // stays off until a config with its key is stored as enabled.
    r.defaultEnabled = false;
    rules << r;

    r = schedulingRulesEntry(
        u"max_hours"_s, score, u"Maximum weekly hours"_s,
        u"Never auto-assign staff who would exceed their personal maximum hours — the slot is left unassigned "
        u"rather than overloading them. Applies wherever you rank it. You can still assign someone manually. "
        u"Because Auto-Fill removes an over-hours candidate outright, the points shown here are never added to "
        u"anybody's score — this rule's position does not decide who gets a shift."_s);
    // The weight code does not read this flag, so as the first score rule it takes 5000 by
    // default. Switching it off lifts team_leader from 1000 to 5000 and each enabled rule below by
    // one step.
    r.neverScored = true;
    rules << r;

    rules << schedulingRulesEntry(
        u"team_leader"_s, score, u"Team Leader match"_s,
        u"Prefer the Team Leader manually assigned to this client, date and shift. Anyone marked a General Team "
        u"Leader is also preferred, at half the weight, on clients that are not their own — so this client's own "
        u"Team Leader always outranks them."_s);

    rules << schedulingRulesEntry(
        u"preferred_staff"_s, score, u"Important-date nominated staff"_s,
        u"Prefer staff explicitly nominated on the client's important date. Only ever applies on a date you have "
        u"marked important — but it holds its priority place on every shift either way, so if you do not use "
        u"important dates, switching it off gives every rule below it one more step of weight."_s);

    rules << schedulingRulesEntry(u"min_hours"_s, score, u"Minimum weekly hours"_s,
                                  u"Prefer staff who have not yet reached their guaranteed minimum hours."_s);

    r = schedulingRulesEntry(
        u"key_worker"_s, score, u"Key worker match"_s,
        u"Prefer the client's designated key worker — a single named lead member of staff for continuity of "
        u"care, stronger than the general regular-staff pool below. Off by default — switch it on here to use "
        u"it."_s);
    // Being off, it takes no ladder step. Switched on in its default place it takes 400, and
    // continuity drops from 400 to 300.
    r.defaultEnabled = false;
    rules << r;

    rules << schedulingRulesEntry(
        u"continuity"_s, score, u"Continuity of care"_s,
        u"Prefer staff on the client's regular care team, keeping familiar faces with each client."_s);

    rules << schedulingRulesEntry(u"group_match"_s, score, u"Group match"_s,
                                  u"Prefer staff assigned to the client's staff group."_s);

    r = schedulingRulesEntry(
        u"location_match"_s, score, u"Location match (retired)"_s,
        u"Replaced by Sites. This matched a staff member's place of service against a client's location as free "
        u"text; a branch is now a real place with an address and a check-in area, and the Same site rule below "
        u"compares those directly. Switched off and no longer scoring."_s);
    // The entry stays in the list so byKey still finds a stored location_match key; off by
    // default, it gets 0 and leaves its step to contract_target.
    r.defaultEnabled = false;
    r.retired = true;
    rules << r;

    rules << schedulingRulesEntry(u"contract_target"_s, score, u"Contracted hours target"_s,
                                  u"Prefer staff still within their contracted hours; nudge away from overtime."_s);

    // Last in the default ladder, so its points depend on how many rules above it are on: 100 by
    // default, with key_worker and location_match off, and 25 if all ten score rules are on.
    rules << schedulingRulesEntry(
        u"site_match"_s, score, u"Same site (branch)"_s,
        u"Keep each site's own staff on that site's clients. Auto-Fill never rosters a staff member who belongs "
        u"to a site onto a client at a different site, wherever you rank this. Staff who are not in any site stay "
        u"available to every client — this rule never takes anybody off the list for having no site. Its "
        u"priority place decides something narrower: which of two otherwise equal candidates wins when one is "
        u"the site's own and the other belongs to no site. Switch it off to let Auto-Fill roster across sites "
        u"freely."_s);

    return rules;
}

} // namespace

QString ruleKindText(RuleKind kind)
{
    // A value that is not block reads as score, so a third kind would need its own branch here.
    return kind == RuleKind::block ? u"RuleKind.block"_s : u"RuleKind.score"_s;
}

const QList<SchedulingRule> &SchedulingRuleCatalog::all()
{
    // A function-local static is initialised once, on the first call, even with several threads.
    // The list is const and not changed afterwards, so references and element pointers into it
    // stay valid.
    static const QList<SchedulingRule> rules = schedulingRulesBuildCatalog();
    return rules;
}

const QList<SchedulingRule> &SchedulingRuleCatalog::defaultLadder()
{
    // Filters by kind alone, so switched-off and retired score rules keep their place in the
    // ladder.
    static const QList<SchedulingRule> ladder = [] {
        QList<SchedulingRule> scoreRules;
        for (const SchedulingRule &rule : all())
            if (rule.kind == RuleKind::score)
                scoreRules << rule;
        return scoreRules;
    }();
    return ladder;
}

int SchedulingRuleCatalog::indexOf(const QString &key)
{
    // Keys are compared exactly, so one with different letter case or stray blanks gives -1.
    const QList<SchedulingRule> &rules = all();
    for (qsizetype i = 0; i < rules.size(); ++i)
        if (rules[i].key == key)
            return int(i);
    return -1;
}

const SchedulingRule *SchedulingRuleCatalog::byKey(const QString &key)
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &all()[i];
}

const QStringList &SchedulingRuleCatalog::clientGroupCategories()
{
    static const QStringList categories{u"General"_s,
                                        u"Emergency"_s,
                                        u"Specialist"_s,
                                        u"Weekend"_s,
                                        u"Night Shift"_s,
                                        u"Community Outreach"_s,
                                        u"Rehabilitation Support"_s};
    return categories;
}

bool SchedulingRuleCatalog::isClientGroupCategory(const QString &name)
{
    // "weekend", or "Weekend" with a trailing blank, is refused, since the list holds plain
    // "Weekend"; an empty name is refused too.
    return clientGroupCategories().contains(name);
}
