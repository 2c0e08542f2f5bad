// Recording that a published shift was called off, shortened or moved, with the notice the worker was
// given: the dialog that collects the change and the flow from the slot's candidate picker. The new times
// are UK wall-clock readings, sent as UTC instants whatever the machine's own zone.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class RotaScreen;
struct CancelShiftResult;

namespace QCoro {
template<typename T>
class Task;
}

/// What the dialog returns.
struct CancelShiftDecision
{
    QString kind;                        ///< "cancelled", "curtailed" or "moved"
    std::optional<UkWallClock> newStart; ///< both present exactly when the kind needs new times
    std::optional<UkWallClock> newEnd;
    QString reason; ///< trimmed, possibly empty
};

namespace ShiftCancellation {

/// True for "curtailed" and "moved" only.
bool requiresNewTimes(const QString &kind);
/// The explainer under the selector; any unknown kind reads as "cancelled".
QString explainer(const QString &kind);
/// "HH:mm" (hour 9 when it does not read, minute 0) on the day plus `days`.
UkWallClock seed(const QDate &day, const QString &time, int days);
/// The seeded new start and end: the pattern's times (09:00 to 17:00 without one), the end on the next
/// day when it would not be after the start.
std::pair<UkWallClock, UkWallClock> seededTimes(const QDate &day, const std::optional<ShiftPattern> &pattern);
/// True when `a` reads later than `b`.
bool isAfter(const UkWallClock &a, const UkWallClock &b);
/// The confirmation text after a recorded change.
QString cancellationSummary(const CancelShiftResult &result, const QString &staffName);

QCoro::Task<void> showCancelShiftDialog(QPointer<RotaScreen> screen, QString slotId, QString clientId);
/// Registers the cancellation handler of the candidate picker.
void install();

} // namespace ShiftCancellation

class CancelShiftDialog final : public QDialog
{
    Q_OBJECT

public:
    CancelShiftDialog(const QString &slotLabel, const QString &staffName, const QDate &shiftDate,
                      const std::optional<ShiftPattern> &pattern, QWidget *parent = nullptr);
    ~CancelShiftDialog() override;

    const std::optional<CancelShiftDecision> &decision() const { return m_decision; }
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    /// As a pick of either time would leave them.
    void setTimes(const UkWallClock &start, const UkWallClock &end);
    UkWallClock newStart() const { return m_newStart; }
    UkWallClock newEnd() const { return m_newEnd; }
    bool timesValid() const;

private:
    void refresh();
    void pick(bool start);

    QDate m_date;
    QString m_kind = QStringLiteral("cancelled");
    UkWallClock m_newStart;
    UkWallClock m_newEnd;
    std::optional<CancelShiftDecision> m_decision;
    QLabel *m_explainer = nullptr;
    QWidget *m_times = nullptr;
    QLabel *m_startText = nullptr;
    QLabel *m_endText = nullptr;
    QLabel *m_timesError = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QPushButton *m_confirm = nullptr;
};
