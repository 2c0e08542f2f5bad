// Lets GoogleTest print Qt values in failure messages.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <ostream>

// GoogleTest finds these through argument-dependent lookup, so they stay in the global namespace
// with the Qt types; inside testsupport they would not be found.
void PrintTo(const QString &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(const QStringList &value, std::ostream *os);
void PrintTo(const QDate &value, std::ostream *os);
void PrintTo(const QTime &value, std::ostream *os);
void PrintTo(const QDateTime &value, std::ostream *os);
