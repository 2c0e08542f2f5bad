/*
 * Words exceptions as text and passes logged errors to the debug output and, when one is set, to a
 * crash reporter. Both error overloads end in the text version, and the reporter sits in a single
 * process-wide slot.
 */
#include "app/services/logger_service.h"

#include "platform/cloud/cloud_error.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<CrashReporter> &loggerReporterSlot()
{
    static std::unique_ptr<CrashReporter> reporter;
    return reporter;
}
} // namespace

void LoggerService::setCrashReporter(std::unique_ptr<CrashReporter> reporter)
{
    // Destroys the previous reporter, so pointers taken from crashReporter() must not be kept
    // across this call. Passing null turns reporting off.
    loggerReporterSlot() = std::move(reporter);
}

CrashReporter *LoggerService::crashReporter()
{
    return loggerReporterSlot().get();
}

QString LoggerService::describe(const std::exception_ptr &error)
{
    if (!error)
        return u"unknown error"_s;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

QString LoggerService::describeForUser(const std::exception_ptr &error)
{
    if (!error)
        return describe(error);
    try {
        std::rethrow_exception(error);
    } catch (const CallableError &e) {
        // An empty message falls through to describe(), so the user still gets some text.
        if (!e.message().isEmpty())
            return e.message();
    } catch (...) {
        // Any other failure reads as describe() words it.
    }
    return describe(error);
}

void LoggerService::error(const QString &message, const QString &error, const QString &stackTrace)
{
    // Printed before the reporter is looked up, so the message appears even without one.
    qDebug().noquote() << u"LoggerService: "_s + message + u": "_s + error;
    CrashReporter *reporter = crashReporter();
    if (!reporter)
        return;
    try {
        reporter->recordNonFatal(message, error, stackTrace);
    } catch (...) {
        // Logging must never break the action that failed: a refusing reporter is ignored.
    }
}

void LoggerService::error(const QString &message, const std::exception_ptr &err, const QString &stackTrace)
{
    // The parameter is called err because one named error would hide the method called here.
    error(message, describe(err), stackTrace);
}
