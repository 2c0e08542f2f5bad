// Reading a typed time of day: the one reader the shift forms and the workbook import share.
#pragma once

#include <QString>

#include <optional>

/// "H:mm", "HH:mm", "H.mm" or "HH.mm" (surrounding blanks ignored), hours 0 to 23 and minutes 0 to 59,
/// as zero-padded "HH:mm"; none for anything else (24:00, 8:0, 0800, 08:00:00, 8am) and for no text.
std::optional<QString> parseTimeString(const std::optional<QString> &text);
