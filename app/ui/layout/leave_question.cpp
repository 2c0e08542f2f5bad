#include "app/ui/layout/leave_question.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

LeaveQuestion *LeaveQuestion::of(QWidget *screen)
{
    return dynamic_cast<LeaveQuestion *>(screen);
}

QCoro::Task<bool> LeaveQuestion::mayLeave(QWidget *screen)
{
    LeaveQuestion *question = of(screen);
    if (!question || !question->hasWorkToLose())
        co_return true;
    const QPointer<QWidget> alive(screen);
    const bool answer = co_await question->confirmLeave();
    // A screen that went away meanwhile has nothing left to keep.
    co_return answer || !alive;
}
