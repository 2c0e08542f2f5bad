// How the statutory notifications register reads what the server worked out: the board's six buckets,
// the day counts, which actions a status offers, the notices and the print summary, and the days a
// person may pick for when something happened. The server computes every deadline; nothing here does.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct DutyOfCandourBoard;
struct NotificationDueBoard;
struct NotificationDueEntry;
struct RegulatoryNotification;

namespace notificationregister {

/// One heading of the deadline board with its entries, in the server's order.
struct Bucket
{
    QString key; ///< "immediate", "overdue", "today", "week", "later", "none"
    QString title;
    QList<NotificationDueEntry> entries;
};

/// The six buckets in board order, empty ones included; only the overdue and the later list are split,
/// by the entry's bucket name.
QList<Bucket> buckets(const NotificationDueBoard &board);

/// "1 day past the deadline", "3 days past the deadline", "Deadline today", "1 day left", "4 days left".
QString daysLabel(qint64 daysRemaining);

enum class Action { prepareForm, markReportable, recordFiling, notReportable, acknowledged };
/// The card's actions for a status, in button order.
QList<Action> actionsFor(const QString &status);
QString actionLabel(Action action);

/// Draft and due notifications stand only on the board; every other status is filed or decided.
bool isSettled(const QString &status);

/// The first text that is set and not empty, else an empty text.
QString firstNonEmpty(std::initializer_list<std::optional<QString>> texts);
/// The board's filing notice, else the first notification's that is not empty, else the built-in one.
QString filingNotice(const std::optional<NotificationDueBoard> &board,
                     const QList<RegulatoryNotification> &notifications);
/// The accreditation notice and the disclaimer of the two boards, the due board's first.
QString accreditationNotice(const std::optional<NotificationDueBoard> &due,
                            const std::optional<DutyOfCandourBoard> &candour);
QString disclaimer(const std::optional<NotificationDueBoard> &due, const std::optional<DutyOfCandourBoard> &candour);

/// A deadline whose instant lies before `nowUtc`, with nothing filed and no decision not to report.
bool isPastDeadlineAndNotFiled(const RegulatoryNotification &notification, const QDateTime &nowUtc);
/// "3 notifications · 2 past deadline and not filed · 1 duty-of-candour record".
QString printSummary(const QList<RegulatoryNotification> &notifications, qsizetype candourRecords,
                     const QDateTime &nowUtc);

/// The days a person may pick for when something happened: 1 January of the UK year two before the
/// present one, up to UK today.
struct DaySpan
{
    QDate first;
    QDate last;
};
DaySpan pickableDays(const QDateTime &nowUtc);
/// The instant a picked UK day stands for: the present instant for UK today, otherwise 12:00 on the UK
/// wall clock of that day (so a machine far ahead of or behind the UK never stores the day before).
QDateTime pickedDayInstant(const QDate &ukDay, const QDateTime &nowUtc);

} // namespace notificationregister
