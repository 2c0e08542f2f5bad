/*
 * Turns the per-client results of a save or a publish into sorted lists and the text and colour
 * shown for them. A failed save sorts its lists and builds its message once, on construction. A
 * publish outcome is filled by its holder, sorted once complete, and then read separately for the
 * message and the colour.
 */
#include "app/services/core/rota/rota_publish_results.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// The base class is initialised first, so sortedMessage sorts the two parameters by reference
// before they are moved into the members. The members therefore hold the same order as the
// message.
RotaSaveFailed::RotaSaveFailed(QStringList saved, QList<Failure> failures)
    : UserFacingError(sortedMessage(saved, failures))
    , m_saved(std::move(saved))
    , m_failures(std::move(failures))
{
}

QString RotaSaveFailed::sortedMessage(QStringList &saved, QList<Failure> &failures)
{
    std::sort(saved.begin(), saved.end());
    // Clients of one name are ordered by id, and the stable sort leaves several failures of one
    // client in the order they were given.
    std::stable_sort(failures.begin(), failures.end(), [](const Failure &a, const Failure &b) {
        if (a.clientName != b.clientName)
            return a.clientName < b.clientName;
        return a.clientId < b.clientId;
    });
    QStringList lines;
    for (const Failure &f : std::as_const(failures))
        lines << f.clientName + u": "_s + f.text;
    QString message = lines.join(u'\n');
    if (!saved.isEmpty())
        message += u"\n\nSaved: "_s + saved.join(u", "_s) + u'.';
    return message;
}

const PublishOutcome &PublishOutcome::empty()
{
    static const PublishOutcome none;
    return none;
}

void PublishOutcome::sort()
{
    std::sort(published.begin(), published.end());
    std::sort(failed.begin(), failed.end());
    std::sort(evidenceIncomplete.begin(), evidenceIncomplete.end());
}

namespace RotaPublishTexts {

namespace {

QString outcomeMessage(const PublishOutcome &outcome, const QString &successText)
{
    if (outcome.failed.isEmpty())
        return successText;
    const QString failed = outcome.failed.join(u", "_s);
    if (!outcome.published.isEmpty())
        return u"Published to "_s + outcome.published.join(u", "_s) + u". NOT published: "_s + failed
               + u" — those sites are still on their previous rota. Your draft is saved, so you can publish again."_s;
    return u"Nothing was published — "_s + failed
           + u" could not be published. Your draft is saved; those sites are still on their previous rota."_s;
}

} // namespace

QString publishResultMessage(const PublishOutcome &outcome, const QString &successText)
{
    QString text = outcomeMessage(outcome, successText);
    if (outcome.evidenceIncomplete.isEmpty())
        return text;
    // The number counts shifts while the list names clients, so one client may stand for many
    // shifts. The wording follows the number: 1 gives "shift", "its" and "that shift".
    const qint64 n = outcome.evidenceMissingTotal;
    const bool one = n == 1;
    text += u" Note: "_s + QString::number(n) + u' ' + (one ? u"shift"_s : u"shifts"_s) + u" at "_s
            + outcome.evidenceIncomplete.join(u", "_s) + u" went live WITHOUT "_s + (one ? u"its"_s : u"their"_s)
            + u" working-time notice evidence being recorded. The rota IS live — the compliance record for "_s
            + (one ? u"that shift"_s : u"those shifts"_s) + u" needs checking."_s;
    return text;
}

quint32 publishResultColor(const PublishOutcome &outcome)
{
    // A failure outranks missing evidence: when both occur the bar is red, and the evidence note
    // is still part of the message.
    if (outcome.anyFailed())
        return red;
    if (outcome.anyEvidenceIncomplete())
        return orange;
    return green;
}

} // namespace RotaPublishTexts
