// The pass over a workbook's zip container that runs before its contents are parsed.
#pragma once

#include "platform/workbook/workbook_reader.h"

#include <QByteArray>
#include <QString>

struct WorkbookZipFacts
{
    bool date1904 = false; ///< the workbook counts its dates from 1904
};

/// Enforces the file, entry and inflated-size limits, refuses encrypted entries, document types in XML
/// parts, old or password-protected (OLE) files and anything that is not a zip. Throws WorkbookReadError.
WorkbookZipFacts checkWorkbookZip(const QByteArray &bytes, const WorkbookLimits &limits);

/// After a parse failure: the first XML part that is not well-formed, named with line and column, or
/// nothing when every part is well-formed.
QString describeBrokenPart(const QByteArray &bytes);
