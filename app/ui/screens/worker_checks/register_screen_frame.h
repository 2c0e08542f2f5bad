// What the sponsorship and extended liability registers build alike: Print and Refresh on the screen's
// bar (below the expanded width the shell's bar gets Print alone), the notice above the sections, the
// section chips, the load around the page, cards and scrolling pages.
//
//     m_bar = RegisterBar(this, u"Print records"_s, u"sponsorship"_s, [this] { printRegister(); },
//                         [this] { load(); });
//     QVBoxLayout *texts = addRegisterNotice(column, u"sponsorshipDisclaimer"_s, content);
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ScreenLoad;
class ShellScreen;

/// The three actions of a register's bar: "print-<name>", "print-<name>-shell" and "refresh-<name>".
class RegisterBar
{
public:
    RegisterBar() = default;
    RegisterBar(ShellScreen *screen, const QString &printText, const QString &name, std::function<void()> onPrint,
                std::function<void()> onRefresh);

    /// Puts Print and Refresh on the screen's bar on an expanded window, Print alone on the shell's bar
    /// otherwise; call it from the screen's resizeEvent.
    void fit(ShellScreen *screen);
    /// Print only while nothing loads or prints, Refresh while nothing loads.
    void refresh(bool loading, bool printing);

    QAction *print = nullptr;
    QAction *shellPrint = nullptr;
    QAction *reload = nullptr;

private:
    bool m_wide = true;
};

/// The notice card ("notice" role, object name `name`) at the foot of `column`, with the info glyph;
/// answers the column its texts go in.
QVBoxLayout *addRegisterNotice(QVBoxLayout *column, const QString &name, QWidget *parent);

/// One checkable chip a section, (object-name suffix, text), named `namePrefix` + suffix, in an exclusive
/// group owned by `owner`, in a row at the foot of `column`. A click calls `choose` with the chip's index,
/// also on the chosen chip (`clicked` rather than a change of the group).
QButtonGroup *addSectionChips(QVBoxLayout *column, const QString &namePrefix,
                              const QList<std::pair<QString, QString>> &chips, QWidget *owner,
                              std::function<void(int)> choose);

/// The screen's load around `content`, its retry button reading "Try again", at the foot of its body.
ScreenLoad *addRegisterLoad(ShellScreen *screen, QWidget *content, std::function<void()> retry);

/// A label in `role` (none: plain) named `name`, its text selectable and copied with the mouse.
QLabel *registerLabel(const QString &text, const QString &role, QWidget *parent, const QString &name = {});

/// A frame in the "card" role named `name`.
QFrame *registerCard(const QString &name, QWidget *parent);
/// A frameless, resizing scroll area around `content`.
QScrollArea *registerScrollPage(QWidget *content);

/// The detail card a register shows beside its list: a "card" frame named `name`, a header row, a
/// divider, and a scrolling body whose column (`lines`, `spacing` apart) the caller fills.
struct RegisterDetailCard
{
    QFrame *frame;
    QHBoxLayout *header;
    QVBoxLayout *lines;
};
RegisterDetailCard registerDetailCard(const QString &name, int spacing, int minimumWidth);
