#include "server/core/json_text_writer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <charconv>
#include <cmath>
#include <utility>

namespace backend {

JsonTextWriter::JsonTextWriter(qsizetype reserveBytes)
{
    m_out.reserve(reserveBytes);
}

void JsonTextWriter::separate()
{
    if (m_afterValue)
        m_out.append(',');
}

void JsonTextWriter::beginArray()
{
    separate();
    m_out.append('[');
    m_afterValue = false;
}

void JsonTextWriter::endArray()
{
    m_out.append(']');
    m_afterValue = true;
}

void JsonTextWriter::beginObject()
{
    separate();
    m_out.append('{');
    m_afterValue = false;
}

void JsonTextWriter::endObject()
{
    m_out.append('}');
    m_afterValue = true;
}

void JsonTextWriter::key(std::string_view name)
{
    separate();
    m_out.append('"');
    for (const char b : name)
        escapedByte(b);
    m_out.append("\":", 2);
    m_afterValue = false;
}

void JsonTextWriter::null()
{
    separate();
    m_out.append("null", 4);
    m_afterValue = true;
}

void JsonTextWriter::value(bool flag)
{
    separate();
    if (flag)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
    m_afterValue = true;
}

void JsonTextWriter::value(qint64 number)
{
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_out.append(digits, qsizetype(end - digits));
    m_afterValue = true;
}

void JsonTextWriter::value(double number)
{
    if (!std::isfinite(number)) {
        null();
        return;
    }
    separate();
    // The very routine the tree's dump() writes its doubles with, so both give the same digits.
    char digits[64];
    const char *end = nlohmann::detail::to_chars(digits, digits + sizeof digits, number);
    m_out.append(digits, qsizetype(end - digits));
    m_afterValue = true;
}

void JsonTextWriter::value(QStringView text)
{
    separate();
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    m_out.append('"');
    if (ascii) {
        // Most texts (ids, instants, verdicts, most names): one byte a character, nothing to convert.
        for (const QChar c : text)
            escapedByte(char(c.unicode()));
    } else {
        // Converted as the tree's texts are (QString::toStdString), then escaped alike.
        const QByteArray utf8 = text.toUtf8();
        for (const char b : utf8)
            escapedByte(b);
    }
    m_out.append('"');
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
    m_out.append(json);
    m_afterValue = true;
}

QByteArray JsonTextWriter::take()
{
    m_afterValue = false;
    return std::exchange(m_out, QByteArray());
}

void JsonTextWriter::escapedByte(char b)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (b) {
    case '"':
        m_out.append("\\\"", 2);
        break;
    case '\\':
        m_out.append("\\\\", 2);
        break;
    case '\b':
        m_out.append("\\b", 2);
        break;
    case '\t':
        m_out.append("\\t", 2);
        break;
    case '\n':
        m_out.append("\\n", 2);
        break;
    case '\f':
        m_out.append("\\f", 2);
        break;
    case '\r':
        m_out.append("\\r", 2);
        break;
    default:
        if (static_cast<unsigned char>(b) < 0x20) {
            // UTF-8 bytes of other characters are all 0x80 or above: only control characters get here.
            const char code[] = {'\\', 'u', '0', '0', hex[(b >> 4) & 0xF], hex[b & 0xF]};
            m_out.append(code, 6);
        } else {
            m_out.append(b);
        }
    }
}

} // namespace backend
