// What the scripted register sources of the sponsorship and extended liability tests share: every call
// recorded by name, a call named in `gates` held until the test finishes its gate, and the last print.
//
//     const auto held = source.gate(u"detail a1"_s);   // the next "detail a1" waits
//     ...
//     held->finish();
#pragma once

#include "app/services/reports/pdf_report_service.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace testsupport {

struct GatedRegisterCalls
{
    std::map<QString, std::shared_ptr<QPromise<void>>> gates;
    QStringList calls;
    std::exception_ptr printError;
    std::optional<PdfReportRequest> printed;
    QString printedFile;

    /// Holds the next `call` until the answered promise finishes.
    std::shared_ptr<QPromise<void>> gate(const QString &call)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        gates[call] = promise;
        return promise;
    }

    /// Records `call` and waits at its gate, if it has one.
    QCoro::Task<void> pass(const QString &call)
    {
        calls << call;
        if (const auto it = gates.find(call); it != gates.end()) {
            const QFuture<void> future = it->second->future();
            co_await future;
        }
    }

    /// The print: a call named "print", then `printError` or the report kept.
    QCoro::Task<void> print(PdfReportRequest request, QString fileName)
    {
        co_await pass(QStringLiteral("print"));
        if (printError)
            std::rethrow_exception(printError);
        printed = std::move(request);
        printedFile = fileName;
    }
};

} // namespace testsupport
