// tavrin-server: runs the local back end, or makes an organisation account in its data folder.
//   tavrin-server serve --data DIR [--port N] [--project ID] [--workers N]
//   tavrin-server create-org --data DIR --email E   (password from TAVRIN_ORG_PASSWORD, or asked without echo)
//   tavrin-server set-password --data DIR --email E (a new password for that organisation account, read the same way)
#include "server/local_backend.h"
#include "server/rota/rota_server.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

QString serverArgument(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

int serverUsage()
{
    std::fprintf(stderr, "usage:\n"
                         "  tavrin-server serve --data DIR [--port N] [--project ID] [--workers N]\n"
                         "  tavrin-server create-org --data DIR --email E\n"
                         "  tavrin-server set-password --data DIR --email E\n"
                         "    (the password comes from TAVRIN_ORG_PASSWORD, or is asked on the terminal)\n");
    return 2;
}

/// Reads one line from the terminal with echo off. Empty when stdin is not a terminal.
QString serverReadHidden(const char *prompt)
{
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

/// The organisation password from TAVRIN_ORG_PASSWORD, or asked twice on the terminal. Empty (after a
/// message) when there is none or the two differ.
QString serverOrgPassword(const char *prompt)
{
    QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    if (password.isEmpty()) {
        password = serverReadHidden(prompt);
        if (!password.isEmpty() && serverReadHidden("Repeat the password: ") != password) {
            std::fprintf(stderr, "tavrin-server: the passwords do not match\n");
            return {};
        }
    }
    if (password.isEmpty())
        std::fprintf(stderr, "tavrin-server: no password (set TAVRIN_ORG_PASSWORD or run on a terminal)\n");
    return password;
}

int serverCreateOrg(const QStringList &args)
{
    const QString dataDir = serverArgument(args, QStringLiteral("--data"));
    const QString email = serverArgument(args, QStringLiteral("--email"));
    if (dataDir.isEmpty() || email.isEmpty())
        return serverUsage();
    const QString password = serverOrgPassword("Password for the organisation account: ");
    if (password.isEmpty())
        return 1;
    const backend::CreateOrgResult result = backend::createOrganisation(dataDir, email, password);
    if (!result.ok) {
        std::fprintf(stderr, "tavrin-server: the account was not created: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.uid));
    return 0;
}

int serverSetPassword(const QStringList &args)
{
    const QString dataDir = serverArgument(args, QStringLiteral("--data"));
    const QString email = serverArgument(args, QStringLiteral("--email"));
    if (dataDir.isEmpty() || email.isEmpty())
        return serverUsage();
    const QString password = serverOrgPassword("New password for the organisation account: ");
    if (password.isEmpty())
        return 1;
    const backend::CreateOrgResult result = backend::setOrganisationPassword(dataDir, email, password);
    if (!result.ok) {
        std::fprintf(stderr, "tavrin-server: the password was not changed: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("tavrin-server: the password of %s was changed; sign in with the new one\n", qPrintable(email));
    return 0;
}

int serverServe(QCoreApplication &app, const QStringList &args)
{
    backend::BackendOptions options;
    options.dataDir = serverArgument(args, QStringLiteral("--data"));
    if (options.dataDir.isEmpty())
        return serverUsage();
    const QString port = serverArgument(args, QStringLiteral("--port"));
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value > 65535)
            return serverUsage();
        options.port = quint16(value);
    }
    const QString workers = serverArgument(args, QStringLiteral("--workers"));
    if (!workers.isEmpty()) {
        bool ok = false;
        const int value = workers.toInt(&ok);
        if (!ok || value < 1 || value > 256)
            return serverUsage();
        options.workers = value; // request handlers that may run at once
    }
    const QString project = serverArgument(args, QStringLiteral("--project"));
    if (!project.isEmpty())
        options.projectId = project;
    backend::LocalBackend server(options);
    backend::rota::RotaServer rota(server, options.passwordIterations); // the "/v1/ostrail" routes
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "tavrin-server: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("tavrin-server: serving project %s on %s\n", qPrintable(server.projectId()),
                qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    const int status = app.exec();
    server.stop(); // waits for running handlers before the rota routes they call into go
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return serverUsage();
    if (args.at(1) == QLatin1String("serve"))
        return serverServe(app, args);
    if (args.at(1) == QLatin1String("create-org"))
        return serverCreateOrg(args);
    if (args.at(1) == QLatin1String("set-password"))
        return serverSetPassword(args);
    return serverUsage();
}
