// Records failures that the user was shown: sends them to the crash-report client as non-fatal
// errors when one is installed. Never fails towards its caller.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

/// The crash-report client, when the platform has one. Implementations may throw; the logger
/// swallows every failure.
class CrashReporter
{
public:
    virtual ~CrashReporter() = default;
    virtual void recordNonFatal(const QString &reason, const QString &error, const QString &stackTrace) = 0;
};

class LoggerService
{
public:
    /// Reports `error` as non-fatal with `message` as the reason. Returns at once; a missing or
    /// refusing crash-report client makes it do nothing more than a debug line.
    static void error(const QString &message, const QString &error, const QString &stackTrace = {});
    /// The same for a caught exception (its what() is the error text).
    static void error(const QString &message, const std::exception_ptr &error, const QString &stackTrace = {});

    /// Installs the crash-report client (start-up; tests). nullptr removes it.
    static void setCrashReporter(std::unique_ptr<CrashReporter> reporter);
    static CrashReporter *crashReporter();

    /// The text of an exception caught as exception_ptr ("unknown error" for a non-std exception).
    static QString describe(const std::exception_ptr &error);
    /// The text of `error` as a user reads it: a cloud function's failure without its "[plugin/code] " prefix,
    /// anything else as describe() gives it.
    static QString describeForUser(const std::exception_ptr &error);
};
