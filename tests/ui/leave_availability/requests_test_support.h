// A window with the shell's app-bar scope for the request queues under test, the message bar over it,
// and a way to wait for a dialog of a given type.
#pragma once

#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace requeststest {

class RequestsScreenTest : public ::testing::Test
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
        host->resize(1300, 800);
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

    /// The visible dialog named `name` (any type when `D` is QDialog), waited for.
    template<typename D = QDialog>
    static D *dialogNamed(const QString &name)
    {
        D *found = nullptr;
        (void)testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *d = qobject_cast<D *>(w); d && d->objectName() == name && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<QWidget> host;
    ShellAppBarController *controller = nullptr;
    ShellAppBarScope *scope = nullptr;
};

} // namespace requeststest
