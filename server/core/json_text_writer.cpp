/*
 * Appends JSON text to one growing byte buffer, without building a tree. Values, keys and opening
 * brackets first pass through separate(), which writes a comma when a flag says a value was just
 * completed; each call then sets that flag for its successor. Bytes go in through put(), or
 * directly into space obtained from room(), and m_size marks where the text ends. Nesting is not
 * tracked, so the caller must balance begin and end calls and follow each key with one value.
 * take() hands the text over and resets the state.
 */
#include "server/core/json_text_writer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace backend {

namespace {

// The most one UTF-8 byte of a text takes once escaped ("\u00xx").
constexpr qsizetype kMaxEscapedBytes = 6;

// The quote, the backslash and the control characters; every other byte is written as it is.
bool needsEscape(char b)
{
    return b == '"' || b == '\\' || static_cast<unsigned char>(b) < 0x20;
}

} // namespace

JsonTextWriter::JsonTextWriter(qsizetype reserveBytes)
{
    // The buffer is resized, not just reserved, so its size() counts spare room too; only m_size
    // tells the length of the text.
    m_out.resize(std::max<qsizetype>(reserveBytes, 256));
}

char *JsonTextWriter::room(qsizetype bytes)
{
    // Doubling keeps repeated small appends cheap. With 250 of 256 bytes used, asking for 10 grows
    // the buffer to 512. Resizing may move the data, so a pointer from an earlier call must not be
    // used after this one.
    if (m_out.size() - m_size < bytes)
        m_out.resize(std::max(m_out.size() * 2, m_size + bytes));
    return m_out.data() + m_size;
}

void JsonTextWriter::put(const char *bytes, qsizetype count)
{
    std::memcpy(room(count), bytes, size_t(count));
    m_size += count;
}

void JsonTextWriter::separate()
{
    if (m_afterValue)
        put(",", 1);
}

void JsonTextWriter::beginArray()
{
    separate();
    put("[", 1);
    // The first element after an opening bracket takes no comma. The closing call sets the flag
    // again, because the finished container is itself a value.
    m_afterValue = false;
}

void JsonTextWriter::endArray()
{
    put("]", 1);
    m_afterValue = true;
}

void JsonTextWriter::beginObject()
{
    separate();
    put("{", 1);
    m_afterValue = false;
}

void JsonTextWriter::endObject()
{
    put("}", 1);
    m_afterValue = true;
}

void JsonTextWriter::key(std::string_view name)
{
    separate();
    // Reserves the worst case, every byte escaped, plus two quotes and the colon. The writes below
    // can then advance a bare pointer without bounds checks, and only the bytes really used are
    // added to m_size.
    char *const start = room(qsizetype(name.size()) * kMaxEscapedBytes + 3);
    char *at = start;
    *at++ = '"';
    if (std::none_of(name.begin(), name.end(), needsEscape)) {
        std::memcpy(at, name.data(), name.size());
        at += name.size();
    } else {
        for (const char b : name)
            at = escapedByte(at, b);
    }
    *at++ = '"';
    *at++ = ':';
    m_size += at - start;
    // Cleared so that the member's value follows the colon directly; that value sets the flag
    // again, giving {"a":1,"b":2}.
    m_afterValue = false;
}

void JsonTextWriter::null()
{
    separate();
    put("null", 4);
    m_afterValue = true;
}

void JsonTextWriter::value(bool flag)
{
    separate();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
    m_afterValue = true;
}

void JsonTextWriter::value(qint64 number)
{
    separate();
    // The longest qint64, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(digits, qsizetype(end - digits));
    m_afterValue = true;
}

void JsonTextWriter::value(double number)
{
    if (!std::isfinite(number)) {
        // Must come before separate(): null() writes its own comma, and a second one would break
        // the text.
        null();
        return;
    }
    separate();
    // The very routine the tree's dump() writes its doubles with, so both give the same digits.
    char digits[64];
    const char *end = nlohmann::detail::to_chars(digits, digits + sizeof digits, number);
    put(digits, qsizetype(end - digits));
    m_afterValue = true;
}

void JsonTextWriter::value(QStringView text)
{
    separate();
    // Below 0x80 a UTF-16 unit and its UTF-8 byte are equal, so the cast to char further down
    // loses nothing.
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // Most texts (ids, instants, verdicts, most names): one byte a character, nothing to convert.
        char *const start = room(text.size() * kMaxEscapedBytes + 2);
        char *at = start;
        *at++ = '"';
        for (const QChar c : text) {
            const char b = char(c.unicode());
            if (needsEscape(b))
                at = escapedByte(at, b);
            else
                *at++ = b;
        }
        *at++ = '"';
        m_size += at - start;
    } else {
        // Converted as the tree's texts are (QString::toStdString), then escaped alike.
        const QByteArray utf8 = text.toUtf8();
        // Sized from the converted bytes, not from text.size(): one UTF-16 unit can become up to
        // three UTF-8 bytes.
        char *const start = room(utf8.size() * kMaxEscapedBytes + 2);
        char *at = start;
        *at++ = '"';
        for (const char b : utf8)
            if (needsEscape(b))
                at = escapedByte(at, b);
            else
                *at++ = b;
        *at++ = '"';
        m_size += at - start;
    }
    m_afterValue = true;
}

void JsonTextWriter::textOrNull(QStringView text)
{
    if (text.isEmpty())
        null();
    else
        value(text);
}

void JsonTextWriter::raw(const QByteArray &json)
{
    separate();
    // Copied without any check, so an empty or partial text here would spoil the whole output.
    put(json.constData(), json.size());
    m_afterValue = true;
}

QByteArray JsonTextWriter::take()
{
    // Cuts off the spare room, which would otherwise be handed out as part of the text.
    m_out.resize(m_size);
    QByteArray text = std::move(m_out);
    m_out = QByteArray();
    m_size = 0;
    m_afterValue = false;
    return text;
}

char *JsonTextWriter::escapedByte(char *at, char b)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto pair = [&](char second) {
        *at++ = '\\';
        *at++ = second;
        return at;
    };
    switch (b) {
    case '"':
        return pair('"');
    case '\\':
        return pair('\\');
    case '\b':
        return pair('b');
    case '\t':
        return pair('t');
    case '\n':
        return pair('n');
    case '\f':
        return pair('f');
    case '\r':
        return pair('r');
    default:
        if (static_cast<unsigned char>(b) < 0x20) {
            // UTF-8 bytes of other characters are all 0x80 or above: only control characters get here.
            const char code[] = {'\\', 'u', '0', '0', hex[(b >> 4) & 0xF], hex[b & 0xF]};
            std::memcpy(at, code, sizeof code);
            return at + sizeof code;
        }
        *at++ = b;
        // Reached by key(), which sends every byte of a name here once one of them needs escaping;
        // ordinary bytes pass unchanged.
        return at;
    }
}

} // namespace backend
