// What the sleep-in awake periods page asks of the rota server and the printer, behind an interface a test
// can script: one shift's periods with the night's totals, adding, correcting and deleting a period as the
// office, and the print preview.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct AwakeSummary;
struct PdfReportRequest;

class SleepInSource
{
public:
    virtual ~SleepInSource() = default;

    /// The process-wide source over the shared rota-server service.
    static SleepInSource &shared();

    virtual QCoro::Task<AwakeSummary> summary(QString shiftId);
    /// `staffId` is the server's staff id of the shift's worker.
    virtual QCoro::Task<void> create(QString shiftId, QString staffId, QDateTime start, QDateTime end, bool isWorking,
                                     std::optional<QString> reason);
    virtual QCoro::Task<void> amend(QString shiftId, QString periodId, QDateTime start, QDateTime end, bool isWorking,
                                    std::optional<QString> reason);
    virtual QCoro::Task<void> remove(QString shiftId, QString periodId);
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
};
