// The shapes every printed report shares: titled sections of text rows, the organisation header as
// printed, and the plain-value bundle the layout worker receives; plus the character replacement run on
// every printed text and the footer stamp.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// One row of a report table: its cell texts in column order.
using ReportRow = QStringList;

/// One titled table of a report; an empty title prints no heading band. Immutable value.
struct PdfReportSection
{
    QString title;
    QList<ReportRow> rows;

    bool operator==(const PdfReportSection &) const = default;
};

/// The organisation's identity as printed at the top of a report.
struct OrgHeaderData
{
    QString name;
    QString address;
    QString phone;
    QString email;
    QString website;
    std::optional<QByteArray> logoBytes;

    /// Trimmed, with every run of whitespace (line breaks and the no-break space included) one space.
    static QString collapseWhitespace(const QString &text);

    QString displayName() const { return collapseWhitespace(name); }
    bool hasName() const { return !displayName().isEmpty(); }
    /// Address, phone, email, website, collapsed, the empty ones left out.
    QStringList detailParts() const;
    /// `detailParts` joined with "  ·  ".
    QString detailLine() const;
    bool hasLogo() const { return logoBytes && !logoBytes->isEmpty(); }
    bool isEmpty() const { return !hasLogo() && !hasName() && detailParts().isEmpty(); }
};

/// Everything the renderer needs, made of plain values so a copy can go to the layout worker.
struct PdfReportData
{
    QString title;
    QString subtitle;
    OrgHeaderData orgHeader;
    QStringList headers;
    QList<PdfReportSection> sections;
    bool landscape = false;
    std::optional<double> firstColumnWidth; ///< points
    QString emptyMessage;
    QDateTime generatedAt;
};

/// The default body text of a report without rows.
QString defaultReportEmptyMessage();

/// The text with the 22 typographic characters the standard PDF fonts cannot show replaced (dashes to
/// "-", curly quotes and primes to straight ones, "…" to "...", "•" to "·", "€" to "EUR", "™" to "(TM)",
/// "→" to "->"). Every other character passes unchanged.
QString sanitizeForBase14(const QString &text);

/// The footer stamp: `at` in local time as "d MMM yyyy HH:mm" with English month names, whatever the
/// machine's locale ("7 Mar 2026 09:05").
QString formatGeneratedStamp(const QDateTime &at);
