// What the rota body shows while the scheduler runs on its worker thread: the progress of the run and a
// Cancel that stops it. AutoFillRun::result awaits a run's end.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"

#include <QWidget>

#include <optional>

class AutoScheduleRunner;
class QLabel;
class QProgressBar;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

class AutoFillProgressView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoFillProgressView)

public:
    explicit AutoFillProgressView(QWidget *parent = nullptr);

    /// Follows `runner` from 0 %; Cancel asks it to stop. One runner at a time.
    void follow(AutoScheduleRunner *runner, const QString &caption);
    QPushButton *cancelButton() const { return m_cancel; }
    int percent() const;

private:
    QLabel *m_caption;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QMetaObject::Connection m_progress;
    QMetaObject::Connection m_cancelled;
};

namespace AutoFillRun {
/// The answer of the run `runner` is doing now; none when it was cancelled or the runner went.
QCoro::Task<std::optional<ScheduleResult>> result(AutoScheduleRunner *runner);
} // namespace AutoFillRun
