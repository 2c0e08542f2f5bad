// Base of the screens the main layout shows: in the expanded frame the screen draws its own title
// bar; in the compact and medium frames it registers its title and actions with the shell app bar
// (once per change of title or actions, after the current event, while it still exists).
#pragma once

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class ShellAppBarController;

class ShellScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ShellScreen(QWidget *parent = nullptr);
    ~ShellScreen() override;

    void setScreenTitle(const QString &title);
    QString screenTitle() const { return m_title; }
    /// Actions shown after the title (the screen keeps ownership).
    void setScreenActions(const QList<QAction *> &actions);
    /// Screens that may be opened outside the main layout use the lenient lookup and then register nothing.
    void setMayLiveOutsideShell(bool lenient) { m_lenient = lenient; }

    /// The area below the screen's own title bar, for the screen's content.
    QVBoxLayout *bodyLayout() const { return m_body; }
    QWidget *ownTitleBar() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildOwnTitleBar();

    struct Mark
    {
        QString title;
        QList<QAction *> actions;
        bool operator==(const Mark &) const = default;
    };

    QString m_title;
    QList<QPointer<QAction>> m_actions;
    bool m_lenient = false;
    std::optional<Mark> m_lastMark;
    QPointer<ShellAppBarController> m_listening;
    QWidget *m_titleBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QHBoxLayout *m_titleActions = nullptr;
    QVBoxLayout *m_body = nullptr;
};
