/*
 * Works out which note types can be offered and what each one is called. Lookups start from the
 * list in the held profile pack, which is parsed again on each call, and turn to the built-in
 * types when that list gives no answer. Keys join the two sources: a built-in option carries its
 * wire key, so a label can be looked up the same way for either kind.
 */
#include "app/services/core/care_notes/note_type_catalogue.h"

#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/profile_pack_service.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

const QList<HandoverNoteType> &allBuiltInNoteTypes()
{
    static const QList<HandoverNoteType> types = {
        HandoverNoteType::incident, HandoverNoteType::abc,           HandoverNoteType::healthReport,
        HandoverNoteType::bodyMap,  HandoverNoteType::periodicEntry, HandoverNoteType::cleaningInspection,
        HandoverNoteType::handover,
    };
    return types;
}

} // namespace

QList<HandoverNoteType> SectorNoteTypes::forSector(std::optional<OrganisationSector> sector)
{
    using T = HandoverNoteType;
    if (!sector)
        return allBuiltInNoteTypes();
    switch (*sector) {
    case OrganisationSector::care:
        return {T::incident, T::abc, T::healthReport, T::bodyMap, T::periodicEntry, T::handover};
    case OrganisationSector::cleaningFm:
        return {T::incident, T::periodicEntry, T::cleaningInspection, T::handover};
    // A sector added to the enum later lands here and gets the three general types, with no
    // compiler warning about an unhandled case.
    default:
        return {T::incident, T::periodicEntry, T::handover};
    }
}

QString SectorNoteTypes::keyOf(HandoverNoteType type)
{
    return type == HandoverNoteType::unknown ? QString() : handoverNoteTypeWire(type);
}

QList<NoteTypeOption> NoteTypeCatalogue::served()
{
    QList<NoteTypeOption> out;
    const auto &pack = ProfilePackService::instance().pack();
    if (!pack)
        return out;
    const QJsonValue list = pack->raw.value(u"note_type_catalogue"_s);
    if (!list.isArray())
        return out;
    // The pack is held as Qt JSON; each entry goes back to JSON text for the record's own reader.
    for (const QJsonValue entry : list.toArray()) {
        // An entry that is not an object is passed over, so one bad entry does not cost the rest
        // of the list.
        if (!entry.isObject())
            continue;
        const QByteArray text = QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact);
        // The last argument turns parse exceptions off: bad text gives a discarded value instead
        // of a throw, and an entry for which the reader returns nothing is left out.
        if (auto option = NoteTypeOption::fromJson(nlohmann::ordered_json::parse(text.toStdString(), nullptr, false)))
            out.append(std::move(*option));
    }
    return out;
}

QList<NoteTypeOption> NoteTypeCatalogue::optionsFor(std::optional<OrganisationSector> sector)
{
    QList<NoteTypeOption> catalogue = served();
    // A served list whose entries were all passed over is empty too, so it also leads to the
    // built-in types.
    if (!catalogue.isEmpty())
        return catalogue;
    for (const HandoverNoteType type : SectorNoteTypes::forSector(sector)) {
        NoteTypeOption option;
        option.key = SectorNoteTypes::keyOf(type);
        option.label = HandoverNoteDisplay::typeLabel(type);
        option.isBuiltin = true;
        catalogue.append(option);
    }
    return catalogue;
}

std::optional<NoteTypeOption> NoteTypeCatalogue::optionForKey(const QString &key)
{
    for (const NoteTypeOption &option : served())
        if (option.key == key)
            return option;
    return std::nullopt;
}

QString NoteTypeCatalogue::labelForKey(const QString &key)
{
    // The served label is tried first, so a pack that lists a built-in key can give that type its
    // own wording.
    if (const auto option = optionForKey(key))
        return option->label;
    if (const HandoverNoteType type = handoverNoteTypeFromWire(key); type != HandoverNoteType::unknown)
        return HandoverNoteDisplay::typeLabel(type);
    return prettifyKey(key);
}

QString NoteTypeCatalogue::prettifyKey(const QString &key)
{
    QStringList words;
    for (const QString &piece : key.split(u'_', Qt::SkipEmptyParts))
        words << piece.left(1).toUpper() + piece.mid(1);
    return words.join(u' ');
}
