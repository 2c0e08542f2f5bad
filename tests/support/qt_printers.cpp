/*
 * Writes Qt values to a stream as readable text, with quotes around strings and a marker for
 * invalid dates and times, whose toString would give an empty string.
 */
#include "tests/support/qt_printers.h"

void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << "b\"" << value.toStdString() << '"';
}

void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[';
    // The separator goes before each item but the first, so a and b print as ["a", "b"].
    for (qsizetype i = 0; i < value.size(); ++i)
        *os << (i ? ", \"" : "\"") << value.at(i).toStdString() << '"';
    *os << ']';
}

void PrintTo(const QDate &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODate).toStdString() : std::string("<invalid date>"));
}

// Milliseconds are kept so that times within the same second print differently.
void PrintTo(const QTime &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString() : std::string("<invalid time>"));
}

void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString() : std::string("<invalid date-time>"));
}
