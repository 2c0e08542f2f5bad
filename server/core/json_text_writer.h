// JSON text written straight from values as they are read, for long answers where building a tree first and
// dumping it would cost more than the reading itself. The text is byte for byte what dumping the same
// values as a tree gives: no blanks, keys in the order written, strings as UTF-8 with only the quote, the
// backslash and the control characters escaped (the short escapes where JSON has one, else "\u00xx"),
// doubles in the same shortest round-trip form (non-finite ones as null).
#pragma once

#include <QByteArray>
#include <QStringView>

#include <string_view>

namespace backend {

class JsonTextWriter
{
public:
    /// `reserveBytes`: room made up front for the whole text, when its size can be guessed.
    explicit JsonTextWriter(qsizetype reserveBytes = 0);

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    /// The next member's key, inside an object; its value follows.
    void key(std::string_view name);

    void null();
    void value(bool flag);
    void value(qint64 number);
    void value(double number);
    void value(QStringView text);
    /// A text, or null when it is empty.
    void textOrNull(QStringView text);
    /// A value already written as JSON text (one whole value), copied as it stands.
    void raw(const QByteArray &json);

    /// The text written so far; the writer is left empty.
    QByteArray take();

private:
    /// Room for at least `bytes` more at the end; gives where they go (count them with `m_size`).
    char *room(qsizetype bytes);
    void put(const char *bytes, qsizetype count);
    void separate();
    static char *escapedByte(char *at, char b);

    QByteArray m_out; ///< the text in its first `m_size` bytes; room after them
    qsizetype m_size = 0;
    bool m_afterValue = false; ///< the next value or key needs a comma before it
};

} // namespace backend
