/*
 * Builds fixed report data for tests: a small PNG, staff rows worked out from the row index, a
 * complete report around given sections, and an organisation header. Nothing here is random or
 * read from the clock, so equal arguments give equal data. reportData takes its column titles from
 * staffHeaders, and staffSection fills its cells in that same order, so the two have to change
 * together.
 */
#include "tests/ui/reports/report_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace reportfixtures {

// Paints a centred block of half the width and height over the background: at the default 240 x 80
// it starts at 60, 20 and measures 120 x 40.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x1E, 0x88, 0xE5));
    QPainter p(&image);
    p.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), QColor(0xFF, 0xC1, 0x07));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList staffHeaders()
{
    return {u"Name"_s, u"Role"_s, u"Employment"_s, u"Contract Hrs"_s, u"Started"_s, u"Site"_s, u"Email"_s, u"Notes"_s};
}

PdfReportSection staffSection(int rows, const QString &title)
{
    static const char *const first[] = {"Amelia", "Oliver", "Isla", "George", "Ava", "Noah", "Mia", "Arthur"};
    static const char *const last[] = {"Hughes", "Price", "Doyle", "Evans", "Patel", "Khan", "Murphy", "Wright"};
    static const char *const roles[] = {"Care Assistant", "Senior Carer", "Nurse", "Team Leader"};
    PdfReportSection section{title, {}};
    for (int i = 0; i < rows; ++i) {
        // The surname moves on after eight rows, so row 9 is Oliver Price and names repeat from
        // row 64.
        const QString name = QString::fromLatin1(first[i % 8]) + u' ' + QString::fromLatin1(last[(i / 8) % 8]);
        section.rows.append(
            {name, QString::fromLatin1(roles[i % 4]), i % 3 ? u"Full Time"_s : u"Zero Hours"_s,
             QString::number(20 + i % 20), u"05 Mar 2026"_s, u"North House"_s,
             name.toLower().replace(u' ', u'.') + u"@example.org"_s,
             i % 5 == 0 ? u"Prefers early shifts; drives; first aid certificate renewed this spring"_s : u"-"_s});
    }
    return section;
}

PdfReportData reportData(QList<PdfReportSection> sections, bool landscape)
{
    PdfReportData data;
    data.title = u"Staff Register"_s;
    // Fixed text: it does not follow the number of rows in the sections.
    data.subtitle = u"42 staff"_s;
    data.headers = staffHeaders();
    data.sections = std::move(sections);
    data.landscape = landscape;
    data.emptyMessage = defaultReportEmptyMessage();
    data.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    return data;
}

OrgHeaderData organisation(bool logo)
{
    OrgHeaderData org;
    // The uneven spaces are part of the value and reach the caller as they stand.
    org.name = u"  Riverside   Care  Ltd "_s;
    org.address = u"1 Mill Lane, Leeds LS1 4AB"_s;
    org.phone = u"0113 496 0000"_s;
    org.website = u"riverside.example"_s;
    if (logo)
        org.logoBytes = pngBytes();
    return org;
}

} // namespace reportfixtures
