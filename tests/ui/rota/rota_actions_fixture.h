// What the slot-action, sidebar and rota-settings tests share: a window with the shell's app-bar scope for
// the screen under test, the message bar's text, gates that hold a scripted answer until the test opens
// them, and small record builders.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace rotaactions {

/// A held answer goes through when the test opens its gate.
class Gate
{
public:
    Gate()
    {
        m_timer->setSingleShot(true);
        m_timer->setInterval(0);
    }
    void open() { m_timer->start(); }
    QCoro::Task<void> wait()
    {
        std::shared_ptr<QTimer> timer = m_timer;
        co_await qCoro(timer.get(), &QTimer::timeout);
    }

private:
    std::shared_ptr<QTimer> m_timer = std::make_shared<QTimer>();
};

class RotaActionsScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        controller = new ShellAppBarController(host.get());
        scope = new ShellAppBarScope(controller, host.get());
        layout->addWidget(scope);
        host->resize(1300, 900);
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                dialogs.append(w);
        host.reset();
        for (const QPointer<QWidget> &w : std::as_const(dialogs))
            delete w.data();
        PreferenceStore::install(nullptr);
    }

    template<typename S>
    S *show(S *screen)
    {
        scope->setScreen(screen);
        host->show();
        return screen;
    }

    /// The text of the message bar over the host window now; empty when none.
    QString bar() const
    {
        const SnackBar *b = SnackBar::current(host.get());
        return b ? b->text() : QString();
    }
    void clearBar() const
    {
        if (SnackBar *b = SnackBar::current(host.get()))
            delete b;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> host;
    ShellAppBarController *controller = nullptr;
    ShellAppBarScope *scope = nullptr;
};

/// The Monday the rota tests plan around.
inline const QDate monday{2026, 6, 8};

/// "{client}_{yyyy-MM-dd}_{pattern}", with "_{position}" from position 1.
inline QString slotOn(const QDate &day, const QString &pattern, const QString &client = QStringLiteral("c1"),
                      int position = 0)
{
    return client + u'_' + day.toString(QStringLiteral("yyyy-MM-dd")) + u'_' + pattern
           + (position > 0 ? u'_' + QString::number(position) : QString());
}

inline EmployeeModel worker(const QString &id, const QString &name, double contracted = 37.5, double minimum = 0,
                            double maximum = 48)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.contractHours = contracted;
    f.minHours = minimum;
    f.maxHours = maximum;
    return EmployeeModel(f);
}

inline ServiceUserModel careClient(const QString &id, const QString &name)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    return ServiceUserModel(f);
}

inline ShiftPattern shiftPattern(const QString &id, const QString &name, const QString &start, const QString &end,
                                 const QString &type = QStringLiteral("standard"))
{
    return ShiftPattern({.id = id,
                         .name = name,
                         .startTime = start,
                         .endTime = end,
                         .colorValue = ShiftPattern::defaultColorValue,
                         .shiftType = type});
}

} // namespace rotaactions
