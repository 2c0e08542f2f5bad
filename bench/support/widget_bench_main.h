// The main of a bench of screens: an offscreen display unless one is named, the application object, an
// in-memory preference store, then the cases asked for.
#pragma once

#include "platform/stores/memory_preference_store.h"
#include "platform/stores/preference_store.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace benchkit {

inline int widgetBenchMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PreferenceStore::install(nullptr);
    return 0;
}

} // namespace benchkit
