// What the screenshot writers share: where pictures go, the demo organisation signed in over a copy of
// its data folder, the two themes in turn, and waiting for a screen to settle before a grab.
//
// The writers are gtest cases in the tavrin-screenshots program (not a test layer: nothing here checks
// behaviour). Each skips unless TAVRIN_SCREENSHOT_DIR is set; those on the demo organisation also need
// TAVRIN_DEMO_DATA (a folder filled by tavrin-demo-org), TAVRIN_DEMO_EMAIL and TAVRIN_ORG_PASSWORD.
// Run under a virtual display with QT_QPA_PLATFORM=xcb to see overlays over their window:
//   TAVRIN_SCREENSHOT_DIR=docs/screenshots TAVRIN_DEMO_DATA=... xvfb-run -a build/tools/tavrin-screenshots
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

class QDialog;

namespace screenshots {

/// TAVRIN_SCREENSHOT_DIR, or empty when no pictures are asked for.
QString outputDir();

/// The demo organisation over a private copy of TAVRIN_DEMO_DATA: the program's back ends started on
/// it, the organisation account and its administrator signed in (office staff on the rota server, the
/// staff session as a manager), the clients resolved, in-memory preference and protected stores, the
/// theme service, and every screen registered. One per process (the accounts and rota-server clients
/// are process-wide): the first writer that asks starts it, the others share it, and it is undone when
/// the writers are done.
class DemoSession
{
public:
    /// The process's session, started on first use.
    static DemoSession &shared();

    /// Whether the four variables the demo writers need are all set.
    static bool wanted();
    /// The text a writer skips with when `wanted()` is false.
    static const char *skipReason();

    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession &) = delete;
    DemoSession &operator=(const DemoSession &) = delete;

    /// Empty when the session is up; else why not.
    const QString &error() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Runs `shoot` once in the light theme and once in the dark one (theme service and style sheet both
/// switched), with the file-name suffix of each ("_light.png", "_dark.png").
void forEachTheme(const std::function<void(bool dark, const QString &suffix)> &shoot);

/// Lets pending paints and late answers land.
inline void settle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

/// Grabs `widget` into outputDir() as `name` + `suffix`, after a short settle.
void save(QWidget &widget, const QString &name, const QString &suffix);

/// Grabs the screen area of `window` into outputDir(), so dialogs open over it (windows of their own)
/// are in the picture.
void saveWithDialogs(QWidget &window, const QString &name, const QString &suffix);

/// The visible dialog (a window of its own) named `name`, waited for up to `ms`; nullptr when none came.
QDialog *openDialog(const QString &name, int ms = 8000);
/// Grabs the dialog named `name` once it shows, as `file` + `suffix`, and closes it (rejected).
void saveDialog(const QString &name, const QString &file, const QString &suffix);
/// Rejects every visible dialog, then lets the window settle for `ms`.
void closeDialogs(int ms = 200);

/// While it lives, what the screens print is kept here instead of opening the preview (the system's
/// printer is put back when it goes).
class PrintCatcher
{
public:
    PrintCatcher();
    ~PrintCatcher();
    PrintCatcher(const PrintCatcher &) = delete;
    PrintCatcher &operator=(const PrintCatcher &) = delete;

    /// Waits up to `ms` for a print after the last one taken; true when one came.
    bool waitForPrint(int ms = 15000);
    /// The last print: its bytes and the document name it was handed with.
    QByteArray bytes() const;
    QString documentName() const;
    /// Writes the last print's first page into outputDir() as `name`.png, and, when TAVRIN_PRINT_DIR is
    /// set, the whole document there under its own name (to read it back with pdfinfo and pdftotext).
    void savePrint(const QString &name) const;

    /// What the installed printer fills in (it outlives neither side).
    struct Private;

private:
    std::shared_ptr<Private> d;
};

/// The first child of `root` of type W, waited for up to `ms`; nullptr when none came.
template<typename W>
W *waitForChild(QWidget &root, int ms = 5000)
{
    W *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = root.findChild<W *>()) != nullptr; }, ms))
        return nullptr;
    return found;
}

} // namespace screenshots
