// The bulk upload template built and written (best of 10), and a bulk delete of 2,000 staff of whom the
// server keeps 600, run in-process as the Bulk Data page runs it: the time to the end, how often progress
// moved, and the longest the event loop went without a turn (a 10 ms timer's worst late tick), so the
// window is seen answering throughout. The last line printed is "bulk data: template T ms, delete D ms,
// progress P, longest stall S ms".
#include "app/base/app_clock.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/workbook_import/excel_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStaff = 2000;
constexpr int kKept = 600;

/// Answers at once from memory, each document delete after a turn of the event loop (as a store's
/// answer arrives), so the job's own cost shows and the loop gets its turns.
class MemoryDeleteBackend final : public BulkDeleteBackend
{
public:
    QList<EmployeeModel> staff;
    int deleted = 0;

    QCoro::Task<QList<EmployeeModel>> employees() override { co_return QList<EmployeeModel>(staff); }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return QList<ServiceUserModel>{}; }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel> list) override
    {
        BulkDeleteResult result;
        for (int i = 0; i < list.size(); ++i) {
            const bool keep = i % 10 < 3; // 600 of 2,000
            result.results << BulkDeleteResultItem{u"srv-"_s + list[i].id(), list[i].name(),
                                                   keep ? u"blocked"_s : u"deleted"_s, std::nullopt};
            ++(keep ? result.blockedCount : result.deletedCount);
        }
        co_return result;
    }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel>) override { co_return {}; }
    QString firestoreEmployeeId(const QString &id) const override { return id.mid(4); }
    QString firestoreClientId(const QString &id) const override { return id.mid(4); }
    QCoro::Task<void> deleteEmployeeDocument(QString) override
    {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await qCoro(&turn, &QTimer::timeout);
        ++deleted;
    }
    QCoro::Task<void> deleteClientDocument(QString) override { co_return; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AscWdsReference reference;
    reference.tables.insert(u"MAINJOBROLE"_s, {{u"1"_s, u"Care Worker"_s, std::nullopt}});
    double bestTemplate = 1e9;
    qsizetype size = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes =
            ExcelService::writeBulkUploadTemplate(ExcelService::buildBulkUploadTemplateWorkbook(u"£"_s, reference, {}));
        bestTemplate = std::min(bestTemplate, timer.nsecsElapsed() / 1e6);
        size = bytes.size();
    }
    std::printf("template: %.1f ms to build and write (%lld bytes)\n", bestTemplate, static_cast<long long>(size));

    auto backend = std::make_shared<MemoryDeleteBackend>();
    for (int i = 0; i < kStaff; ++i)
        backend->staff << EmployeeModel(QString::number(i), u"Worker %1"_s.arg(i), u"Carer"_s, 37.5);
    int progress = 0;
    bool done = false;
    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, &ticker,
                     [&] { longestStall = std::max(longestStall, sinceTick.restart() - 10); });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    BulkDeleteJob *job = BulkDeleteJob::start(BulkDeleteKind::staff, backend);
    QObject::connect(job, &BulkDeleteJob::progressed, job, [&](int, int) { ++progress; });
    QObject::connect(job, &BulkDeleteJob::finished, job, [&](const BulkDeleteRun &) { done = true; });
    QObject::connect(job, &BulkDeleteJob::failed, job, [&](const QString &) { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double deleteMs = timer.nsecsElapsed() / 1e6;
    std::printf(
        "delete: %d staff, %d kept, %d removed here in %.1f ms; progress moved %d times; longest stall %lld ms\n",
        kStaff, kKept, backend->deleted, deleteMs, progress, static_cast<long long>(std::max<qint64>(0, longestStall)));
    std::printf("bulk data: template %.1f ms, delete %.1f ms, progress %d, longest stall %lld ms\n", bestTemplate,
                deleteMs, progress, static_cast<long long>(std::max<qint64>(0, longestStall)));
    return 0;
}
