/*
 * Answers questions about shift types from one constant table. Each lookup of a text goes through
 * the same row search, which ignores case and surrounding spaces, and the public functions differ
 * mainly in what they return when no row matches.
 */
#include "app/services/core/shift_type_vocabulary.h"

#include "app/services/core/text_keys.h"

using namespace Qt::StringLiterals;

namespace {

struct ShiftVocabularyRow
{
    QStringView key;
    QStringView label;
    QStringView description;
};

// The row order is the order knownShiftTypes returns, so "standard" has to stay first. Keys are
// written trimmed and in lower case, the form the text is compared in.
constexpr ShiftVocabularyRow kShiftVocabularyRows[] = {
    {u"standard", u"Standard", u"Present and working throughout."},
    {u"waking_night", u"Waking night", u"Awake and working all night. Counts in full, and counts as night work."},
    {u"sleep_in", u"Sleep-in",
     u"Permitted to sleep, expected to respond. Counts as working time for the Working Time Regulations, but "
     u"for the National Minimum Wage only time awake for the purpose of working is paid at an hourly rate "
     u"(Royal Mencap Society v Tomlinson-Blake [2021] UKSC 8)."},
    {u"on_call", u"On call",
     u"On call away from the workplace. Only the time actually called out counts as working time."},
    {u"standby", u"Standby", u"Available but not required to attend. Not working time unless called out."},
    {u"split", u"Split shift", u"One duty in two or more separate blocks. The gap between them is not working time."},
    {u"live_in", u"Live-in", u"Living at the workplace, with hours set by a daily average agreement."},
};

// The row lives in constant static storage, so the pointer stays good for the whole run; null
// means no match.
const ShiftVocabularyRow *shiftVocabularyRowFor(const QString &text)
{
    for (const ShiftVocabularyRow &row : kShiftVocabularyRows) {
        if (trimmedLowerEquals(text, row.key))
            return &row;
    }
    return nullptr;
}

} // namespace

const QStringList &knownShiftTypes()
{
    // Filled once, on the first call; later calls return a reference to the same list.
    static const QStringList keys = [] {
        QStringList out;
        for (const ShiftVocabularyRow &row : kShiftVocabularyRows)
            out.append(row.key.toString());
        return out;
    }();
    return keys;
}

QString resolveShiftType(const std::optional<QString> &text)
{
    const ShiftVocabularyRow *row = text ? shiftVocabularyRowFor(*text) : nullptr;
    // Returns the table's key and not the caller's text, so " Sleep_In " comes back as "sleep_in".
    return row ? row->key.toString() : u"standard"_s;
}

bool isKnownShiftType(const QString &text)
{
    return shiftVocabularyRowFor(text) != nullptr;
}

QString shiftTypeLabel(const QString &text)
{
    // Tested before the lookup, because a blank text matches no row and would otherwise be shown
    // as it is.
    if (text.trimmed().isEmpty())
        return u"Standard"_s;
    const ShiftVocabularyRow *row = shiftVocabularyRowFor(text);
    return row ? row->label.toString() : text;
}

std::optional<QString> shiftTypeDescription(const QString &text)
{
    // A blank text gives none here, although shiftTypeLabel calls it "Standard".
    if (const ShiftVocabularyRow *row = shiftVocabularyRowFor(text))
        return row->description.toString();
    return std::nullopt;
}
