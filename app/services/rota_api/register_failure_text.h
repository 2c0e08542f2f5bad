// How the compliance registers and the care notes word a failure for people.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace rotaapi {

/// The statutory notifications register's text for a failure. Only a server refusal carries a message of
/// its own: a scope refusal ("error" "REGULATOR_SCOPE") gives its non-empty "reason", else a non-empty
/// "message", else a text "detail" (the body being the detail object when there is one); a detail that is
/// not JSON gives itself. Anything else, and an empty detail, gives "Something went wrong. Please try again.".
QString notificationFailureText(const std::exception_ptr &failure);

/// A server refusal's detail text as sent; none for any other failure (time-outs, lost connections,
/// unreadable answers), which the caller words itself.
std::optional<QString> refusalDetail(const std::exception_ptr &failure);

/// The server's detail text of a refusal, else the failure's own text.
QString registerFailureText(const std::exception_ptr &failure);

/// The worker-check registers' (sponsorship, extended liability) text for a failure: the server's detail
/// text of a refusal, else the exception's own what(), else "Something went wrong.".
QString workerCheckFailureText(const std::exception_ptr &failure);

/// A failed note save: the server's refusal of the note type for the sector, else (for a built-in kind)
/// of the incident type, else its detail text; any other failure "Failed to save note: " and its text.
QString handoverNoteSaveFailureText(const std::exception_ptr &failure, bool builtInKind);

/// A failed summary, worded by describeApiFailure with "summary"; a failure that is no std::exception
/// gives "Could not generate a summary: " and its description.
QString summaryErrorMessage(const std::exception_ptr &failure);

} // namespace rotaapi
