// The window a screen under test goes into: the shell's app-bar scope in a plain window, the preference
// store in memory, the message bar over it, and the dialogs left open closed after each test.
//
//     class GroupsTest : public testsupport::ScreenHostFixture {};
//     TEST_F(GroupsTest, ...)
//     {
//         auto *screen = show(new GroupsScreen(host.get(), &source));
//         EXPECT_EQ(bar(), u"Saved"_s);
//     }
//
// A fixture with a base of its own (the program's back end) takes the window alone, `ScreenHost`.
#pragma once

#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

/// The window and its helpers, for a fixture that already has a base of its own (a back-end fixture):
/// call setUpHost() from SetUp and tearDownHost() from TearDown.
class ScreenHost
{
protected:
    void setUpHost()
    {
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        controller = new ShellAppBarController(host.get());
        scope = new ShellAppBarScope(controller, host.get());
        layout->addWidget(scope);
        host->resize(hostSize);
    }
    /// Closes the window and every dialog left open.
    void tearDownHost()
    {
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                dialogs.append(w);
        host.reset();
        for (const QPointer<QWidget> &w : std::as_const(dialogs))
            delete w.data();
    }

    /// Puts `screen` in the app-bar scope and shows the window.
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

    /// Lets queued events (a finished co_await, a posted relayout) run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    /// The visible dialog named `name` (any type when `D` is QDialog), waited for.
    template<typename D = QDialog>
    static D *dialogNamed(const QString &name)
    {
        D *found = nullptr;
        (void)waitUntil([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *d = qobject_cast<D *>(w); d && d->objectName() == name && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    /// The window's size; a fixture's constructor may change it before SetUp.
    QSize hostSize{1300, 800};
    std::unique_ptr<QWidget> host;
    ShellAppBarController *controller = nullptr;
    ShellAppBarScope *scope = nullptr;
};

class ScreenHostFixture : public ::testing::Test, public ScreenHost
{
protected:
    void SetUp() override
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        setUpHost();
    }
    void TearDown() override
    {
        tearDownHost();
        PreferenceStore::install(nullptr);
    }
};

} // namespace testsupport
