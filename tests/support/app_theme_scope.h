// Applies the program's light or dark theme to the whole application for one test and puts back the
// style sheet and palette it found when the scope ends, also when an assertion ends the test early.
#pragma once

#include "app/ui/theme/shell_theme.h"

#include <QApplication>
#include <QPalette>
#include <QString>

namespace testsupport {

class AppThemeScope
{
public:
    AppThemeScope()
        : m_app(*qobject_cast<QApplication *>(QCoreApplication::instance()))
        , m_sheet(m_app.styleSheet())
        , m_palette(m_app.palette())
    {
    }
    ~AppThemeScope()
    {
        m_app.setStyleSheet(m_sheet);
        m_app.setPalette(m_palette);
    }
    AppThemeScope(const AppThemeScope &) = delete;
    AppThemeScope &operator=(const AppThemeScope &) = delete;

    void apply(bool dark) { ShellTheme::apply(m_app, dark); }
    QApplication &app() const { return m_app; }

private:
    QApplication &m_app;
    const QString m_sheet;
    const QPalette m_palette;
};

} // namespace testsupport
