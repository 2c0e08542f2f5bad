/*
 * Lists regulatory notices in two groups, still to come and already in force, and prints the same
 * notices. One moment, m_asOf, is fixed when the screen is created; the order, the grouping, the
 * status on each card and the print all take it, so they agree however long the screen stays open.
 * The constructor builds the whole page in one go with no load step, calling noticeCard for each
 * index in the ordered list. print builds its rows from the feed again and does not read the
 * cards.
 */
#include "app/ui/screens/compliance/regulatory_updates_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/compliance/regulatory_change_feed.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_action.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QString regulatoryLongDate(const QDateTime &at)
{
    return DateText::format(at.date(), DateText::LongDay);
}

} // namespace

// m_source is a reference, so a source passed in has to outlive the screen. It is used here only
// to find the printer; the notices do not come from it.
RegulatoryUpdatesScreen::RegulatoryUpdatesScreen(QDateTime asOf, QWidget *parent, DataProtectionSource *source)
    : ShellScreen(parent)
    , m_asOf(std::move(asOf))
    , m_source(source ? *source : DataProtectionSource::instance())
    , m_print(new QAction(this))
{
    setObjectName(u"regulatoryUpdatesScreen"_s);
    setScreenTitle(u"Regulatory Updates"_s);
    m_print->setObjectName(u"regulatoryUpdatesPrint"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20));
    m_print->setText(u"Print these updates"_s);
    m_print->setToolTip(u"Print these updates"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({m_print});

    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = dpui::scrollingColumn(&column, u"regulatoryUpdatesColumn"_s);
    column->addWidget(
        dpui::text(u"Changes to the duties this app helps you record, and what each one asks of an employer."_s));
    QLabel *asAt = dpui::text(u"Judged as at "_s + regulatoryLongDate(m_asOf) + u'.', u"dpMuted"_s);
    asAt->setObjectName(u"regulatoryUpdatesAsAt"_s);
    column->addWidget(asAt);

    const QList<RegulatoryNotice> ordered = RegulatoryChangeFeed::orderedFor(m_asOf);
    // The groups hold positions in `ordered`, not notices, and keep the feed's order inside each
    // group. With five notices of which 0 and 3 are still to come, toCome is [0, 3] and inForce is
    // [1, 2, 4].
    QList<int> toCome, inForce;
    for (int i = 0; i < ordered.size(); ++i)
        (RegulatoryChangeFeed::stillToCome(ordered[i], m_asOf) ? toCome : inForce) << i;
    // An empty group adds nothing, so no heading stands without cards under it.
    const auto group = [&](const QString &title, const QString &name, const QList<int> &indexes) {
        if (indexes.isEmpty())
            return;
        QLabel *h = dpui::heading(title);
        h->setObjectName(name);
        column->addWidget(h);
        for (const int i : indexes) {
            QWidget *card = noticeCard(i);
            // The cards of both groups share one object name; this property is what tells which
            // heading a card belongs to.
            card->setProperty("group", name);
            column->addWidget(card);
        }
    };
    group(u"Still to come"_s, u"regulatoryStillToCome"_s, toCome);
    group(u"Already in force"_s, u"regulatoryAlreadyInForce"_s, inForce);

    QFrame *about = dpui::card();
    about->setObjectName(u"regulatoryAboutThisList"_s);
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(16, 12, 16, 12);
    aboutLayout->addWidget(dpui::text(u"About this list"_s, u"dpTitle"_s));
    aboutLayout->addWidget(
        dpui::text(u"This list is written by hand and is not gathered automatically, so it is only as current as its "
                   u"last update and may not carry everything that affects you. It is not legal advice."_s));
    aboutLayout->addWidget(
        dpui::text(u"It describes what the law requires. It says nothing about what this organisation has or has not "
                   u"recorded — the Compliance Centre is where your own evidence is reported."_s));
    column->addSpacing(8);
    column->addWidget(about);
    // Takes up the spare height, so that a short list stays at the top and the cards are not
    // stretched.
    column->addStretch(1);
    bodyLayout()->addWidget(scroll, 1);
}

RegulatoryUpdatesScreen::~RegulatoryUpdatesScreen() = default;

void RegulatoryUpdatesScreen::registerForRegulatoryUpdates()
{
    ScreenRegistry::registerScreen(AppScreen::regulatoryUpdates,
                                   [](const ScreenContext &, QWidget *parent) -> QWidget * {
                                       // The clock is read when the screen is created, not when it
                                       // is registered, so each opening is judged against its own
                                       // moment.
                                       return new RegulatoryUpdatesScreen(AppClock::now(), parent);
                                   });
}

QWidget *RegulatoryUpdatesScreen::noticeCard(int index)
{
    // The list is built again here, so `index` is right only because the feed is asked with the
    // same m_asOf as in the constructor. The notice is copied out because the temporary list is
    // gone at the end of this statement; a reference into it would dangle.
    const RegulatoryNotice notice = RegulatoryChangeFeed::orderedFor(m_asOf).at(index);
    const RegulatoryNoticeStatus status = notice.statusOn(m_asOf);
    QFrame *card = dpui::card();
    card->setObjectName(u"regulatoryNotice"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    auto *top = new QHBoxLayout();
    // The icon, its colour and the style of the date line below repeat the same three-way choice
    // and have to change together. In force gives gavel, primary and dpPrimary; commencing gives
    // event_available, warning and dpWarning; any other status gives help_outline, subdued and
    // dpMuted.
    const QString icon = status == RegulatoryNoticeStatus::inForce      ? u"gavel"_s
                         : status == RegulatoryNoticeStatus::commencing ? u"event_available"_s
                                                                        : u"help_outline"_s;
    const ShellIconLabel::ColorRole colour = status == RegulatoryNoticeStatus::inForce      ? &ShellColors::primary
                                             : status == RegulatoryNoticeStatus::commencing ? &ShellColors::warning
                                                                                            : &ShellColors::subdued;
    auto *glyph = new ShellIconLabel(icon, colour, 22);
    glyph->setObjectName(u"regulatoryNoticeIcon"_s);
    top->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *title = dpui::text(notice.title, u"dpTitle"_s);
    title->setObjectName(u"regulatoryNoticeTitle"_s);
    top->addWidget(title, 1);
    layout->addLayout(top);
    QLabel *when = dpui::text(notice.effectiveDateLabel, status == RegulatoryNoticeStatus::inForce      ? u"dpPrimary"_s
                                                         : status == RegulatoryNoticeStatus::commencing ? u"dpWarning"_s
                                                                                                        : u"dpMuted"_s);
    when->setObjectName(u"regulatoryNoticeWhen"_s);
    layout->addWidget(when);
    layout->addWidget(dpui::text(notice.whatChanged));
    const auto part = [&](const QString &label, const QString &value) {
        layout->addSpacing(4);
        layout->addWidget(dpui::text(label, u"dpLabel"_s));
        layout->addWidget(dpui::text(value));
    };
    part(u"What this asks of you"_s, notice.whatItAsks);
    part(u"Where it comes from"_s, notice.instrument);
    part(u"In this app"_s, notice.whereHandled);
    return card;
}

QString RegulatoryUpdatesScreen::printFileName() const
{
    // Built from the as-of day and not from today, so a print made after midnight is still named
    // for the day its statuses were judged on.
    return u"regulatory-updates-"_s + DateText::format(m_asOf.date(), DateText::IsoDay) + u".pdf"_s;
}

QCoro::Task<void> RegulatoryUpdatesScreen::print()
{
    const QDateTime asOf = m_asOf;
    PdfReportRequest request;
    request.title = u"Regulatory Updates"_s;
    request.subtitle = u"Judged as at "_s + regulatoryLongDate(asOf)
                       + u" · Statuses are relative to that date · This list is authored, not scraped, and says "
                         u"so where a date or a threshold is still unsettled"_s;
    request.headers = {u"Change"_s, u"Status"_s, u"When"_s, u"Instrument"_s, u"What it asks of an employer"_s};
    // The print is one untitled section in the feed's order, without the screen's two groups; the
    // Status column carries that difference. The rows are given the same asOf as the list, so
    // order and status match.
    request.sections = {PdfReportSection{
        QString(), reportrows::buildRegulatoryNoticeReportRows(RegulatoryChangeFeed::orderedFor(asOf), asOf)}};
    request.landscape = true;
    request.emptyMessage = u"No regulatory changes are being tracked."_s;
    // Nothing after this wait uses the screen, which is why there is no QPointer here. Code added
    // below it would need one.
    co_await ScreenAction::printReport(
        this, std::move(request), printFileName(), ScreenAction::printerOf(m_source),
        {.logText = u"Could not print the regulatory updates"_s, .messagePrefix = u"Could not print the updates - "_s});
}
