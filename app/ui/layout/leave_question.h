// The question the main layout asks the shown screen before it leaves it (navigation, sign-out, closing the
// window): a screen holding unsaved work implements LeaveQuestion and answers whether it may be left.
#pragma once

class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

class LeaveQuestion
{
public:
    virtual ~LeaveQuestion() = default;

    /// True while leaving would lose something, so the layout must ask before it leaves.
    virtual bool hasWorkToLose() const = 0;
    /// Asks the user; true when the screen may be left.
    virtual QCoro::Task<bool> confirmLeave() = 0;
    /// The user agreed to leave: the work is given up, so the next leave does not ask again.
    virtual void workGivenUp() = 0;

    /// The question of `screen` when it asks one (a QWidget that implements this interface), else nullptr.
    static LeaveQuestion *of(QWidget *screen);
    /// True at once when `screen` has nothing to lose; otherwise its answer. `screen` may be null.
    static QCoro::Task<bool> mayLeave(QWidget *screen);
};
