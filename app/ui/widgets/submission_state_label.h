// The sign-off chip of a shift record (task, checklist, handover): signed off, or auto-submitted and not
// signed off, with the time.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

/// None without a time; otherwise "Auto-submitted 5 Mar, 14:07 — not signed off" or "Signed off 5 Mar, 14:07",
/// the time read in the machine's local zone.
std::optional<QString> submissionStateLabel(bool autoSubmitted, const std::optional<QDateTime> &submittedAt);

class QLabel;

class SubmissionStateLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SubmissionStateLabel)

public:
    explicit SubmissionStateLabel(std::optional<QDateTime> submittedAt, bool autoSubmitted = false,
                                  QWidget *parent = nullptr);

    void setState(std::optional<QDateTime> submittedAt, bool autoSubmitted);
    /// The chip's text; empty while nothing is shown.
    QString text() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
};
