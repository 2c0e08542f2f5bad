/*
 * Holds one light or dark mode for the whole process and keeps the settings in step with it:
 * `load` takes over the stored mode, `toggle` writes the new one back. A std::exception from the
 * settings is logged and goes no further.
 */
#include "app/services/theme_service.h"

#include "app/services/app_settings.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <exception>

using namespace Qt::StringLiterals;

ServiceHolder<ThemeService> &ThemeService::holder()
{
    static ServiceHolder<ThemeService> h(AppServices::Tier::services, [] { return std::make_unique<ThemeService>(); });
    return h;
}

ThemeService &ThemeService::instance()
{
    return holder().instance();
}

QCoro::Task<void> ThemeService::load()
{
    std::optional<QString> stored;
    try {
        stored = AppSettings::themeMode.stored();
    } catch (const std::exception &e) {
        qDebug() << "ThemeService: could not read the theme mode:" << e.what();
    }
    // A failed read leaves `stored` empty and so ends in light, like a missing value.
    m_mode = (stored && *stored == u"dark"_s) ? Mode::dark : Mode::light;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> ThemeService::toggle()
{
    m_mode = m_mode == Mode::dark ? Mode::light : Mode::dark;
    Q_EMIT changed();
    try {
        AppSettings::themeMode.set(m_mode == Mode::dark ? u"dark"_s : u"light"_s);
    } catch (const std::exception &e) {
        // The new mode stays in force for this run; the next start shows the last stored one.
        qDebug() << "ThemeService: could not store the theme mode:" << e.what();
    }
    co_return;
}
