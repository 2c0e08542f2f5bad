/*
 * Flattens people and settings records into rows of display text, using lookups by id where a row
 * needs data from a second list. Builders that need an order sort a copy; the others follow the
 * caller's order. The allowance builder gives one row per history entry, and the group builder one
 * section per client. Private helpers turn optional dates, hours and nested setting values into
 * text, and poundsText doubles as the default money format for allowances. An id that finds no
 * match is replaced by a fallback text, so the row is still printed.
 */
#include "app/services/core/reports/people_report_rows.h"

#include "app/models/employee_model.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/models/site_model.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/money.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/shift_type_vocabulary.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace reportfmt;

namespace reportrows {

namespace {

QString optionalDate(const std::optional<QDateTime> &at)
{
    return at ? DateText::format(localDate(*at), DateText::DayPadded) : u"-"_s;
}

/// Hours rounded to two decimals: "9h" when whole, "8.50h" otherwise.
QString hoursText(double hours)
{
    // Rounding comes before the whole-number test, so 7.999 prints as "8h" and not "8.00h", while
    // 7.256 prints as "7.26h".
    const double rounded = std::round(hours * 100.0) / 100.0;
    if (rounded == std::floor(rounded))
        return QString::number(qint64(rounded)) + u'h';
    return QString::number(rounded, 'f', 2) + u'h';
}

// Recurses through arrays and maps, so a map holding days = [1, 2] becomes "{days: [1, 2]}". Kinds
// without a case of their own give an empty text.
QString docValueText(const DocValue &value)
{
    switch (value.kind()) {
    case DocValue::Kind::Null:
        return u"null"_s;
    case DocValue::Kind::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case DocValue::Kind::Integer:
        return QString::number(value.toInteger());
    case DocValue::Kind::Double:
        return formatReportNumber(value.toDouble());
    case DocValue::Kind::String:
        return value.toString();
    case DocValue::Kind::Timestamp:
        return value.toTimestamp().toString(Qt::ISODate);
    case DocValue::Kind::Array: {
        QStringList parts;
        for (const DocValue &v : value.toList())
            parts.append(docValueText(v));
        return u"["_s + parts.join(u", "_s) + u"]"_s;
    }
    case DocValue::Kind::Map: {
        QStringList parts;
        for (const auto &[k, v] : value.toMap())
            parts.append(k + u": "_s + docValueText(v));
        return u"{"_s + parts.join(u", "_s) + u"}"_s;
    }
    default:
        return QString();
    }
}

} // namespace

// Rounds to whole pence before formatting, with half a penny going away from zero: 0.125 becomes
// 13 pence. The rounding also absorbs the small binary error left when buildShiftTypeAllowanceRows
// divides pence by 100.
QString poundsText(double pounds)
{
    return Money::format(qint64(std::llround(pounds * 100.0)), u"GBP"_s, {.thousands = true});
}

QList<ReportRow> buildStaffReportRows(const QList<EmployeeModel> &employees, const QHash<QString, QString> &siteNames)
{
    QList<ReportRow> rows;
    rows.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        // An entry in `siteNames` wins even when its text is empty; the place of service is used
        // only when the employee's id is absent from the hash.
        rows.append({
            e.name(),
            orDash(e.role()),
            employmentTypeLabel(e.employmentType()),
            formatReportNumber(e.contractHours()),
            formatReportNumber(e.minHours()) + u" / "_s + formatReportNumber(e.maxHours()),
            optionalDate(e.startDate()),
            e.serviceEndDate() ? u"LEFT "_s + DateText::format(localDate(*e.serviceEndDate()), DateText::DayPadded)
                               : u"Still employed"_s,
            orDash(siteNames.value(e.id(), e.placeOfService())),
            orDash(e.email()),
            orDash(e.phone()),
            orDash(e.contractStatus()),
        });
    }
    return rows;
}

QList<ReportRow> buildClientsReportRows(const QList<ServiceUserModel> &clients, const QList<ShiftPattern> &patterns)
{
    // The first pattern with a given id supplies the name; later duplicates are ignored.
    QHash<QString, QString> patternNames;
    for (const ShiftPattern &p : patterns)
        if (!patternNames.contains(p.id()))
            patternNames.insert(p.id(), p.name());
    QList<ReportRow> rows;
    rows.reserve(clients.size());
    for (const ServiceUserModel &raw : clients) {
        // The cells are read from the model the migration returns; reading `raw` would bypass the
        // conversion that uses `patterns`.
        const ServiceUserModel client = raw.migrateLegacyStaffingRequirements(patterns);
        QString shifts;
        const auto &staffing = client.shiftStaffingRequirements();
        if (staffing.isEmpty()) {
            shifts = u"No shifts assigned"_s;
        } else {
            QStringList parts;
            // A pattern id with no known name is printed as it stands: two staff on "Early" and
            // one on an unknown id "p9" give the parts "Early(2)" and "p9(1)".
            for (auto it = staffing.cbegin(); it != staffing.cend(); ++it)
                parts.append(patternNames.value(it.key(), it.key()) + u'(' + QString::number(it.value()) + u')');
            shifts = parts.join(u" \u00B7 "_s);
        }
        rows.append({client.name(), client.address().isEmpty() ? u"No address provided"_s : client.address(),
                     orDash(client.group()), orDash(client.location()), shifts,
                     QString::number(client.assignedStaffIds().size())});
    }
    return rows;
}

QList<PdfReportSection> buildGroupMembersSections(const QList<ServiceUserModel> &clients,
                                                  const QList<EmployeeModel> &employees)
{
    // The pointers refer to elements of `employees`, so that list must not change while the hash
    // is in use. The first of two records with the same id wins.
    QHash<QString, const EmployeeModel *> byId;
    for (const EmployeeModel &e : employees)
        if (!byId.contains(e.id()))
            byId.insert(e.id(), &e);
    QList<PdfReportSection> sections;
    for (const ServiceUserModel &client : clients) {
        PdfReportSection section;
        section.title =
            client.name() + u" \u2014 "_s + plural(client.assignedStaffIds().size(), u"member"_s, u"members"_s);
        // An id without an employee record still takes a row, so the rows agree with the count in
        // the title: three ids, one of them unknown, give three rows.
        for (const QString &id : client.assignedStaffIds()) {
            const EmployeeModel *e = byId.value(id);
            section.rows.append(e ? ReportRow{e->name(), orDash(e->role())}
                                  : ReportRow{u"Unknown staff member"_s, u"-"_s});
        }
        sections.append(std::move(section));
    }
    return sections;
}

QList<ReportRow> buildTeamLeaderAssignmentRows(const QList<ServiceUserModel> &clients,
                                               const QList<EmployeeModel> &employees)
{
    QList<ReportRow> rows;
    for (const ServiceUserModel &client : clients) {
        // "None" covers two cases: no team leader is set, or the id matches nobody in `employees`.
        // With duplicate ids the first employee is used.
        QString leader = u"None"_s;
        if (client.teamLeaderId()) {
            const auto found = std::find_if(employees.cbegin(), employees.cend(),
                                            [&](const EmployeeModel &e) { return e.id() == *client.teamLeaderId(); });
            if (found != employees.cend())
                leader = found->name();
        }
        rows.append({client.name(), orDash(client.location()), leader});
    }
    return rows;
}

QList<ReportRow> buildGeneralTeamLeaderRows(const QList<EmployeeModel> &employees)
{
    QList<ReportRow> rows;
    for (const EmployeeModel &e : employees)
        rows.append({e.name(), orDash(e.role()), e.fields().isGeneralTeamLeader ? u"Yes"_s : u"No"_s});
    return rows;
}

QList<ReportRow> buildSiteRows(const QList<SiteModel> &sites)
{
    QList<SiteModel> sorted = sites;
    // When the set-up flags differ, returning the flag of `a` puts the site that needs set-up
    // first; equal flags fall through to a case-sensitive name comparison.
    std::sort(sorted.begin(), sorted.end(), [](const SiteModel &a, const SiteModel &b) {
        if (a.needsSetup() != b.needsSetup())
            return a.needsSetup();
        return a.name() < b.name();
    });
    QList<ReportRow> rows;
    for (const SiteModel &s : sorted) {
        rows.append({orDash(s.name()), orDash(s.address()), orDash(s.timezone()), QString::number(s.latitude(), 'f', 6),
                     QString::number(s.longitude(), 'f', 6),
                     s.geofenceRadiusMeters() ? QString::number(*s.geofenceRadiusMeters()) + u'm'
                                              : u"Not set \u2014 check-in is not location-checked"_s,
                     orDash(s.sector()), s.needsSetup() ? u"NEEDS SETUP"_s : u"Complete"_s});
    }
    return rows;
}

QList<ReportRow> buildShiftPatternReportRows(const QList<ShiftPattern> &patterns,
                                             const QMap<QString, int> &breakMinutes)
{
    QList<ShiftPattern> sorted = patterns;
    // Start times are compared as text, which matches clock order when hours are zero-padded:
    // "09:00" sorts before "10:00", but "9:00" would sort after it.
    std::sort(sorted.begin(), sorted.end(), [](const ShiftPattern &a, const ShiftPattern &b) {
        if (a.startTime() != b.startTime())
            return a.startTime() < b.startTime();
        return a.name() < b.name();
    });
    QList<ReportRow> rows;
    for (const ShiftPattern &p : sorted) {
        const int breakMins = breakMinutes.value(p.id(), 0);
        const double clock = RotaRulesEngine::shiftSpanHours(p);
        // Dividing by 60.0 keeps fractions of an hour: a span of 8.5 hours with a 30 minute break
        // leaves 8 paid hours. A break longer than the shift gives 0, not a negative figure.
        const double paid = std::max(0.0, clock - breakMins / 60.0);
        const QString type = p.shiftType().trimmed().isEmpty() ? u"Standard"_s : shiftTypeLabel(p.shiftType());
        rows.append({p.name(), p.startTime(), p.endTime(), hoursText(clock),
                     breakMins == 0 ? u"None"_s : QString::number(breakMins) + u'm', hoursText(paid), type});
    }
    return rows;
}

QList<ReportRow> buildShiftTypeAllowanceRows(const QList<ShiftTypeAllowance> &allowances, const QDateTime &now,
                                             AllowanceFormats formats)
{
    // Null members fall back one by one, so a caller may replace the date format and keep the
    // default money format.
    auto date = formats.date ? formats.date : &screenDate;
    auto money = formats.money ? formats.money : &poundsText;
    QList<ReportRow> rows;
    for (const ShiftTypeAllowance &a : allowances) {
        const QString label = a.label.isEmpty() ? a.shiftType : a.label;
        // A shift type with no history gets a row only when an allowance is expected for it, which
        // makes the undecided case visible; otherwise it is left out.
        if (a.history.isEmpty()) {
            if (a.allowanceExpected)
                rows.append({label, u"-"_s, u"Not configured \u2014 nobody has decided"_s, u"-"_s});
            continue;
        }
        for (const ShiftTypeAllowanceHistoryEntry &h : a.history) {
            // The current flag is tested first and wins over the dates. With `now` on 10 June, a
            // non-current entry from 1 July is "Not yet in force" and one from 1 May is
            // "Superseded"; one starting exactly at `now` is also "Superseded".
            const QString state = h.isCurrent             ? u"Current"_s
                                  : h.effectiveFrom > now ? u"Not yet in force"_s
                                                          : u"Superseded"_s;
            rows.append({label, date(localDate(h.effectiveFrom)), money(double(h.allowancePence) / 100.0), state});
        }
    }
    return rows;
}

QList<ReportRow> buildTrainingReportRows(const QList<TrainingModel> &sessions)
{
    QList<ReportRow> rows;
    for (const TrainingModel &t : sessions) {
        const std::optional<QDate> end = t.endDate() ? std::optional<QDate>(localDate(*t.endDate())) : std::nullopt;
        rows.append({t.name(), dateOrRangeLabel(localDate(t.date()), end), orDash(t.location()),
                     QString::number(t.assignedStaffIds().size())});
    }
    return rows;
}

// The number is the position in `configs`, which is not sorted here, so the caller's order decides
// the numbering.
QList<ReportRow> buildPriorityRuleReportRows(const QList<PriorityConfig> &configs, bool numbered)
{
    QList<ReportRow> rows;
    for (qsizetype i = 0; i < configs.size(); ++i) {
        const PriorityConfig &c = configs[i];
        // Catalogue text takes precedence over text stored in the configuration. A key the
        // catalogue lacks is shown as the name itself, and an empty key gives way to the category.
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(c.ruleKey());
        const QString name = rule ? rule->title : (!c.ruleKey().isEmpty() ? c.ruleKey() : c.category());
        const QString what = rule ? rule->description : c.description();
        // An always-on rule reads as on even if its configuration is disabled.
        const QString status = rule && rule->alwaysOn ? u"On \u2014 cannot be switched off"_s
                               : c.isEnabled()        ? u"On"_s
                                                      : u"Off"_s;
        // Sorted by raw key, before prettyParam changes it, so the settings appear in the same
        // order whatever order the container yields.
        QList<std::pair<QString, DocValue>> params(c.params().begin(), c.params().end());
        std::sort(params.begin(), params.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList settings;
        for (const auto &[key, value] : params)
            settings.append(prettyParam(key) + u": "_s + docValueText(value));
        rows.append({numbered ? QString::number(i + 1) : u"\u2014"_s, name, what, status,
                     settings.isEmpty() ? u"\u2014"_s : settings.join(u" \u00B7 "_s)});
    }
    return rows;
}

QList<ReportRow> buildNoteTypeReportRows(const QList<NoteTypeOption> &options)
{
    QList<NoteTypeOption> sorted = options;
    std::sort(sorted.begin(), sorted.end(), [](const NoteTypeOption &a, const NoteTypeOption &b) {
        if (a.isOfferedToThisSector != b.isOfferedToThisSector)
            return a.isOfferedToThisSector;
        return a.label.toLower() < b.label.toLower();
    });
    QList<ReportRow> rows;
    for (const NoteTypeOption &o : sorted) {
        // The opted-in flag matters only for built-in types; any other type reads "Your own type"
        // whatever the flag says.
        const QString origin = o.isBuiltin ? (o.isOptedIn ? u"Added by you"_s : u"Built-in"_s) : u"Your own type"_s;
        // A basis made only of whitespace counts as missing, but one with text is printed
        // untrimmed.
        const QString basis = o.basis && !o.basis->trimmed().isEmpty() ? *o.basis : u"None stated"_s;
        rows.append({o.label, origin, o.isOfferedToThisSector ? u"Yes"_s : u"No"_s,
                     orDash(o.description.value_or(QString())), basis});
    }
    return rows;
}

} // namespace reportrows
