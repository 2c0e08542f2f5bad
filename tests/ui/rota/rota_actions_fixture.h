// What the slot-action, sidebar and rota-settings tests share: a window with the shell's app-bar scope for
// the screen under test, the message bar's text, gates that hold a scripted answer until the test opens
// them, and small record builders.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "tests/support/screen_host_fixture.h"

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

/// The shared screen window, a little taller for the planner.
class RotaActionsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    RotaActionsScreenTest() { hostSize = QSize(1300, 900); }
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
