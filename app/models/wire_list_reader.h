// Long list answers read row by row: the bytes of a JSON array are scanned once (by a scanner of our own,
// which copies texts in runs rather than byte by byte), and each element is handed on as a tree of its own
// as soon as its last byte is read, so the whole list is never one tree
// (a month of check-ins is thousands of rows of 25 keys). The text is bounded before and while it is
// read: its size, its nesting depth and the number of rows. Also the local times of a list's instants, each
// distinct instant converted once in a read. (Both live in wire_json.cpp.)
#pragma once

#include <QByteArrayView>
#include <QDateTime>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <stdexcept>

namespace wire {

/// The bounds a list text must keep.
struct ListLimits
{
    qsizetype maxBytes = qsizetype(256) * 1024 * 1024;
    /// Arrays and objects nested at most this deep, the list itself counted as the first level.
    int maxDepth = 64;
    qsizetype maxRows = 2'000'000;
};

/// Why a list text was refused.
enum class ListFault {
    Malformed, ///< not one JSON text (invalid UTF-8 in a string included)
    TooDeep,   ///< nested deeper than ListLimits::maxDepth
    TooBig,    ///< more bytes or more rows than the limits allow
    NotAList,  ///< valid JSON, but not an array
};

class ListReadError : public std::runtime_error
{
public:
    ListReadError(ListFault fault, const std::string &message, const char *foundType = "")
        : std::runtime_error(message)
        , m_fault(fault)
        , m_foundType(foundType)
    {
    }
    ListFault fault() const { return m_fault; }
    /// For NotAList: the JSON type found at the top, as nlohmann names it ("object", "null", ...).
    const char *foundType() const { return m_foundType; }

private:
    ListFault m_fault;
    const char *m_foundType;
};

/// Reads `utf8`, which must be one JSON array within `limits`, and calls `row` with each element in order
/// (an empty text is null: not a list). Throws ListReadError; what `row` throws ends the read and passes
/// through as it is, so rows before a bad one may have been handed on already. A text that is not an
/// array is read to its end first, so that malformed JSON is refused as malformed whatever its top.
void readListRows(QByteArrayView utf8, const std::function<void(const nlohmann::ordered_json &)> &row,
                  const ListLimits &limits = {});

/// The instant as local time, as QDateTime::toLocalTime gives it. While a LocalTimeMemo lives on this
/// thread, each distinct instant is converted once (every conversion asks the system's zone afresh,
/// which costs more than reading the rest of a row, and a long list repeats the same shift starts).
QDateTime toLocalTime(const QDateTime &instant);

/// Remembers the local times toLocalTime gives on this thread while it lives: one list read, during
/// which the system's time zone is taken not to change. Scopes may nest.
class LocalTimeMemo
{
public:
    LocalTimeMemo();
    ~LocalTimeMemo();
    LocalTimeMemo(const LocalTimeMemo &) = delete;
    LocalTimeMemo &operator=(const LocalTimeMemo &) = delete;
};

} // namespace wire
