// The page of a destination whose screen does not exist yet: says so plainly and offers nothing.
#pragma once

#include "app/ui/layout/shell_screen.h"

class PlaceholderScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderScreen)

public:
    PlaceholderScreen(const QString &title, const QString &icon, QWidget *parent = nullptr);

    static QString message();
};
