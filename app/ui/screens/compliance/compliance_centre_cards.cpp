/*
 * Builds the cards of the compliance centre and fills them from a ComplianceCentreState.
 * CentreCard supplies the frame, icon, title and accent; its subclasses turn the state into a list
 * of CardLine values in update(), and CardLines or ExpandableRow show that list as labels. The
 * regime, coverage and night cards also read ProfilePackService at the moment of update(), so they
 * need another update() once the served pack changes. update() may run any number of times:
 * labels, rows and inner frames are reused by position, added when short and hidden when surplus.
 * Without data, the completeness and Schedule 3 cards show a failure text, most others hide
 * themselves, and the retention card keeps its bare title.
 */
#include "app/ui/screens/compliance/compliance_centre_cards.h"

#include "app/models/care_notes/document_records.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using compliancetexts::plural;

namespace {

// Role names handed over in CardLine::role, which CardLines::setLines sets as the label's "role"
// property. Style rules that select on that property must use the same spelling.
const QString kSmall = u"centreSmall"_s;
const QString kMuted = u"centreSmallMuted"_s;
const QString kSmallItalic = u"centreSmallItalic"_s;
const QString kSubheading = u"centreSubheading"_s;
const QString kBold = u"centreBold"_s;
// Second line of both failure forms, so that a missing figure is not read as a figure of zero.
const QString kNoFigureNote = u"Nothing else on this screen is affected. No figure is shown rather than one worked out "
                              u"from records that did not arrive."_s;

// Maps an accent to the theme colour of the header icon. It returns a pointer to a ShellColors
// member rather than a colour, so ShellIconLabel is told which role to use and not one fixed
// value. The "none" accent still gives a coloured icon, in the primary colour.
ShellIconLabel::ColorRole centreAccentColour(CardAccent accent)
{
    switch (accent) {
    case CardAccent::grey:
        return &ShellColors::subdued;
    case CardAccent::red:
        return &ShellColors::error;
    case CardAccent::orange:
        return &ShellColors::warning;
    case CardAccent::green:
        return &ShellColors::success;
    case CardAccent::none:
        return &ShellColors::primary;
    // Leaves the switch to share the final return, which also covers a value outside the
    // enumerators. With no default label, a compiler can warn when a new accent is not handled
    // here.
    case CardAccent::blueGrey:
        break;
    }
    return &ShellColors::slate;
}

/// Every text shown inside `layout`, in layout order; hidden widgets (relative to `top`) left out.
void centreCollectTexts(const QLayout *layout, const QWidget *top, QStringList &out)
{
    // Walks the layout instead of the child widgets, because the order of children is the order of
    // creation, while layout order is what a reader sees.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QLayout *inner = item->layout()) {
            centreCollectTexts(inner, top, out);
            continue;
        }
        const QWidget *widget = item->widget();
        // isVisibleTo(top) asks whether the widget would show if `top` were shown, so the texts
        // can be collected while the card itself is not on screen. Spacers have no widget and are
        // skipped too.
        if (!widget || !widget->isVisibleTo(top))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (!label->text().isEmpty() && label->pixmap().isNull())
                out << label->text();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            // A button's text holds a literal ampersand doubled, since Qt reads a single one as a
            // shortcut marker. Turning "A && B" back to "A & B" gives the text as it is seen.
            out << QString(button->text()).replace(u"&&"_s, u"&"_s);
        } else if (const auto *lines = qobject_cast<const CardLines *>(widget)) {
            // Has to come before the general layout branch: CardLines has a layout as well, but it
            // knows which of its pooled labels are in use.
            out << lines->texts();
        } else if (widget->layout()) {
            // Reached by plain containers such as an inner card or an ExpandableRow. The body of a
            // collapsed row is hidden, so its lines are not collected.
            centreCollectTexts(widget->layout(), top, out);
        }
    }
}

/// The "Couldn't work out ..." form shared by completeness and Schedule 3.
QList<CardLine> centreFailedLines(const QString &what, const std::optional<QString> &error)
{
    // The generic failure text would say nothing about this figure, so it is replaced by the same
    // wording as a missing error. With no error and "record completeness" the line reads "Couldn't
    // work out record completeness — the records it reads did not load."
    return {{u"Couldn't work out "_s + what + u" — "_s
                 + (error && *error != rotaapi::genericFailureText() ? *error : u"the records it reads did not load"_s)
                 + u"."_s,
             u"centreLarge"_s},
            {kNoFigureNote, kSmallItalic, 8}};
}

/// "• label — count worker(s)" for the largest counts first (ties keep their order), at most `limit`.
QList<CardLine> centreGapLines(QList<QPair<QString, qint64>> counts, qsizetype limit,
                               const std::function<QString(const QString &)> &labelOf)
{
    // `counts` is taken by value so that sorting leaves the caller's list alone. With counts 2, 5,
    // 5 and a limit of 2, the two fives are listed in the order they came in and the 2 is dropped.
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QList<CardLine> out;
    for (const auto &[key, count] : counts.mid(0, limit))
        out.append({u"• "_s + labelOf(key) + u" — "_s + QString::number(count) + u" "_s
                        + plural(count, u"worker"_s, u"workers"_s),
                    kSmall});
    return out;
}

/// One regime as its card shows it, from the built-in table or the served pack.
struct CentreRegimeView
{
    // Both factories below fill this struct by position, so the order of the fields is part of
    // their code: moving one of the strings here would still compile and put the texts in the
    // wrong places.
    QString id;
    QString label;
    QString statutoryBasis;
    struct Item
    {
        QString label, basis, evidence;
    };
    QList<Item> items;
    QStringList documentTypes;
    QStringList reportingObligations;
    bool assessable = true;
    QString notAssessableReason;

    // Built-in form, used when no pack was served. The items start empty in the initialiser and
    // are copied one by one, because the record item types of the two sources differ.
    static CentreRegimeView fromCompiled(const RegimePack &pack)
    {
        CentreRegimeView view{complianceRegimeName(pack.regime),
                              pack.label,
                              pack.statutoryBasis,
                              {},
                              pack.documentTypes,
                              pack.reportingObligations,
                              pack.assessableInThisApp,
                              pack.notAssessableReason};
        for (const RegimeRecordItem &item : pack.recordItems)
            view.items.append({item.label, item.basis, item.evidence});
        return view;
    }
    // Served form. The regime's wire name goes through regimeIdForWire first, as the id ends up in
    // the row's object name and should not depend on which source filled the view.
    static CentreRegimeView fromBroker(const RegimePackOption &option)
    {
        CentreRegimeView view{regimeIdForWire(option.regime), option.label,
                              option.statutoryBasis,          {},
                              option.documentTypes,           option.reportingObligations,
                              option.assessableInThisApp,     option.notAssessableReason};
        for (const RegimeRecordItemOption &item : option.recordItems)
            view.items.append({item.label, item.basis, item.evidence});
        return view;
    }

    // Builds the expandable text in up to four sections, each left out when it has no content. A
    // section asks for 8 pixels above its heading unless it is the first one present, which
    // `out.isEmpty()` tells at that point.
    QList<CardLine> body() const
    {
        QList<CardLine> out;
        if (!items.isEmpty()) {
            out.append({u"Expected on file"_s, kSubheading});
            for (const Item &item : items) {
                out.append({u"• "_s + item.label + u" — "_s + item.basis, kSmall, 4});
                // The fields after the role are gap above, object name and indent, so the empty
                // braces skip the name and 12 sets the evidence in under its item.
                out.append({u"Looked for in: "_s + item.evidence, kMuted, 0, {}, 12});
            }
        }
        if (!documentTypes.isEmpty()) {
            QStringList labels;
            for (const QString &type : documentTypes)
                labels << docTypeLabel(type);
            out.append({u"Documents usually filed under this regime"_s, kSubheading, out.isEmpty() ? 0 : 8});
            out.append({labels.join(u" · "_s), kSmall});
        }
        if (!reportingObligations.isEmpty()) {
            out.append({u"Reporting this regime carries"_s, kSubheading, out.isEmpty() ? 0 : 8});
            for (qsizetype i = 0; i < reportingObligations.size(); ++i)
                out.append({u"• "_s + reportingObligations[i], kSmall, i == 0 ? 0 : 4});
        }
        // A reason on an assessable regime is ignored, and a regime that is not assessable but
        // gives no reason adds no line.
        if (!assessable && !notAssessableReason.isEmpty())
            out.append({notAssessableReason, kSmallItalic, out.isEmpty() ? 0 : 8});
        return out;
    }
};

// Builds the lines of one night definition, used alike for the main list and the expandable one.
// Only the heading and the closing enforcement line are certain; the basis and the hours limit
// appear when they are given.
QList<CardLine> centreNightRow(const NightDefinitionOption &night)
{
    QList<CardLine> out;
    // The object name carries the regime, so a definition's heading can be found by name wherever
    // it is listed.
    out.append({compliancetexts::nightRegimeLabel(night.regime) + u" — "_s + night.start + u" to "_s + night.end, kBold,
                12, u"night-definition-"_s + night.regime});
    if (!night.basis.isEmpty())
        out.append({night.basis, kSmall});
    if (night.maxNightHoursPer24)
        out.append({u"At most "_s + compliancetexts::trimTrailingZero(*night.maxNightHoursPer24)
                        + u" hours of night work in any 24."_s,
                    kSmall});
    // Exactly one of three wordings is chosen. `mayRefuse` is tested first, so a record-only
    // reason on an enforced definition is not shown. The enforced wording speaks of workers under
    // 18, so it fits only a definition with that scope.
    QString enforcement;
    if (night.mayRefuse)
        enforcement = u"This one is enforced — Tavrin refuses a shift inside this window for a worker under 18."_s;
    else if (night.recordOnlyReason.isEmpty())
        enforcement = u"Recorded, not enforced — nothing here refuses a rota on this limit."_s;
    else
        enforcement = u"Recorded, not enforced — "_s + night.recordOnlyReason;
    out.append({enforcement, kSmallItalic, 4});
    return out;
}

// Formats both ends of a period the same way, for the report window and for a single row's pay
// period.
QString centrePeriod(const QDate &from, const QDate &to)
{
    return DateText::format(from, DateText::Day, DateText::British) + u" to "_s
           + DateText::format(to, DateText::Day, DateText::British);
}

// Explains a row that got no verdict, taking the first cause that applies. Pay is tested before
// the rate and the rate before the hours, so a row with neither pay nor hours says "no pay data
// yet".
QString centreIndeterminateReason(const TravelTimeNmwRow &row)
{
    if (!row.grossPayPence)
        return u"no pay data yet"_s;
    if (!row.nmwRatePencePerHour)
        return u"no NMW rate on file for this period"_s;
    // Pay, rate and minutes are all there, so none of the specific causes fits and the general
    // wording is used. Only a row with no minutes worked falls through to the last return.
    if (row.totalMinutes > 0)
        return u"could not be assessed"_s;
    return u"no hours recorded for this period"_s;
}

} // namespace

// Gives the accent as the text stored in a card's "accent" property. CentreCard uses it at
// construction and on each change, so the strings must stay in step with the style rules that
// select on them.
QString cardAccentName(CardAccent accent)
{
    switch (accent) {
    case CardAccent::grey:
        return u"grey"_s;
    case CardAccent::red:
        return u"red"_s;
    case CardAccent::orange:
        return u"orange"_s;
    case CardAccent::green:
        return u"green"_s;
    case CardAccent::none:
        return u"none"_s;
    case CardAccent::blueGrey:
        break;
    }
    return u"blueGrey"_s;
}

// ---- CardLines ----

CardLines::CardLines(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    // Margins and spacing are zero because distance belongs to the lines: each label takes its own
    // gap above and indent as contents margins in setLines.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// Replaces the shown lines while reusing the labels. The pool only grows: going from 5 lines to 3
// hides two labels, and going back to 5 shows them again without creating a widget.
void CardLines::setLines(const QList<CardLine> &lines)
{
    while (m_labels.size() < lines.size()) {
        auto *label = new QLabel(this);
        // The lines carry names and reasons from records. Left on automatic detection, QLabel
        // could take markup-like characters in them as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(label);
        m_labels.append(label);
    }
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        QLabel *label = m_labels[i];
        if (i >= lines.size()) {
            label->hide();
            // Clears the text as well as hiding the label, so a surplus label does not hold on to
            // the content of an earlier update.
            label->clear();
            continue;
        }
        const CardLine &line = lines[i];
        label->setText(line.text);
        label->setObjectName(line.objectName);
        label->setContentsMargins(line.indent, line.gapAbove, 0, 0);
        // The role may differ from the one this label had in the last call, so the property is set
        // anew for each line through the theme helper.
        ShellTheme::setStyleProperty(label, "role", line.role);
        // Undoes the hide() from an earlier, shorter list.
        label->show();
    }
    // From here on the first m_shown labels are the visible lines and the rest are spares; texts()
    // relies on this and on m_shown not exceeding the pool.
    m_shown = static_cast<int>(lines.size());
}

// Reads the count kept by setLines and not the widgets' visibility, so the answer is the same
// while the card or row around it is hidden.
QStringList CardLines::texts() const
{
    QStringList out;
    for (int i = 0; i < m_shown; ++i)
        out << m_labels[i]->text();
    return out;
}

// ---- ExpandableRow ----

ExpandableRow::ExpandableRow(QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QToolButton(this))
    , m_subtitle(new QLabel(this))
    , m_body(new CardLines(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toggle->setProperty("role", u"centreExpander"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("role", kMuted);
    m_subtitle->setContentsMargins(20, 0, 0, 0);
    // Set on the widget and not on its layout, whose margins CardLines keeps at zero. The 20
    // pixels match the subtitle's indent, so both stand in under the title.
    m_body->setContentsMargins(20, 4, 0, 0);
    layout->addWidget(m_toggle);
    layout->addWidget(m_subtitle);
    layout->addWidget(m_body);
    // The starting state has to agree in three places: button unchecked, arrow to the right, body
    // hidden. setExpanded keeps them together afterwards.
    m_body->hide();
    connect(m_toggle, &QToolButton::toggled, this, &ExpandableRow::setExpanded);
}

// Replaces the texts but leaves the expanded state alone, so a row the user has opened stays open
// through a refresh.
void ExpandableRow::set(const QString &title, const QString &subtitle, const QList<CardLine> &body)
{
    // The plain title is kept separately because the button gets its text through buttonText and
    // may hold a different string.
    m_titleText = title;
    m_toggle->setText(buttonText(title));
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_body->setLines(body);
}

// Entry point for callers and slot for the button's toggled signal. Called from code with a new
// state, it checks the button, which calls it again through the signal; by then the button already
// agrees, so the nested call only sets arrow and body and the recursion ends there.
void ExpandableRow::setExpanded(bool expanded)
{
    if (m_toggle->isChecked() != expanded)
        m_toggle->setChecked(expanded);
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
}

// The button's checked state is the single record of expansion; no second flag is kept.
bool ExpandableRow::isExpanded() const
{
    return m_toggle->isChecked();
}

// ---- CentreCard ----

CentreCard::CentreCard(const QString &icon, const QString &title, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
    , m_iconSlot(new QWidget(this))
    , m_title(new QLabel(title, this))
{
    // The property and the icon are set directly because setAccent returns early when the accent
    // equals the current one, and so would do nothing for the initial value.
    setProperty("role", u"centreCard"_s);
    setProperty("accent", cardAccentName(m_accent));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    auto *slotLayout = new QHBoxLayout(m_iconSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_iconSlot->setFixedSize(22, 22);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setProperty("role", u"centreCardTitle"_s);
    header->addWidget(m_iconSlot);
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    // Created here, before a subclass constructor body runs, since those add their widgets to
    // content() straight away.
    m_content = new QVBoxLayout();
    m_content->setSpacing(0);
    layout->addLayout(m_content);
    placeIcon();
}

// Swaps in a new icon label drawn from the current m_icon and m_accent, so both fields must be
// updated before the call.
void CentreCard::placeIcon()
{
    QLayout *slotLayout = m_iconSlot->layout();
    // takeAt hands over the layout item, and deleting an item does not delete its widget, so both
    // are deleted. Otherwise the old icon would remain a child of the slot.
    while (QLayoutItem *item = slotLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    slotLayout->addWidget(new ShellIconLabel(m_icon, centreAccentColour(m_accent), 22, m_iconSlot));
}

// Updates the styled property and the icon colour together. Calling it with the unchanged accent
// costs nothing, which lets update() set it on each run.
void CentreCard::setAccent(CardAccent accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    ShellTheme::setStyleProperty(this, "accent", cardAccentName(accent));
    placeIcon();
}

// Lets a card change its identity between forms, as Schedule 3 does. The title is set each time,
// but the icon is rebuilt only when its name changes.
void CentreCard::setHeader(const QString &icon, const QString &title)
{
    m_title->setText(title);
    if (icon != m_icon) {
        m_icon = icon;
        placeIcon();
    }
}

QString CentreCard::title() const
{
    return m_title->text();
}

// Starts at the content layout, so the card title is not part of the answer; title() gives that.
QStringList CentreCard::shownTexts() const
{
    QStringList out;
    centreCollectTexts(m_content, this, out);
    return out;
}

// ---- record completeness ----

CompletenessCard::CompletenessCard(QWidget *parent)
    : CentreCard(u"assignment"_s, u"Staff record completeness"_s, parent)
    , m_lines(new CardLines(this))
{
    setObjectName(u"completeness-card"_s);
    content()->addWidget(m_lines);
}

// Shows the failure form when there is no completeness result, otherwise a headline score followed
// by sections that appear only when they have something to list. The closing note on what the
// figure means is added in either case of the score.
void CompletenessCard::update(const ComplianceCentreState &state)
{
    if (!state.completeness) {
        setAccent(CardAccent::grey);
        m_lines->setLines(centreFailedLines(u"record completeness"_s, state.completenessError));
        return;
    }
    const OrganisationCompleteness &c = *state.completeness;
    const std::optional<int> score = c.score();
    // No score is tested first, as the comparisons read its value. A score of 59 is red, 60 to 89
    // orange, and 90 or more green.
    setAccent(!score        ? CardAccent::grey
              : *score < 60 ? CardAccent::red
              : *score < 90 ? CardAccent::orange
                            : CardAccent::green);
    QList<CardLine> lines;
    lines.append({score ? QString::number(*score) + u"%"_s : u"No figure"_s, u"centreHeadline"_s});
    if (!score) {
        lines.append({u"There is nobody currently employed to assess."_s, u"centreLarge"_s});
    } else {
        const qsizetype n = c.staff.size();
        const int k = c.completeStaffCount();
        lines.append({u"of the items these regimes expect are on file, across "_s + QString::number(n) + u" "_s
                          + plural(n, u"worker"_s, u"workers"_s) + u". "_s + QString::number(k) + u" "_s
                          + plural(k, u"record has"_s, u"records have"_s) + u" nothing missing."_s,
                      u"centreLarge"_s});
    }
    if (c.leaversExcluded > 0)
        lines.append({QString::number(c.leaversExcluded) + u" former "_s
                          + plural(c.leaversExcluded, u"worker is"_s, u"workers are"_s)
                          + u" left out — their contract has expired or their last day has passed."_s,
                      kMuted, 4});
    // The regimes are read from the first worker alone, so the list speaks for everyone only while
    // all staff are assessed against the same regimes. The guard matters because first() must not
    // be called on an empty list.
    if (!c.staff.isEmpty()) {
        lines.append({u"Assessed against"_s, kSubheading, 12});
        for (const RegimeCompleteness &regime : c.staff.first().regimes)
            lines.append({u"• "_s + regime.regimeLabel, kSmall});
    }
    for (const RegimePack &pack : c.regimesNotAssessed) {
        lines.append({u"Not measured here — "_s + pack.label, kSubheading, 12});
        lines.append({pack.notAssessableReason, kSmall});
    }
    const QList<QPair<QString, int>> missing = c.missingCountByLabel();
    if (!missing.isEmpty()) {
        lines.append({u"Most common gaps"_s, kSubheading, 12});
        QList<QPair<QString, qint64>> counts;
        // Widens the counts to the type centreGapLines takes. The labels already serve as keys
        // here, so the function passed below returns its argument; at most five gaps are listed.
        for (const auto &[label, count] : missing)
            counts.append({label, count});
        lines.append(centreGapLines(counts, 5, [](const QString &label) { return label; }));
    }
    // Gathers the items that are missing and cannot be recorded in this app. An item missing for
    // three workers, or under two regimes, is named once, at the place where it was first met.
    QStringList unfileable;
    for (const StaffCompleteness &worker : c.staff)
        for (const RegimeCompleteness &regime : worker.regimes)
            for (const CompletenessItem &item : regime.items)
                if (item.outcome == CompletenessOutcome::missing && !item.recordableInThisApp
                    && !unfileable.contains(item.label))
                    unfileable << item.label;
    if (!unfileable.isEmpty())
        lines.append(
            {u"These cannot be filed from Tavrin: "_s + unfileable.join(u", "_s)
                 + u". The vault holds them and this figure reads them, but no screen here attaches a document "
                   u"to a person — only to a right-to-work check."_s,
             kMuted, 12});
    const QList<StaffCompleteness> incomplete = c.incompleteStaff();
    if (!incomplete.isEmpty()) {
        lines.append({u"Least complete records"_s, kSubheading, 12});
        // Takes the first five as they come and does no sorting here, so "least complete" rests on
        // the order incompleteStaff() returns.
        for (const StaffCompleteness &worker : incomplete.mid(0, 5)) {
            const std::optional<int> own = worker.score();
            QString text = worker.name + u" — "_s + (own ? QString::number(*own) + u"%"_s : u"no figure"_s);
            const QStringList gaps = worker.missingLabels();
            if (!gaps.isEmpty())
                text += u": "_s + gaps.join(u", "_s);
            lines.append({text, kSmall, 4});
        }
    }
    lines.append(
        {u"A count of what is recorded, not a judgement about whether any of it is adequate. It reports whether "
         u"an item is on file, not whether it is still current — the Right to Work and Compliance screens are "
         u"where expiry is tracked."_s,
         kMuted, 12});
    m_lines->setLines(lines);
}

// ---- extended liability ----

ExtendedLiabilityCard::ExtendedLiabilityCard(std::function<void()> openExtendedLiability, QWidget *parent)
    : CentreCard(u"link"_s, u"Extended liability (agency and contracted labour)"_s, parent)
    , m_lines(new CardLines(this))
    , m_arrangements(new QVBoxLayout())
    , m_open(new QPushButton(ShellIcons::icon(u"open_in_new"_s, ShellTheme::current().primary, 18),
                             u"Open Extended Liability"_s, this))
    , m_notice(new CardLines(this))
{
    setObjectName(u"extended-liability-card"_s);
    // The layout was created without a parent; content() takes it over when it is added below.
    m_arrangements->setContentsMargins(0, 8, 0, 0);
    m_arrangements->setSpacing(8);
    m_open->setObjectName(u"extended-liability-open"_s);
    m_open->setFlat(true);
    auto *buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 8, 0, 0);
    buttonRow->addWidget(m_open);
    buttonRow->addStretch(1);
    content()->addWidget(m_lines);
    content()->addLayout(m_arrangements);
    content()->addLayout(buttonRow);
    content()->addWidget(m_notice);
    // The callback is moved into the connection and lives as long as that does. It is tested
    // before use because calling an empty std::function throws.
    connect(m_open, &QPushButton::clicked, this, [open = std::move(openExtendedLiability)] {
        if (open)
            open();
    });
    // Stays hidden until an update() brings a summary.
    hide();
}

void ExtendedLiabilityCard::update(const ComplianceCentreState &state)
{
    // Fixes the order and wording of the status lines, whatever order the counts arrive in. A
    // status key that is not in this table gets no line, so a new status needs a row here.
    static const QList<std::pair<QString, QString>> statusRows = {
        {u"scope_unanswered"_s, u"Scope question unanswered"_s},
        {u"out_of_scope_per_answer"_s, u"Recorded as outside the provisions, on your answer"_s},
        {u"requirements_incomplete"_s, u"One or more prescribed requirements has no current record"_s},
        {u"all_requirements_recorded"_s, u"All three prescribed requirements recorded"_s}};
    // Without a summary the card is hidden and its old content left in place, to be overwritten
    // when a summary next arrives.
    setVisible(state.extendedLiabilitySummary.has_value());
    if (!state.extendedLiabilitySummary)
        return;
    const ExtendedLiabilitySummary &summary = *state.extendedLiabilitySummary;
    QList<CardLine> lines = {
        {QString::number(summary.arrangements) + u" labour-supply arrangements recorded."_s, u"centreLarge"_s},
        {QString::number(summary.workersSuppliedByEmploymentBusiness)
             + u" workers recorded as supplied by an employment business. Your own right-to-work checking duty does "
               u"not "
               u"reach them — your exposure for them runs through these arrangements instead."_s,
         kMuted, 4}};
    // The first status line actually printed gets the wider gap, not the first in the table. With
    // counts 0, 2, 0, 1 two lines appear, the second status with 12 above it and the fourth with
    // 0.
    bool first = true;
    for (const auto &[key, label] : statusRows) {
        const qint64 count = summary.byStatus.value(key);
        if (count <= 0)
            continue;
        lines.append({label + u" — "_s + QString::number(count), kSmall, first ? 12 : 0});
        first = false;
    }
    m_lines->setLines(lines);

    // The detail may be absent while the totals are there; it is then treated as an empty list,
    // which hides the inner frames.
    const QList<ExtendedLiabilityArrangement> arrangements =
        summary.detail.value_or(QList<ExtendedLiabilityArrangement>());
    while (m_arrangementCards.size() < arrangements.size()) {
        auto *frame = new QFrame(this);
        frame->setProperty("role", u"centreInnerCard"_s);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(12, 12, 12, 12);
        // Exactly one CardLines goes into each frame, because the frame is filled further down by
        // looking up its CardLines child by type. A second one would make that lookup ambiguous.
        inner->addWidget(new CardLines(frame));
        m_arrangements->addWidget(frame);
        m_arrangementCards.append(frame);
    }
    for (qsizetype i = 0; i < m_arrangementCards.size(); ++i) {
        QFrame *frame = m_arrangementCards[i];
        frame->setVisible(i < arrangements.size());
        if (i >= arrangements.size()) {
            // Drops the arrangement's id from a spare frame, so that a lookup by name does not
            // find a hidden frame for an arrangement no longer listed.
            frame->setObjectName(QString());
            continue;
        }
        const ExtendedLiabilityArrangement &a = arrangements[i];
        frame->setObjectName(u"extended-liability-"_s + a.id);
        QList<CardLine> inner = {{a.counterpartyName, kBold}};
        if (!a.description.isEmpty())
            inner.append({a.description, kSmall, 2});
        inner.append({a.statusNote, kSmall, 6});
        frame->findChild<CardLines *>()->setLines(inner);
    }
    m_notice->setLines({{summary.notice, kMuted, 12}});
}

// ---- Schedule 3 ----

Schedule3Card::Schedule3Card(QWidget *parent)
    : CentreCard(u"verified_user"_s, u"Schedule 3 staff records"_s, parent)
    , m_lines(new CardLines(this))
{
    setObjectName(u"schedule3-card"_s);
    content()->addWidget(m_lines);
}

// Chooses one of three forms (failed, not applicable, full) and records it in m_form. Each form
// sets header, accent and lines itself, since the card may still carry those of another form from
// the previous update.
void Schedule3Card::update(const ComplianceCentreState &state)
{
    if (!state.schedule3Status) {
        m_form = u"failed"_s;
        setHeader(u"verified_user"_s, u"Schedule 3 staff records"_s);
        setAccent(CardAccent::grey);
        m_lines->setLines(centreFailedLines(u"Schedule 3 completeness"_s, state.schedule3Error));
        return;
    }
    const Schedule3Status &status = *state.schedule3Status;
    if (!status.applies) {
        m_form = u"notApplicable"_s;
        setHeader(u"info"_s, u"Schedule 3 does not apply here"_s);
        setAccent(CardAccent::none);
        QList<CardLine> lines = {
            {status.reason.value_or(u"Schedule 3 of the Health and Social Care Act 2008 (Regulated "
                                    u"Activities) Regulations 2014 applies in England."_s),
             u"centreLarge"_s}};
        // The nation is shown only as an addition to the regulator's name, so a nation without a
        // regulator adds nothing.
        if (status.regulatorName)
            lines.append({u"Your regulator: "_s + *status.regulatorName
                              + (status.nation ? u" ("_s + *status.nation + u")"_s : QString()) + u"."_s,
                          u"centreItalic"_s, 8});
        m_lines->setLines(lines);
        return;
    }
    m_form = u"full"_s;
    setHeader(u"verified_user"_s, u"Schedule 3 staff records"_s);
    // The gap counts are keyed by item key, while the readable label is found only on the workers'
    // items. This table joins the two; a key that no worker carries is later shown as it is.
    QHash<QString, QString> labels;
    for (const StaffSchedule3 &worker : status.staff)
        for (const Schedule3ItemStatus &item : worker.items)
            labels.insert(item.key, item.label);
    QList<QPair<QString, qint64>> gaps;
    for (const auto &gap : status.gapsByItem)
        if (gap.second > 0)
            gaps.append(gap);
    // A sorted copy: people with something missing come first, then by name within each group.
    // QString's `<` compares character codes, so capitals sort before small letters.
    QList<StaffSchedule3> people = status.staff;
    std::stable_sort(people.begin(), people.end(), [](const StaffSchedule3 &a, const StaffSchedule3 &b) {
        if (a.isComplete != b.isComplete)
            return !a.isComplete;
        return a.fullName < b.fullName;
    });
    const qint64 s = status.staffCount;
    const qint64 c = status.completeCount;
    // An empty staff list has to be tested first, because 0 of 0 would otherwise count as complete
    // and turn green. With 8 staff, 8 complete is green, 3 is orange and 0 is red.
    setAccent(s == 0 ? CardAccent::grey : c == s ? CardAccent::green : c != 0 ? CardAccent::orange : CardAccent::red);
    QList<CardLine> lines;
    if (s != 0) {
        lines.append({QString::number(c) + u" of "_s + QString::number(s), u"centreHeadline"_s});
        lines.append({u"staff files hold evidence of every Schedule 3 item, as at "_s
                          + DateText::format(status.asAt.date(), DateText::LongDay, DateText::British)
                          + u". Leavers are left out — a former worker’s file is not a live gap."_s,
                      u"centreLarge"_s});
    } else {
        lines.append({u"No files"_s, u"centreHeadline"_s});
        lines.append({u"There is nobody currently employed to assess."_s, u"centreLarge"_s});
    }
    if (!gaps.isEmpty()) {
        lines.append({u"Most common gaps"_s, kSubheading, 12});
        // Passing the list's own size as the limit shows every gap, where the completeness card
        // stops at five.
        lines.append(
            centreGapLines(gaps, gaps.size(), [&labels](const QString &key) { return labels.value(key, key); }));
    }
    if (!people.isEmpty()) {
        lines.append({u"Person by person"_s, kSubheading, 12});
        for (const StaffSchedule3 &worker : people) {
            lines.append({worker.fullName, u"centreLargeStrong"_s, 6});
            lines.append({worker.isComplete ? u"Evidence on file for every item."_s
                                            : u"Not on file: "_s + worker.missingItems.join(u"; "_s),
                          kSmall});
        }
    }
    // Empty notices are skipped, so the wide gap that separates the notices from the list goes to
    // the first one that is really shown.
    bool firstNotice = true;
    for (const QString &notice :
         {status.schedule3Basis, status.limitsNotice, status.notCqcAccreditedNotice, status.complianceDisclaimer}) {
        if (notice.isEmpty())
            continue;
        lines.append({notice, kMuted, firstNotice ? 12 : 4});
        firstNotice = false;
    }
    m_lines->setLines(lines);
}

// ---- what each regime expects ----

RegimePacksCard::RegimePacksCard(QWidget *parent)
    : CentreCard(u"gavel"_s, u"What each regime expects"_s, parent)
    , m_intro(new CardLines(this))
    , m_rowsLayout(new QVBoxLayout())
{
    setObjectName(u"regime-packs-card"_s);
    m_rowsLayout->setContentsMargins(0, 8, 0, 0);
    m_rowsLayout->setSpacing(0);
    content()->addWidget(m_intro);
    content()->addLayout(m_rowsLayout);
    hide();
}

// Needs a declared sector, which the introduction names; without one the card is hidden and the
// rest is skipped.
void RegimePacksCard::update(const ComplianceCentreState &state)
{
    setVisible(state.sector.has_value());
    if (!state.sector)
        return;
    QList<CentreRegimeView> views;
    // A served list takes precedence over the built-in table, even when it is empty: the fallback
    // is for no list at all. Served regimes are shown as they come, without a selection by sector
    // here, while the built-in table is asked for the state's sector.
    if (const std::optional<QList<RegimePackOption>> served = ProfilePackService::instance().regimes()) {
        for (const RegimePackOption &option : *served)
            views.append(CentreRegimeView::fromBroker(option));
    } else {
        for (const RegimePack &pack : RegimePacks::forSector(*state.sector))
            views.append(CentreRegimeView::fromCompiled(pack));
    }
    m_intro->setLines(
        {{u"Derived from this organisation's declared sector ("_s + organisation_sector::shortLabel(*state.sector)
              + u"). Change it on the Organisation Profile screen and these follow."_s,
          kMuted}});
    // Rows are kept between updates, and set() does not collapse them, so a refresh does not close
    // what the user has opened.
    while (m_rows.size() < views.size()) {
        auto *row = new ExpandableRow(this);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        ExpandableRow *row = m_rows[i];
        row->setVisible(i < views.size());
        if (i >= views.size()) {
            // Frees the regime's name, so a hidden spare row cannot be found under it.
            row->setObjectName(QString());
            continue;
        }
        const CentreRegimeView &view = views[i];
        row->setObjectName(u"regime-pack-"_s + view.id);
        row->set(view.label, view.statutoryBasis, view.body());
    }
}

// ---- staffing and coverage standards ----

CoverageStandardsCard::CoverageStandardsCard(QWidget *parent)
    : CentreCard(u"people"_s, u"Staffing and coverage standards"_s, parent)
    , m_lines(new CardLines(this))
{
    setObjectName(u"coverage-standards-card"_s);
    content()->addWidget(m_lines);
    hide();
}

// Ignores the state: the standards come from the profile pack alone, and the card hides when it
// holds none.
void CoverageStandardsCard::update(const ComplianceCentreState &)
{
    const QList<CoverageStandardOption> standards = ProfilePackService::instance().coverageStandards();
    setVisible(!standards.isEmpty());
    if (standards.isEmpty())
        return;
    QList<CardLine> lines = {
        {u"The standards your sector is held to, for you to check your own staffing against. Tavrin does not count who "
         u"is present, so it does not work out whether a standard is met — it names the standard and where it comes "
         u"from."_s,
         kMuted}};
    for (const CoverageStandardOption &standard : standards) {
        lines.append({standard.label, kBold, 12, u"coverage-standard-"_s + standard.label});
        if (!standard.basis.isEmpty())
            lines.append({standard.basis, kSmall});
        if (!standard.detail.isEmpty())
            lines.append({standard.detail, kSmall, 2});
        // Only a standard that cannot refuse gets a closing line, with its own reason if it has
        // one and the general wording if not. One that may refuse is listed without any remark on
        // enforcement.
        if (!standard.mayRefuse)
            lines.append({standard.recordOnlyReason.isEmpty()
                              ? u"Recorded, not enforced — nothing in Tavrin checks a rota against this standard."_s
                              : u"Recorded, not enforced — "_s + standard.recordOnlyReason,
                          kSmallItalic, 4});
    }
    m_lines->setLines(lines);
}

// ---- night work ----

NightDefinitionsCard::NightDefinitionsCard(QWidget *parent)
    : CentreCard(u"bedtime"_s, u"Night work"_s, parent)
    , m_lines(new CardLines(this))
    , m_other(new ExpandableRow(this))
{
    setObjectName(u"night-definitions-card"_s);
    m_other->setObjectName(u"other-night-definitions"_s);
    content()->addWidget(m_lines);
    content()->addWidget(m_other);
    hide();
}

// Divides the night definitions between the open list and an expandable row, keeping the served
// order within each.
void NightDefinitionsCard::update(const ComplianceCentreState &state)
{
    const QList<NightDefinitionOption> nights = ProfilePackService::instance().nightDefinitions();
    setVisible(!nights.isEmpty());
    if (nights.isEmpty())
        return;
    // A sector that is not set compares unequal, so this is false without one. In the logistics
    // and transport sector all definitions go into the open list; elsewhere only the young worker
    // one does, and the others go under the expander.
    const bool everyOneRelevant = state.sector == OrganisationSector::logisticsTransport;
    QList<CardLine> relevant = {
        {u"Night means different hours under different instruments, and only one of them stops a rota being saved."_s,
         kMuted}};
    QList<CardLine> others;
    for (const NightDefinitionOption &night : nights) {
        if (everyOneRelevant || night.regime == u"wtr_young_worker"_s)
            relevant.append(centreNightRow(night));
        else
            others.append(centreNightRow(night));
    }
    m_lines->setLines(relevant);
    m_other->setVisible(!others.isEmpty());
    // Runs even with no others, so the hidden row gives up the lines of an earlier update.
    m_other->set(u"Night under other instruments"_s, QString(), others);
}

// ---- travel time and the minimum wage ----

TravelTimeCard::TravelTimeCard(QWidget *parent)
    : CentreCard(u"payments"_s, u"Travel-Time NMW Check"_s, parent)
    , m_lines(new CardLines(this))
    , m_callout(new QFrame(this))
    , m_calloutLines(new CardLines(m_callout))
    , m_basis(new CardLines(this))
{
    // m_calloutLines is created as a child of m_callout, so m_callout must be initialised first.
    // C++ initialises members in the order of their declaration in the class, not in the order of
    // the initialiser list.
    setObjectName(u"travel-time-card"_s);
    m_callout->setObjectName(u"missing-dob-callout"_s);
    m_callout->setProperty("role", u"centreCallout"_s);
    auto *calloutLayout = new QVBoxLayout(m_callout);
    calloutLayout->setContentsMargins(12, 10, 12, 10);
    calloutLayout->addWidget(m_calloutLines);
    // A layout around the frame holds the gap above it, so the space lies outside the styled
    // callout. A margin on the callout's own layout would fall inside it.
    auto *calloutGap = new QVBoxLayout();
    calloutGap->setContentsMargins(0, 12, 0, 0);
    calloutGap->addWidget(m_callout);
    content()->addWidget(m_lines);
    content()->addLayout(calloutGap);
    content()->addWidget(m_basis);
    hide();
}

// Hides without a report, shows a neutral text for a report without rows, and otherwise lists the
// breaches first and then the rows that could not be judged.
void TravelTimeCard::update(const ComplianceCentreState &state)
{
    setVisible(state.travelTimeReport.has_value());
    if (!state.travelTimeReport)
        return;
    const TravelTimeNmwReport &report = *state.travelTimeReport;
    const CardLine period{u"Pay periods from "_s + centrePeriod(report.fromDate, report.toDate) + u"."_s, kSmall};
    // An empty report must be caught here: it has no breaches and no open rows either, so the code
    // below would turn the card green and say that no period fell below the minimum wage.
    if (report.rows.isEmpty()) {
        setAccent(CardAccent::grey);
        m_lines->setLines({period,
                           {u"No pay periods were assessed in this window"_s, u"centreLargeStrong"_s, 8},
                           {u"That's not the same as a clean record — there is simply nothing to measure yet."_s,
                            u"centreItalic"_s, 8}});
        // An earlier report may have left the callout and the basis visible, and this early return
        // skips the code that would set them again.
        m_callout->hide();
        m_basis->hide();
        return;
    }
    const QList<TravelTimeNmwRow> breaches = report.breaches();
    QList<TravelTimeNmwRow> indeterminate;
    for (const TravelTimeNmwRow &row : report.rows)
        if (!row.underNmw)
            indeterminate.append(row);
    // A breach outweighs rows without a verdict, and a single row without one is enough to
    // withhold green. Ten good rows and one open row give grey.
    setAccent(!breaches.isEmpty() ? CardAccent::red : !indeterminate.isEmpty() ? CardAccent::grey : CardAccent::green);

    QList<CardLine> lines = {period};
    if (breaches.isEmpty() && indeterminate.isEmpty())
        lines.append({u"No pay period fell below the National Minimum Wage once travel time between clients was "
                      u"included."_s,
                      u"centreLarge"_s, 8});
    for (const TravelTimeNmwRow &row : breaches) {
        // Rounds down to whole pence, so the average is not shown higher than it is. At 1220.7
        // against a rate of 1221, rounding to nearest would print 1221 for both and seem to
        // contradict the breach. A missing average stays missing.
        const std::optional<qint64> average =
            row.averageHourlyRatePence
                ? std::optional<qint64>(static_cast<qint64>(std::floor(*row.averageHourlyRatePence)))
                : std::nullopt;
        lines.append({row.staffName + u" — "_s + centrePeriod(row.periodStart, row.periodEnd), kBold, 8});
        lines.append(
            {formatPence(average) + u" an hour including "_s + QString::number(row.travelMinutes)
                 + u" minutes of travel, against "_s + formatPence(row.nmwRatePencePerHour) + u". Short by "_s
                 + formatPence(row.shortfallPence)
                 + u". Gross pay excludes shift and sleep-in allowances, which do not count towards minimum wage "
                   u"pay under reg 10(k) of the National Minimum Wage Regulations 2015 unless they are "
                   u"consolidated into standard pay."_s,
             kSmall});
    }
    if (!indeterminate.isEmpty()) {
        const qsizetype n = indeterminate.size();
        lines.append(
            {QString::number(n) + plural(n, u" pay period"_s, u" pay periods"_s) + u" could not be assessed."_s,
             u"centreItalic"_s, 8});
        for (const TravelTimeNmwRow &row : indeterminate)
            lines.append({row.staffName + u" — "_s + centrePeriod(row.periodStart, row.periodEnd) + u": "_s
                              + centreIndeterminateReason(row),
                          kSmall, 2});
    }
    m_lines->setLines(lines);

    // Independent of the verdicts above: a missing date of birth means the standard rate was
    // assumed, which matters for rows that passed as well.
    m_callout->setVisible(!report.staffMissingDateOfBirth.isEmpty());
    if (!report.staffMissingDateOfBirth.isEmpty()) {
        QStringList names;
        for (const MissingDobStaff &staff : report.staffMissingDateOfBirth)
            names << staff.fullName;
        m_calloutLines->setLines(
            {{QString::number(names.size())
                  + u" staff missing date of birth — this check uses the standard 21+ rate for them."_s,
              kBold},
             {names.join(u", "_s), kSmall, 4}});
    }
    m_basis->setVisible(!report.rateBasis.isEmpty());
    m_basis->setLines({{report.rateBasis, kMuted, 12}});
}

// ---- evidence retained ----

RetentionCard::RetentionCard(QWidget *parent)
    : CentreCard(u"receipt_long"_s, u"Evidence retained"_s, parent)
    , m_lines(new CardLines(this))
{
    setObjectName(u"retention-card"_s);
    content()->addWidget(m_lines);
}

// One line per row of the dashboard's retention status. Without a dashboard the list stays empty,
// which clears the lines of an earlier update while the card itself remains visible.
void RetentionCard::update(const ComplianceCentreState &state)
{
    QList<CardLine> lines;
    if (state.dashboard)
        for (const RetentionStatusRow &row : state.dashboard->retentionStatus)
            lines.append({compliancetexts::retentionTableLabel(row.table) + u": "_s + QString::number(row.rowCount)
                              + u" "_s + plural(row.rowCount, u"record"_s, u"records"_s)
                              + (row.earliestRecordAt ? u", earliest "_s
                                                            + DateText::format(row.earliestRecordAt->date(),
                                                                               DateText::Day, DateText::British)
                                                      : QString()),
                          kSmall, lines.isEmpty() ? 0 : 4});
    m_lines->setLines(lines);
}
