#include "platform/workbook/workbook_reader.h"

WorkbookReadError::WorkbookReadError(const QString &message) : std::runtime_error(message.toStdString()) {}

#ifndef TAVRIN_HAVE_ORCUS
namespace reader_stub_detail {
class UnavailableWorkbookReader final : public WorkbookReader
{
public:
    Workbook read(const QByteArray &, const WorkbookReadOptions &) const override
    {
        throw WorkbookReadError(QStringLiteral("Reading workbooks is not available on this build."));
    }
};
} // namespace reader_stub_detail

std::unique_ptr<WorkbookReader> makeWorkbookReader()
{
    using namespace reader_stub_detail;
    return std::make_unique<UnavailableWorkbookReader>();
}
#endif
