/*
 * Signs in to a copy of the demo organisation, runs a drawing function once per theme, saves
 * widgets and dialogs as pictures, and catches printed PDFs. One shared session serves all the
 * tests: the first caller builds it, its error must be checked before use, and a test environment
 * ends it after the last test. The service holders and stores are global, so the session and the
 * print catcher install their own and take them out again when destroyed. Pictures go to the
 * folder named in the environment, under a name plus the theme's suffix.
 */
#include "tools/screenshots/screenshot_support.h"

#include "app/main/startup.h"
#include "app/models/bootstrap_credentials.h"
#include "app/models/service_user_model.h"
#include "app/models/staff_user_model.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "platform/delivery/report_printer.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"
#include "server/backend_thread.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace screenshots {

namespace {

// Copies a folder with its subfolders, hidden files included. It expects a fresh target, because
// QFile::copy does not replace a file that is already there.
void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the source is kept: db/x.sqlite lands in db/x.sqlite under the target.
        // Its folder is made first, since QFile::copy does not create one.
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Returns a reference, so shared() can fill the pointer and the test environment can empty it.
std::unique_ptr<DemoSession> &sharedSession()
{
    static std::unique_ptr<DemoSession> session;
    return session;
}

/// Ends the shared session after the last writer, while the services it signed into still exist.
class DemoSessionEnd final : public ::testing::Environment
{
public:
    // If no test asked for the session the pointer is empty and the reset does nothing.
    void TearDown() override { sharedSession().reset(); }
};

// The variable exists to run the registration before main; the test framework owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment *const demoSessionEnd = ::testing::AddGlobalTestEnvironment(new DemoSessionEnd);

} // namespace

QString outputDir()
{
    return qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
}

struct DemoSession::Private
{
    // Declared first and so destroyed last: the folder is removed after the members that work on
    // its files.
    QTemporaryDir data;
    std::unique_ptr<backend::BackendThread> backEnd;
    std::optional<AuthService> auth; ///< made once the back ends are known: it binds the accounts client
    QString error;
    bool signedIn = false;
};

// An unset variable and an empty one count the same; one of either is enough to skip.
bool DemoSession::wanted()
{
    for (const char *name : {"TAVRIN_SCREENSHOT_DIR", "TAVRIN_DEMO_DATA", "TAVRIN_DEMO_EMAIL", "TAVRIN_ORG_PASSWORD"})
        if (qEnvironmentVariable(name).isEmpty())
            return false;
    return true;
}

const char *DemoSession::skipReason()
{
    return "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
}

// A session that failed is kept as well, so later tests see the same error and do not try to sign
// in again.
DemoSession &DemoSession::shared()
{
    if (!sharedSession())
        sharedSession() = std::make_unique<DemoSession>();
    return *sharedSession();
}

// The steps build on each other: data, stores, back ends, sign-in, then the staff logins. The
// first failure ends the constructor and is left in error.
DemoSession::DemoSession() : d(std::make_unique<Private>())
{
    if (!d->data.isValid()) {
        d->error = u"no temporary folder"_s;
        return;
    }
    // The tests write to the organisation, for instance by adding leave, so they work on a copy
    // and leave the given folder as it was.
    copyFolder(qEnvironmentVariable("TAVRIN_DEMO_DATA"), d->data.path());
    // In place before the back ends connect, so the sign-in finds the stores in memory.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    try {
        d->backEnd = Startup::connectBackEnds(StartupOptions{d->data.path()});
        d->auth.emplace();
        testsupport::runTask(d->auth->signInWithEmail(qEnvironmentVariable("TAVRIN_DEMO_EMAIL"),
                                                      qEnvironmentVariable("TAVRIN_ORG_PASSWORD")));
        // Set straight after the sign-in, so the destructor signs out even if a later step fails.
        d->signedIn = true;
        const std::optional<BootstrapCredentials> admin =
            testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
        if (!admin) {
            d->error = u"the demo organisation has no first-login credentials"_s;
            return;
        }
        testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                         admin->seededAdminPassword));
        // The inner call runs to its end first and hands its service users to the outer one.
        testsupport::runTask(RotaApiService::instance().resolveClientIds(
            testsupport::runTask(FirestoreService::instance().fetchServiceUsers())));
        testsupport::runTask(SessionService::instance().loginStaff(
            StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
            false));
    } catch (const std::exception &e) {
        d->error = QString::fromUtf8(e.what());
        return;
    }
    Startup::wireShell(); // the sidebar follows the organisation as in the program
    registerAllScreens();
}

// Signs out while the back ends still run, then drops the services, then the back ends, and the
// stores last.
DemoSession::~DemoSession()
{
    if (d->signedIn)
        testsupport::runTask(d->auth->signOut());
    SessionService::holder().reset();
    ThemeService::holder().reset();
    d->backEnd.reset();
    PreferenceStore::install(nullptr);
    ProtectedStore::install(nullptr);
}

const QString &DemoSession::error() const
{
    return d->error;
}

// Runs light first, then dark, and leaves the application dark. The service can only toggle, so it
// is asked just when its state differs; a second call thus starts by turning it back to light.
// Without a theme service the colours are still applied to the application.
void forEachTheme(const std::function<void(bool dark, const QString &suffix)> &shoot)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        if (ThemeService::holder().hasInstance() && ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        if (app)
            ShellTheme::apply(*app, dark);
        shoot(dark, dark ? u"_dark.png"_s : u"_light.png"_s);
    }
}

void save(QWidget &widget, const QString &name, const QString &suffix)
{
    settle(150);
    widget.grab().save(outputDir() + u'/' + name + suffix);
}

// Takes the area of the window from the screen, frame included, so dialogs lying over it are in
// the picture. Whatever else covers that area is too.
void saveWithDialogs(QWidget &window, const QString &name, const QString &suffix)
{
    settle(150);
    const QRect area = window.frameGeometry();
    window.screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(outputDir() + u'/' + name + suffix);
}

// Polls until a visible dialog has this object name, and returns null when the time runs out. If
// several match, the last one found is returned.
QDialog *openDialog(const QString &name, int ms)
{
    QDialog *found = nullptr;
    testsupport::waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible() && d->objectName() == name)
                    found = d;
            return found != nullptr;
        },
        ms);
    return found;
}

void saveDialog(const QString &name, const QString &file, const QString &suffix)
{
    QDialog *dialog = openDialog(name);
    // On failure this leaves saveDialog alone; the calling test is marked failed but carries on
    // with its next line.
    ASSERT_NE(dialog, nullptr) << name.toStdString();
    settle(300);
    save(*dialog, file, suffix);
    dialog->reject();
    settle(200);
}

void closeDialogs(int ms)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible())
            d->reject();
    settle(ms);
}

// Shared between the catcher and the printer it installs, so the printer can write here whichever
// of them goes first.
struct PrintCatcher::Private
{
    QByteArray bytes;
    QString documentName;
    int taken = 0;
    // The value of taken at the last wait; the difference between the two is what waitForPrint
    // looks for.
    int seen = 0;
};

namespace {

class CatchingPrinter final : public ReportPrinter
{
public:
    explicit CatchingPrinter(std::shared_ptr<PrintCatcher::Private> kept) : m_kept(std::move(kept)) {}
    // Keeps the latest print and overwrites the one before; just the count remembers earlier ones.
    QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) override
    {
        m_kept->bytes = std::move(bytes);
        m_kept->documentName = std::move(documentName);
        ++m_kept->taken;
        co_return;
    }

private:
    std::shared_ptr<PrintCatcher::Private> m_kept;
};

} // namespace

PrintCatcher::PrintCatcher() : d(std::make_shared<Private>())
{
    ReportPrinter::holder().install(std::make_unique<CatchingPrinter>(d));
}

PrintCatcher::~PrintCatcher()
{
    ReportPrinter::holder().reset();
}

bool PrintCatcher::waitForPrint(int ms)
{
    const bool came = testsupport::waitUntil([this] { return d->taken > d->seen; }, ms);
    // Prints that came in before the wait are used up together: after two prints the first wait
    // returns true, and the next one needs a third.
    d->seen = d->taken;
    return came;
}

QByteArray PrintCatcher::bytes() const
{
    return d->bytes;
}

QString PrintCatcher::documentName() const
{
    return d->documentName;
}

// Saves the first page as a picture and, if a print folder is set, the whole PDF too. Does nothing
// when no print was caught.
void PrintCatcher::savePrint(const QString &name) const
{
    if (d->bytes.isEmpty())
        return;
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"print.pdf"_s);
    QFile out(pdf);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(d->bytes);
    // Closed before the converter and the copy read the file, so the bytes are on disk by then.
    out.close();
    // pdftoppm adds the .png ending itself, so the name is passed without one.
    if (!outputDir().isEmpty())
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                                          u"-singlefile"_s, pdf, outputDir() + u'/' + name});
    const QString keep = qEnvironmentVariable("TAVRIN_PRINT_DIR");
    if (!keep.isEmpty()) {
        // Just the last part of the document name is used, so march/rota.pdf is stored as rota.pdf
        // in the folder.
        const QString target = QDir(keep).filePath(QFileInfo(d->documentName).fileName());
        // An earlier print of the same name is removed first, because the copy would fail on it.
        QFile::remove(target);
        QFile::copy(pdf, target);
    }
}

} // namespace screenshots
