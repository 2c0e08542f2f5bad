// How the compliance registers, the worker checks and the care notes word a failure for people. Each is
// `rotaapi::userText` with the register's own words.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace rotaapi {

/// The statutory notifications register's text for a failure: a server refusal's message (a scope
/// refusal's "reason" first), the fixed sentences of the transport failures, else "Something went wrong.
/// Please try again.".
QString notificationFailureText(const std::exception_ptr &failure);

/// A server refusal's own words for people, as `userText` reads them; none for any other failure
/// (time-outs, lost connections, unreadable answers) and for a refusal that carries none.
std::optional<QString> refusalDetail(const std::exception_ptr &failure);

/// The registers' text for a failure: `userText` with the generic sentence as the fallback.
QString registerFailureText(const std::exception_ptr &failure);

/// The worker-check registers' (sponsorship, extended liability) text for a failure: `userText`, falling
/// back to "Something went wrong.".
QString workerCheckFailureText(const std::exception_ptr &failure);

/// A failed note save: the server's refusal of the note type for the sector, else (for a built-in kind)
/// of the incident type, else the refusal's own words; any other failure "Failed to save note: " and its
/// text for people.
QString handoverNoteSaveFailureText(const std::exception_ptr &failure, bool builtInKind);

/// A failed summary, worded by describeApiFailure with "summary"; a failure that is no std::exception
/// gives "Could not generate a summary. Please try again.".
QString summaryErrorMessage(const std::exception_ptr &failure);

} // namespace rotaapi
