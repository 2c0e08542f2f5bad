// Esc, or the window's close button, on a record dialog whose fields were changed asks "Discard unsaved changes?"
// before the typing is dropped, as the rota asks before it is left. A dialog left as it opened closes at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QDialog;
namespace QCoro {
template<typename T>
class Task;
}

class DiscardGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscardGuard)

public:
    /// What a dialog holds outside its fields (a picked date range, chosen people), as text to compare.
    using ExtraState = std::function<QStringList()>;

    /// Watches `dialog` (which owns the guard); what its fields (and `extra`) hold now is the unchanged state.
    static DiscardGuard *install(QDialog *dialog, ExtraState extra = {});

    /// Takes what the fields hold now as the unchanged state.
    void markClean();
    /// True when a field holds something other than the unchanged state.
    bool hasChanges() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DiscardGuard(QDialog *dialog, ExtraState extra);
    QStringList fieldValues() const;
    QCoro::Task<void> askThenClose();

    QPointer<QDialog> m_dialog;
    ExtraState m_extra;
    QStringList m_clean;
    bool m_asking = false;
};
