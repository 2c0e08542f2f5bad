// International dialling codes of the telephone fields: the fixed country list, splitting a stored
// number into its country entry and the rest, and composing the international (E.164) form.
#pragma once

#include <QList>
#include <QString>

#include <utility>

/// One country of the list: ISO code, country name, dialling prefix with "+", and an example national
/// number shown as a hint.
struct DialCode
{
    QString isoCode;
    QString country;
    QString prefix;
    QString example;

    /// "United Kingdom (+44)".
    QString toString() const;

    bool operator==(const DialCode &other) const = default;
};

/// The fixed list, United Kingdom first.
const QList<DialCode> &dialCodes();

/// The United Kingdom entry.
const DialCode &defaultDialCode();

/// The entry whose prefix begins a stored number (the longest prefix wins; among equal lengths the
/// list's order, so "+1" is the United States), and the rest after it, trimmed. A number without "+" or
/// with no known prefix gives the United Kingdom and the whole trimmed number.
std::pair<DialCode, QString> splitDialCode(const QString &number);

/// The number as typed, in international form: "+" and its digits when it starts with "+"; "00" and
/// digits becomes "+" and the rest; otherwise the entry's prefix and the digits without one leading "0".
/// An empty text when no digits are left.
QString composeE164(const DialCode &code, const QString &typed);
