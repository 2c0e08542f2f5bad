// The root application: the window's content, the theme in force, the app-lock gate above every
// route, and the home view chosen by the cloud sign-in state and the staff session.
#pragma once

#include "app/main/home_route.h"
#include "platform/cloud/cloud_auth.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

class RotaApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaApp)

public:
    explicit RotaApp(QWidget *parent = nullptr);

    static QString applicationTitle();

    HomeRoute route() const { return m_route; }
    QWidget *home() const { return m_home; }

private:
    void applyTheme();
    void refreshHome();
    QWidget *buildHome(HomeRoute route);

    QStackedLayout *m_stack = nullptr;
    QWidget *m_routes = nullptr;
    QPointer<QWidget> m_home;
    std::optional<HomeRoute> m_builtRoute;
    QString m_builtUid;
    HomeRoute m_route = HomeRoute::progress;
};
