// What a save or publish of every client's rota comes to, and the texts the planner shows for it: the
// failure of a save in which some clients failed (failures kept per client id, shown by name), the outcome
// of a publish, and the result bar's message and colour.
#pragma once

#include "app/base/user_facing_error.h"

#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <exception>

/// Ends a save of many clients in which at least one failed; the clients that saved stay saved. Its message
/// is for people (each client's failure as the user may read it).
class RotaSaveFailed : public UserFacingError
{
public:
    struct Failure
    {
        QString clientId;
        QString clientName;
        QString text;
        bool operator==(const Failure &) const = default;
    };

    /// `saved` are client names; both lists are sorted here (names by character code, then ids), so two
    /// clients of one name give two lines.
    RotaSaveFailed(QStringList saved, QList<Failure> failures);

    const QStringList &saved() const { return m_saved; }
    const QList<Failure> &failures() const { return m_failures; }
    /// Each failure as "<name>: <text>" on its own line; then, when some saved, an empty line and
    /// "Saved: <names>.".
    const QString &message() const { return text(); }

private:
    /// Sorts both lists in place and answers the message.
    static QString sortedMessage(QStringList &saved, QList<Failure> &failures);

    QStringList m_saved;
    QList<Failure> m_failures;
};

/// The result of publishing every client: names sorted by character code.
struct PublishOutcome
{
    QStringList published;
    QStringList failed;
    QStringList evidenceIncomplete; ///< published clients whose publish reported missing evidence
    qint64 evidenceMissingTotal = 0;

    bool anyFailed() const { return !failed.isEmpty(); }
    bool anyEvidenceIncomplete() const { return !evidenceIncomplete.isEmpty(); }
    /// Nothing was published: the user declined at the checks.
    static const PublishOutcome &empty();
    /// Sorts the three lists (done once every client has answered).
    void sort();
    bool operator==(const PublishOutcome &) const = default;
};

namespace RotaPublishTexts {

inline constexpr quint32 red = 0xFFF44336;
inline constexpr quint32 orange = 0xFFFF9800;
inline constexpr quint32 green = 0xFF4CAF50;

/// The bar after a publish: `successText` when nothing failed, else who was and was not published, then
/// the missing-evidence note when a published client reported missing evidence.
QString publishResultMessage(const PublishOutcome &outcome, const QString &successText);
/// ARGB: red when a client failed, orange when evidence is missing, green otherwise.
quint32 publishResultColor(const PublishOutcome &outcome);

} // namespace RotaPublishTexts
