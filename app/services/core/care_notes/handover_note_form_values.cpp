/*
 * Flattens a stored note's details into lookup maps of texts and switches for the editor's fields.
 * One value can land in several maps: a text goes into both `texts` and `strings`, a flag into
 * both `texts` and `switches`.
 */
#include "app/services/core/care_notes/handover_note_form_values.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString formValueText(const HandoverDetailValue &value)
{
    if (const auto text = value.text())
        return *text;
    if (const auto number = value.number()) {
        const double d = *number;
        // 37.0 shows as "37" and 37.5 as "37.5". The 1e15 bound keeps the cast within qint64's
        // range and turns infinity away.
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (const auto flag = value.flag())
        return *flag ? u"true"_s : u"false"_s;
    if (value.kind() == HandoverDetailValue::Kind::list) {
        QStringList items;
        for (const HandoverDetailValue &item : value.items())
            items << formValueText(item);
        return items.join(u", "_s);
    }
    return QString();
}

} // namespace

HandoverNoteFormValues handover_form::formValuesOf(const HandoverNoteModel &note)
{
    HandoverNoteFormValues out;
    for (const auto &[key, value] : note.details.ordered()) {
        out.texts.insert(key, formValueText(value));
        if (const auto text = value.text())
            out.strings.insert(key, *text);
        if (const auto flag = value.flag())
            out.switches.insert(key, *flag);
    }
    for (const auto &[key, value] : note.details.value(u"vitals"_s).map().ordered())
        out.vitals.insert(key, formValueText(value));
    for (const auto &[key, value] : note.details.answers().ordered()) {
        out.answerTexts.insert(key, formValueText(value));
        // Every answer gets a switch entry, false when it isn't a flag, unlike `switches` above.
        out.answerSwitches.insert(key, value.flag().value_or(false));
    }
    return out;
}
