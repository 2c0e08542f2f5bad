// Hangs the staff sidebar (in place of the plain card list) and the conflict panel on every rota screen:
// both are fed from the screen's state with a data revision that changes only when a load, an assignment
// or the legal-rule facts change, so a rebuild of the screen works nothing out again.
#pragma once

#include <QObject>
#include <QPointer>

class RotaConflictPanel;
class StaffSidebarSheet;
class RotaScreen;
class StaffSidebar;

class StaffSidebarWiring final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSidebarWiring)

public:
    /// Adds the extension that builds one wiring per new rota screen.
    static void install();
    /// The wiring of a screen (a child of it), or nullptr.
    static StaffSidebarWiring *of(const RotaScreen *screen);

    explicit StaffSidebarWiring(RotaScreen *screen);

    StaffSidebar *sidebar() const { return m_sidebar; }
    /// The staff sheet of compact and medium windows; null until the window is first that narrow.
    StaffSidebarSheet *sheet() const { return m_sheet; }
    RotaConflictPanel *conflictPanel() const { return m_panel; }
    quint64 revision() const { return m_revision; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dataChanged();
    void push();
    /// The sidebar on expanded windows, the staff sheet over the body on the others.
    void applyFrame();
    void connectSidebar(StaffSidebar *sidebar);

    QPointer<RotaScreen> m_screen;
    StaffSidebar *m_sidebar;
    RotaConflictPanel *m_panel;
    StaffSidebarSheet *m_sheet = nullptr;
    quint64 m_revision = 1;
    quint64 m_pushed = 0;
};
