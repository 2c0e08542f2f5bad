/*
 * Turns a caught failure into a sentence to show people. Where the type decides the wording, a
 * function rethrows the pointer inside its own try block and sorts it by catch clause; the others
 * hand it straight to userText. A null pointer is never rethrown: it falls through to whatever
 * follows the try block.
 */
#include "app/services/rota_api/register_failure_text.h"

#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"

using namespace Qt::StringLiterals;

namespace rotaapi {

std::optional<QString> refusalDetail(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &) {
        return knownUserText(failure);
    } catch (...) {
        // Not a refusal: the caller words it.
    }
    return std::nullopt;
}

QString notificationFailureText(const std::exception_ptr &failure)
{
    return userText(failure);
}

QString registerFailureText(const std::exception_ptr &failure)
{
    return userText(failure);
}

QString workerCheckFailureText(const std::exception_ptr &failure)
{
    return userText(failure, {.fallback = u"Something went wrong."_s});
}

QString handoverNoteSaveFailureText(const std::exception_ptr &failure, bool builtInKind)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &e) {
        if (const auto refusal = noteTypeNotAllowedForSectorMessage(e))
            return *refusal;
        // An incident type refusal counts only for a built-in kind; for other kinds it gets the
        // refusal's general wording.
        if (const auto refusal = incidentTypeNotAllowedForSectorMessage(e); builtInKind && refusal)
            return *refusal;
        return userText(failure, {.fallback = u"Failed to save note. Please try again."_s});
    } catch (...) {
        // Worded below.
    }
    // Reached by a null pointer and by failures that are no RotaApiException. The prefix is added
    // only when knownUserText has words to follow it.
    if (const auto known = knownUserText(failure))
        return u"Failed to save note: "_s + *known;
    return u"Failed to save note. Please try again."_s;
}

QString summaryErrorMessage(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return describeApiFailure(e, u"summary"_s);
    } catch (...) {
        // Not an exception type at all: nothing to quote.
    }
    return u"Could not generate a summary. Please try again."_s;
}

} // namespace rotaapi
