// Applies the program's light or dark theme to the whole application for one test and puts back the
// style sheet, palette, font and style it found when the scope ends, also when an assertion ends the test
// early (the theme also sets the Fusion style and a least font size, which later tests would inherit).
#pragma once

#include "app/ui/theme/shell_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

namespace testsupport {

class AppThemeScope
{
public:
    AppThemeScope()
        : m_app(*qobject_cast<QApplication *>(QCoreApplication::instance()))
        , m_sheet(m_app.styleSheet())
        , m_palette(m_app.palette())
        , m_font(m_app.font())
        , m_style(m_app.style() ? m_app.style()->name() : QString())
    {
    }
    ~AppThemeScope()
    {
        m_app.setStyleSheet(m_sheet);
        if (m_app.style() && !m_style.isEmpty() && m_app.style()->name() != m_style)
            if (QStyle *style = QStyleFactory::create(m_style))
                m_app.setStyle(style);
        m_app.setFont(m_font);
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
    const QFont m_font;
    const QString m_style;
};

} // namespace testsupport
