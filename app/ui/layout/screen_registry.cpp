/*
 * Keeps one map for the whole process from a destination to the factory that builds its screen.
 * build falls back to PlaceholderScreen in three cases: no entry, an empty factory, or a factory
 * that returns nullptr.
 */
#include "app/ui/layout/screen_registry.h"

#include "app/ui/layout/placeholder_screen.h"

#include <QHash>

namespace {
QHash<int, ScreenRegistry::Factory> &screenRegistryFactories()
{
    // Created on first use, so it exists however early a registration runs.
    static QHash<int, ScreenRegistry::Factory> factories;
    return factories;
}
} // namespace

void ScreenRegistry::registerScreen(AppScreen screen, Factory factory)
{
    // Registering a screen a second time replaces its earlier factory.
    screenRegistryFactories().insert(static_cast<int>(screen), std::move(factory));
}

void ScreenRegistry::unregisterScreen(AppScreen screen)
{
    screenRegistryFactories().remove(static_cast<int>(screen));
}

bool ScreenRegistry::hasScreen(AppScreen screen)
{
    return screenRegistryFactories().contains(static_cast<int>(screen));
}

QWidget *ScreenRegistry::build(const ScreenContext &context, QWidget *parent)
{
    const auto found = screenRegistryFactories().constFind(static_cast<int>(context.screen));
    if (found != screenRegistryFactories().constEnd() && *found) {
        if (QWidget *built = (*found)(context, parent))
            return built;
    }
    return new PlaceholderScreen(context.label, appScreenInfo(context.screen).icon, parent);
}
