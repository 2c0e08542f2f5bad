// The stand-ins used where no window installed the real printer, share step and picker.
#include "platform/delivery/file_picker.h"
#include "platform/delivery/report_printer.h"
#include "platform/delivery/share_step.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

class NoPrinter final : public ReportPrinter
{
public:
    // Since this body contains co_return it is a coroutine, so the exception is held in the task
    // and reaches the caller at its co_await, not at the call itself.
    QCoro::Task<void> printPdf(QByteArray, QString) override
    {
        throw std::runtime_error("Printing is not available in this session");
        // Never reached, yet needed: without a coroutine keyword the function would throw straight
        // out of the call.
        co_return;
    }
};

class NoShare final : public ShareStep
{
public:
    QCoro::Task<void> share(QString, QString) override
    {
        throw std::runtime_error("Sharing is not available in this session");
        co_return;
    }
};

class NoPicker final : public FilePicker
{
public:
    // Gives the same answer as a cancelled dialog, so a caller's cancel path covers this case too.
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList) override { co_return std::nullopt; }
};

} // namespace

ServiceHolder<ReportPrinter> &ReportPrinter::holder()
{
    static ServiceHolder<ReportPrinter> h(AppServices::Tier::cloud, [] { return std::make_unique<NoPrinter>(); });
    return h;
}

ServiceHolder<ShareStep> &ShareStep::holder()
{
    static ServiceHolder<ShareStep> h(AppServices::Tier::cloud, [] { return std::make_unique<NoShare>(); });
    return h;
}

QCoro::Task<bool> ShareStep::shareConfirmed(QString path, QString subject)
{
    // An exception from share passes through here, so a failed share is not reported as confirmed.
    co_await share(std::move(path), std::move(subject));
    co_return true;
}

QCoro::Task<std::optional<PickedFile>> FilePicker::pickFileUpTo(QStringList extensions, qint64 maxBytes)
{
    std::optional<PickedFile> file = co_await pickFile(std::move(extensions));
    if (file) {
        // A negative size means the picker did not fill it in. It must be taken from the bytes
        // before they are cleared below: with a cap of 10, 12 bytes of unknown size come back as
        // size 12 and no bytes, while exactly 10 bytes are kept.
        if (file->size < 0)
            file->size = file->bytes.size();
        if (file->size > maxBytes)
            file->bytes.clear();
    }
    co_return file;
}

ServiceHolder<FilePicker> &FilePicker::holder()
{
    static ServiceHolder<FilePicker> h(AppServices::Tier::cloud, [] { return std::make_unique<NoPicker>(); });
    return h;
}
