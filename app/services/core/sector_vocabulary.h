// The organisation's words for a worker, workers and a handover: the sector defaults, and the
// process-wide current words that every screen reads when it builds its texts.
#pragma once

#include "app/services/core/organisation_sector.h"

#include <QString>

#include <memory>
#include <optional>

class TextNotifier;

/// The current worker and handover words, held once for the process. They start as the words of
/// `other` and go back to them when the organisation signs out, so a second organisation in the same
/// process never sees the first one's words. UI thread only.
class SectorVocabulary final
{
public:
    static SectorVocabulary &instance();

    // Default words of a sector; a sector without its own row takes those of `other`.
    static QString workerLabel(OrganisationSector sector);
    static QString workerLabelPlural(OrganisationSector sector);
    static QString handoverLabel(OrganisationSector sector);

    TextNotifier &worker() { return *m_worker; }
    TextNotifier &workerPlural() { return *m_workerPlural; }
    TextNotifier &handover() { return *m_handover; }

    QString workerLower() const;
    QString workerPluralLower() const;

    /// Sets the three words to the defaults of the sector the wire text names (`other` when none).
    void adopt(const std::optional<QString> &sectorWire);

    /// Adopts the sector's defaults, then sets the worker, plural worker and handover words (in that
    /// order) to the profile's own words, each only when present and not empty.
    void adoptFromBroker(const std::optional<QString> &handoverWord, const std::optional<QString> &sectorWire,
                         const std::optional<QString> &workerPluralWord, const std::optional<QString> &workerWord);

    /// Back to the words of `other`.
    void reset();

    SectorVocabulary(const SectorVocabulary &) = delete;
    SectorVocabulary &operator=(const SectorVocabulary &) = delete;
    ~SectorVocabulary();

private:
    SectorVocabulary();

    std::unique_ptr<TextNotifier> m_worker;
    std::unique_ptr<TextNotifier> m_workerPlural;
    std::unique_ptr<TextNotifier> m_handover;
};

/// The label of a message delivery outcome of the server's delivery log ("sent" gives "Sent"); an
/// unlisted word is shown with its underscores as spaces.
QString whatsAppOutcomeLabel(const QString &outcome);
