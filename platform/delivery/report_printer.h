// The system's printing of finished PDF documents: a preview, the print dialog, saving the bytes.
#pragma once

#include "app/base/service_holder.h"

#include <QByteArray>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}

/// Hands one finished document to the user's printer. The window's implementation lives with the
/// dialogs; the default one (no window) fails with "Printing is not available in this session".
class ReportPrinter
{
public:
    virtual ~ReportPrinter() = default;
    /// Completes when the user has closed the preview (printed, saved or not). The bytes are never
    /// laid out again.
    virtual QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) = 0;

    static ServiceHolder<ReportPrinter> &holder();
    static ReportPrinter &instance() { return holder().instance(); }
};
