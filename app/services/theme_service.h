// The process-wide light/dark theme mode, persisted under "theme_mode".
#pragma once

#include "app/base/service_holder.h"

#include <QObject>

namespace QCoro {
template<typename T>
class Task;
}

class ThemeService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeService)

public:
    enum class Mode { light, dark };

    ThemeService() = default;
    ~ThemeService() override = default;

    static ThemeService &instance();
    static ServiceHolder<ThemeService> &holder();

    /// Light until `load` has run.
    Mode mode() const { return m_mode; }
    bool isDark() const { return m_mode == Mode::dark; }

    /// Reads "theme_mode": dark only when it holds exactly "dark", light otherwise; always notifies.
    QCoro::Task<void> load();
    /// Flips the mode, notifies at once, then stores the new mode. A failed write keeps the new mode
    /// for this run and is not reported.
    QCoro::Task<void> toggle();

Q_SIGNALS:
    void changed();

private:
    Mode m_mode = Mode::light;
};
