/*
 * Sorts workplace adjustment requests into the register's sections and turns them, with their rota
 * constraints, into finished rows and texts. registerRows drives the work: it groups the
 * constraints by request, asks sectionOf for the requests of each section in turn, and emits a
 * heading followed by either the cards or one line saying there are none. The card texts come from
 * the small line builders, while the confidential and print texts are built apart from the rows.
 * Nothing is kept between calls: today's date and the name lookup come from the caller.
 */
#include "app/services/core/worker_checks/workplace_adjustment_register.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString adjustmentsDate(const QDate &day)
{
    // The C locale gives English month names whatever the user's settings.
    return QLocale::c().toString(day, u"dd MMM yyyy"_s);
}

QString adjustmentsSectionKey(workplaceadjustments::Section section)
{
    // These strings become part of the row keys and names, so they act as identifiers and not as
    // display text. Declined leaves the switch for the final return, which also gives every path a
    // value.
    switch (section) {
    case workplaceadjustments::Section::awaiting:
        return u"awaiting"_s;
    case workplaceadjustments::Section::dueForReview:
        return u"due-for-review"_s;
    case workplaceadjustments::Section::agreed:
        return u"agreed"_s;
    case workplaceadjustments::Section::declined:
        break;
    }
    return u"declined"_s;
}

QString adjustmentsSectionTitle(workplaceadjustments::Section section)
{
    switch (section) {
    case workplaceadjustments::Section::awaiting:
        return u"Awaiting a decision"_s;
    case workplaceadjustments::Section::dueForReview:
        return u"Due for review"_s;
    case workplaceadjustments::Section::agreed:
        return u"Agreed"_s;
    case workplaceadjustments::Section::declined:
        break;
    }
    return u"Declined"_s;
}

QString adjustmentsSectionEmpty(workplaceadjustments::Section section)
{
    switch (section) {
    case workplaceadjustments::Section::awaiting:
        return u"No requests are waiting on a decision."_s;
    case workplaceadjustments::Section::dueForReview:
        return u"No agreed adjustment is due for review."_s;
    case workplaceadjustments::Section::agreed:
        return u"No adjustments have been agreed yet."_s;
    case workplaceadjustments::Section::declined:
        break;
    }
    return u"No adjustments have been declined."_s;
}

// The order in which registerRows lays out the sections; a section left out of this array would
// get neither heading nor cards.
constexpr workplaceadjustments::Section kAdjustmentSections[] = {
    workplaceadjustments::Section::awaiting, workplaceadjustments::Section::dueForReview,
    workplaceadjustments::Section::agreed, workplaceadjustments::Section::declined};

QString adjustmentsPlural(qsizetype n, const QString &word)
{
    // Just the number 1 stays singular, so 0 gives "0 requests". The plural is a bare "s", so
    // `word` has to be one that takes it.
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : u"s"_s);
}

} // namespace

QString workplaceadjustments::sectionTitle(Section section)
{
    return adjustmentsSectionTitle(section);
}

QString workplaceadjustments::dayText(const QDate &day)
{
    return adjustmentsDate(day);
}

QString workplaceadjustments::countText(qsizetype n, const QString &word)
{
    return adjustmentsPlural(n, word);
}

// The result points into `all` instead of copying records, so that list must stay alive and
// unmodified for as long as the result is used.
QList<const WorkplaceAdjustment *>
workplaceadjustments::sectionOf(Section section, const QList<WorkplaceAdjustment> &all, const QDate &today)
{
    QList<const WorkplaceAdjustment *> out;
    for (const WorkplaceAdjustment &a : all) {
        switch (section) {
        case Section::awaiting:
            if (a.awaitingDecision())
                out << &a;
            break;
        case Section::dueForReview:
            // An agreed request whose review is due passes here and again under agreed, so it is
            // listed twice. With today at 10 March, a review due on 10 March counts and one due on
            // 11 March does not. Expired requests qualify here but not under agreed.
            if ((a.status == WorkplaceAdjustmentStatus::agreed || a.status == WorkplaceAdjustmentStatus::expired)
                && a.reviewDueOn && *a.reviewDueOn <= today)
                out << &a;
            break;
        case Section::agreed:
            if (a.status == WorkplaceAdjustmentStatus::agreed)
                out << &a;
            break;
        case Section::declined:
            if (a.status == WorkplaceAdjustmentStatus::declined)
                out << &a;
            break;
        }
    }
    if (section == Section::awaiting) {
        // Longest wait first; the stable sort leaves requests with the same number of days in the
        // order they were given.
        std::stable_sort(out.begin(), out.end(), [](const WorkplaceAdjustment *x, const WorkplaceAdjustment *y) {
            return x->daysSinceRequested > y->daysSinceRequested;
        });
    } else if (section == Section::dueForReview) {
        std::stable_sort(out.begin(), out.end(), [](const WorkplaceAdjustment *x, const WorkplaceAdjustment *y) {
            // Both dates can be dereferenced because the filter above admits only requests that
            // have a review date. Loosening that filter would break this comparison.
            return *x->reviewDueOn < *y->reviewDueOn;
        });
    }
    return out;
}

QString workplaceadjustments::valueText(double value)
{
    // Scaling by 100 before rounding keeps two decimals: 7.125 becomes 712.5, then 713, then 7.13.
    const double rounded = std::round(value * 100.0) / 100.0; // std::round takes halves away from zero
    // Whole values print as integers, so 8.0 reads "8". The bound keeps the cast within the range
    // of qint64; larger values, infinity and NaN go to the locale formatting below.
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15)
        return QString::number(static_cast<qint64>(rounded));
    return QLocale::c().toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QString workplaceadjustments::constraintLine(const AdjustmentConstraint &c)
{
    QString line = AdjustmentConstraintType::label(c.constraintType());
    // A constraint without a number shows its label alone, and the unit is added only where the
    // type has one.
    if (c.numericValue()) {
        line += u" \u2014 "_s + valueText(*c.numericValue());
        if (const auto unit = AdjustmentConstraintType::numericUnit(c.constraintType()))
            line += u' ' + *unit;
    }
    if (!c.isHardBlock())
        line += u" (warning only)"_s;
    return line;
}

QString workplaceadjustments::ageingLine(const WorkplaceAdjustment &a)
{
    QString line = QString::number(a.daysSinceRequested) + (a.daysSinceRequested == 1 ? u" day"_s : u" days"_s)
                   + u" since the request"_s;
    // The flag is read from the record; it is not worked out here from the number of days.
    if (a.pastResponseTarget)
        line += u" \u2014 past the internal target"_s;
    return line;
}

QString workplaceadjustments::requestLine(const WorkplaceAdjustment &a)
{
    QString line = u"Requested "_s + adjustmentsDate(a.requestedOn) + u" by "_s
                   + AdjustmentRequestedBy::label(a.requestedBy) + u'.';
    if (a.reviewDueOn)
        line += u" Review due "_s + adjustmentsDate(*a.reviewDueOn) + u'.';
    return line;
}

QStringList workplaceadjustments::confidentialLines(const WorkplaceAdjustment &r)
{
    QStringList lines{u"Recorded \u2014 this organisation keeps a log of who saw this."_s};
    // Absent and empty detail both give the placeholder, so the box has at least two lines.
    lines << (r.detail && !r.detail->isEmpty() ? *r.detail : u"No background has been recorded."_s);
    if (r.decisionReason && !r.decisionReason->isEmpty())
        lines << u"Decision reason: "_s + *r.decisionReason;
    // The award is shown only together with a reference; an award on its own adds no line.
    if (r.accessToWorkReference) {
        QString line = u"Access to Work: "_s + *r.accessToWorkReference;
        // Pence become pounds with two decimals and no thousands separator: 123456 gives
        // "£1234.56".
        if (r.accessToWorkAwardPence)
            line +=
                u" \u2014 \u00a3"_s
                + QLocale::c().toString(static_cast<double>(*r.accessToWorkAwardPence) / 100.0, 'f', 2).remove(u',');
        lines << line;
    }
    return lines;
}

QString workplaceadjustments::printSubtitle(const QList<WorkplaceAdjustment> &adjustments,
                                            std::optional<qsizetype> constraintCount)
{
    // Parts are joined at the end, for example "3 requests · 1 past the response target · 2 rota
    // constraints" and the closing note. The part about the target is dropped when its count is
    // zero.
    QStringList parts{adjustmentsPlural(adjustments.size(), u"request"_s)};
    const auto past = std::count_if(adjustments.cbegin(), adjustments.cend(),
                                    [](const WorkplaceAdjustment &a) { return a.pastResponseTarget; });
    if (past > 0)
        parts << QString::number(past) + u" past the response target"_s;
    // Constraints that could not be read are not "0 rota constraints".
    parts << (constraintCount ? adjustmentsPlural(*constraintCount, u"rota constraint"_s)
                              : u"rota constraints not loaded"_s);
    parts << u"Summary only \u2014 no health information is included"_s;
    return parts.join(u" \u00b7 "_s);
}

QList<workplaceadjustments::RegisterRow>
workplaceadjustments::registerRows(const QList<WorkplaceAdjustment> &all,
                                   const QList<AdjustmentConstraint> &constraints, const QDate &today,
                                   const std::function<QString(const WorkplaceAdjustment &)> &nameOf)
{
    // Grouping once avoids scanning all constraints again for each card. The lists hold pointers
    // into `constraints`, which are needed only until this call returns.
    QHash<QString, QList<const AdjustmentConstraint *>> byRequest;
    for (const AdjustmentConstraint &c : constraints)
        byRequest[c.adjustmentId()] << &c;
    QList<RegisterRow> rows;
    // The extra 8 covers four headings and up to four empty lines. It is only a capacity hint, as
    // a request shown in two sections adds a further row.
    rows.reserve(all.size() + 8);
    for (const Section section : kAdjustmentSections) {
        const QString key = adjustmentsSectionKey(section);
        const QList<const WorkplaceAdjustment *> cards = sectionOf(section, all, today);
        RegisterRow heading;
        heading.kind = RegisterRow::Kind::heading;
        heading.section = section;
        heading.key = u"adjustments-section-"_s + key;
        heading.name = heading.key;
        // Counts the cards of this section, so a request listed in two sections is counted in both
        // headings.
        heading.title = adjustmentsSectionTitle(section) + u" ("_s + QString::number(cards.size()) + u')';
        rows << heading;
        if (cards.isEmpty()) {
            RegisterRow empty;
            empty.kind = RegisterRow::Kind::empty;
            empty.section = section;
            empty.key = u"adjustments-empty-"_s + key;
            empty.name = empty.key;
            empty.title = adjustmentsSectionEmpty(section);
            rows << empty;
            continue;
        }
        for (const WorkplaceAdjustment *a : cards) {
            RegisterRow row;
            row.section = section;
            // The section prefix keeps keys unique when one request has two cards, such as
            // "due-for-review/r7" and "agreed/r7". The name below has no prefix and is the same on
            // both cards.
            row.key = key + u'/' + a->id;
            row.name = u"adjustment-"_s + a->id;
            row.adjustmentId = a->id;
            row.title = nameOf(*a);
            row.trailing = WorkplaceAdjustmentStatus::label(a->status);
            row.subtitle = a->summary.isEmpty() ? requestLine(*a) : a->summary + u'\n' + requestLine(*a);
            // `accents` and row.accentTones grow in step: each text appended needs its tone
            // appended too, or later tones would pair with the wrong text.
            QStringList accents;
            if (a->awaitingDecision()) {
                accents << ageingLine(*a);
                row.accentTones << (a->pastResponseTarget ? u"error"_s : u"subdued"_s);
                if (!a->responseTargetLabel.isEmpty()) {
                    accents << a->responseTargetLabel;
                    row.accentTones << u"subdued"_s;
                }
            }
            // value() gives an empty list for a request without constraints and adds nothing to
            // the hash.
            for (const AdjustmentConstraint *c : byRequest.value(a->id)) {
                QString line = constraintLine(*c) + u" \u00b7 From "_s + adjustmentsDate(c->effectiveFrom());
                if (c->effectiveTo())
                    line += u" to "_s + adjustmentsDate(*c->effectiveTo());
                accents << line;
                // A constraint not in force today is still listed, but in the subdued tone.
                row.accentTones << (c->appliesOn(today) ? u"text"_s : u"subdued"_s);
            }
            row.accent = accents.join(u'\n');
            // The three button lists match by index, so an entry added to one needs its partner in
            // the others. A request that fits neither branch gets no buttons.
            if (a->awaitingDecision()) {
                row.buttons = {u"check"_s, u"close"_s};
                row.buttonTips = {u"Agree"_s, u"Decline"_s};
                row.buttonNames = {u"agree-"_s + a->id, u"decline-"_s + a->id};
            } else if (a->status == WorkplaceAdjustmentStatus::agreed
                       || a->status == WorkplaceAdjustmentStatus::expired) {
                row.buttons = {u"add"_s, u"event"_s};
                row.buttonTips = {u"Add a rota constraint"_s, u"Record a review"_s};
                row.buttonNames = {u"add-constraint-"_s + a->id, u"review-"_s + a->id};
            }
            rows << row;
        }
    }
    return rows;
}
