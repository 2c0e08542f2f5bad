/*
 * Stores the message as UTF-8, which message() decodes again.
 */
#include "platform/workbook/workbook_reader.h"

WorkbookReadError::WorkbookReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
