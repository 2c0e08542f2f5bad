/*
 * Supplies stateless helpers to several screens: a date text, a list view set up for tiles, a
 * report section holding only rows, and a debug line. None of them calls another.
 */
#include "app/ui/widgets/team_screen_support.h"

#include "app/base/app_clock.h"

#include <QDate>
#include <QListView>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTeams, "tavrin.teams")

namespace teamscreens {

QString todayText(DateText::Style style)
{
    return DateText::format(AppClock::today(), style);
}

QListView *makeTileList(const QString &objectName, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(objectName);
    list->setProperty("role", QStringLiteral("tiles"));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setResizeMode(QListView::Adjust);
    // Rows differ in height, so the view has to ask for the size of each one.
    list->setUniformItemSizes(false);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    return list;
}

PdfReportSection untitledSection(QList<ReportRow> rows)
{
    PdfReportSection section;
    section.rows = std::move(rows);
    return section;
}

void debugLine(const QString &line)
{
    // Without noquote() the string would be printed in quotation marks with its special characters
    // escaped.
    qCDebug(lcTeams).noquote() << line;
}

} // namespace teamscreens
