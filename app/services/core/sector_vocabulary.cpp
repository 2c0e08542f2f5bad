/*
 * Keeps the words the screens use for a worker, workers and a handover. A fixed table gives the
 * defaults of each sector, and three notifiers hold the current words. Adopting a sector
 * overwrites all three, after which a profile's own words may replace them one by one; signing out
 * puts back the general words. A separate function at the end turns message delivery outcomes into
 * labels.
 */
#include "app/services/core/sector_vocabulary.h"

#include "app/services/core/org_signals.h"
#include "app/services/core/text_notifier.h"

using namespace Qt::StringLiterals;

namespace {

struct SectorVocabularyWords
{
    OrganisationSector sector;
    QStringView worker;
    QStringView workers;
    QStringView handover;
};

// Kept outside the table because it is both the fallback for a sector without a row and the source
// of the words at startup.
constexpr SectorVocabularyWords kSectorVocabularyOther = {OrganisationSector::other, u"Staff Member", u"Staff Members",
                                                          u"Handover"};

constexpr SectorVocabularyWords kSectorVocabularyWords[] = {
    {OrganisationSector::care, u"Care Worker", u"Care Workers", u"Handover"},
    {OrganisationSector::hospitality, u"Team Member", u"Team Members", u"Handover"},
    {OrganisationSector::security, u"Security Officer", u"Security Officers", u"Handover"},
    {OrganisationSector::cleaningFm, u"Cleaning Operative", u"Cleaning Operatives", u"Handover"},
};

const SectorVocabularyWords &sectorVocabularyWordsFor(OrganisationSector sector)
{
    for (const SectorVocabularyWords &row : kSectorVocabularyWords) {
        if (row.sector == sector)
            return row;
    }
    return kSectorVocabularyOther;
}

} // namespace

SectorVocabulary &SectorVocabulary::instance()
{
    // Built on the first call, which is also when the sign-out connection is made.
    static SectorVocabulary vocabulary;
    return vocabulary;
}

// The notifiers are created straight from the fallback row, since adopt writes through these
// pointers and needs them to exist.
SectorVocabulary::SectorVocabulary()
    : m_worker(std::make_unique<TextNotifier>(kSectorVocabularyOther.worker.toString()))
    , m_workerPlural(std::make_unique<TextNotifier>(kSectorVocabularyOther.workers.toString()))
    , m_handover(std::make_unique<TextNotifier>(kSectorVocabularyOther.handover.toString()))
{
    // The worker notifier is the context: the connection ends with the vocabulary.
    QObject::connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, m_worker.get(), [this] { reset(); });
}

// Defined here because the header only forward-declares TextNotifier, and unique_ptr needs the
// complete type to delete it.
SectorVocabulary::~SectorVocabulary() = default;

QString SectorVocabulary::workerLabel(OrganisationSector sector)
{
    return sectorVocabularyWordsFor(sector).worker.toString();
}

QString SectorVocabulary::workerLabelPlural(OrganisationSector sector)
{
    return sectorVocabularyWordsFor(sector).workers.toString();
}

QString SectorVocabulary::handoverLabel(OrganisationSector sector)
{
    return sectorVocabularyWordsFor(sector).handover.toString();
}

QString SectorVocabulary::workerLower() const
{
    // Lower-cases the word held at this moment; the returned text does not follow later changes.
    return m_worker->value().toLower();
}

QString SectorVocabulary::workerPluralLower() const
{
    return m_workerPlural->value().toLower();
}

void SectorVocabulary::adopt(const std::optional<QString> &sectorWire)
{
    const OrganisationSector sector = organisation_sector::fromValue(sectorWire);
    m_worker->setValue(workerLabel(sector));
    m_workerPlural->setValue(workerLabelPlural(sector));
    m_handover->setValue(handoverLabel(sector));
}

void SectorVocabulary::adoptFromBroker(const std::optional<QString> &handoverWord,
                                       const std::optional<QString> &sectorWire,
                                       const std::optional<QString> &workerPluralWord,
                                       const std::optional<QString> &workerWord)
{
    // The defaults go in first so that a missing word falls back to the new sector's and not to
    // whatever was set before. A care profile with only the worker word "Carer" ends with "Carer",
    // "Care Workers" and "Handover".
    adopt(sectorWire);
    if (workerWord && !workerWord->isEmpty())
        m_worker->setValue(*workerWord);
    if (workerPluralWord && !workerPluralWord->isEmpty())
        m_workerPlural->setValue(*workerPluralWord);
    if (handoverWord && !handoverWord->isEmpty())
        m_handover->setValue(*handoverWord);
}

void SectorVocabulary::reset()
{
    // No sector text resolves to `other`, so words set from a profile are dropped too.
    adopt(std::nullopt);
}

QString whatsAppOutcomeLabel(const QString &outcome)
{
    static const std::pair<QStringView, QStringView> labels[] = {
        {u"sent", u"Sent"},
        {u"failed", u"Refused by WhatsApp"},
        {u"not_configured", u"Not sent — WhatsApp is not configured"},
        {u"skipped_no_context", u"Not sent — missing details (report this to support)"},
    };
    // The match is exact, including case.
    for (const auto &[word, label] : labels) {
        if (word == outcome)
            return label.toString();
    }
    // replace changes the string in place, so it works on a copy: "not_delivered" becomes "not
    // delivered".
    return QString(outcome).replace(u'_', u' ');
}
