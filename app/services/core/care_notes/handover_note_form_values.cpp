#include "app/services/core/care_notes/handover_note_form_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString formValueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << formValueText(item);
        return items.join(u", "_s);
    }
    return QString();
}

} // namespace

HandoverNoteFormValues handover_form::formValuesOf(const HandoverNoteModel &note)
{
    HandoverNoteFormValues out;
    const QJsonObject &details = note.details.stored();
    for (auto it = details.constBegin(); it != details.constEnd(); ++it) {
        const QJsonValue value = it.value();
        out.texts.insert(it.key(), formValueText(value));
        if (value.isString())
            out.strings.insert(it.key(), value.toString());
        if (value.isBool())
            out.switches.insert(it.key(), value.toBool());
    }
    const QJsonObject vitals = details.value(u"vitals"_s).toObject();
    for (auto it = vitals.constBegin(); it != vitals.constEnd(); ++it)
        out.vitals.insert(it.key(), formValueText(it.value()));
    const QJsonValue values = details.value(u"values"_s);
    const QJsonObject answers = values.isObject() ? values.toObject() : QJsonObject();
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        out.answerTexts.insert(it.key(), formValueText(it.value()));
        out.answerSwitches.insert(it.key(), it.value().isBool() && it.value().toBool());
    }
    return out;
}
