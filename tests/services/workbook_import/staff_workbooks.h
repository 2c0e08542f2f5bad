#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace staffworkbooks {

/// tests/data/workbooks/staff/: the staff workbooks other programs wrote, the CSV they were given and what
/// each reads as; found beside the sources or the test program.
inline QDir folder()
{
    using namespace Qt::StringLiterals;
    for (const QString &candidate :
         QStringList{QFileInfo(QStringLiteral(__FILE__)).dir().filePath(u"../../data/workbooks/staff"_s),
                     QCoreApplication::applicationDirPath() + u"/../tests/data/workbooks/staff"_s,
                     QCoreApplication::applicationDirPath() + u"/../../tests/data/workbooks/staff"_s})
        if (QFileInfo::exists(candidate))
            return QDir(candidate);
    return QDir();
}

/// A file's bytes; empty when it cannot be read.
inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace staffworkbooks
