// The note types an organisation's staff may write: the catalogue the server sends in the profile pack,
// or, while there is none, the built-in types of the organisation's sector.
#pragma once

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/services/core/organisation_sector.h"

#include <QList>
#include <QString>

#include <optional>

/// The built-in note types a sector is offered, always in the fixed order of the types.
class SectorNoteTypes
{
public:
    /// Care: six (no cleaning inspection); cleaning and facilities: incident, shift log, cleaning
    /// inspection and handover; every other sector: incident, shift log and handover; no sector: all seven.
    static QList<HandoverNoteType> forSector(std::optional<OrganisationSector> sector);
    /// The wire key of a built-in type ("health_report"); empty for unknown.
    static QString keyOf(HandoverNoteType type);
};

/// Reads the held profile pack afresh on every call; nothing is cached here.
class NoteTypeCatalogue
{
public:
    /// The served catalogue whole and in its order when it holds any type (the sector is then not
    /// consulted); otherwise one built-in option per type of the sector.
    static QList<NoteTypeOption> optionsFor(std::optional<OrganisationSector> sector);
    /// The first served entry whose key equals `key` exactly; none without a served catalogue.
    static std::optional<NoteTypeOption> optionForKey(const QString &key);
    /// The served label, else the built-in label of one of the seven keys (case-sensitive), else the key
    /// in words.
    static QString labelForKey(const QString &key);
    /// "night__check_" gives "Night Check": split at "_", empty pieces dropped, each piece's first
    /// character upper-cased (the rest kept), joined with blanks.
    static QString prettifyKey(const QString &key);
    /// The served catalogue as the held pack gives it (empty while none is held).
    static QList<NoteTypeOption> served();
};
