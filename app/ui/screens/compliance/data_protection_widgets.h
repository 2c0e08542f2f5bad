// The small pieces the data protection, retention, live-in and regulatory update pages share: cards in a
// tone, chips, plain-text labels, the scrolling column they sit in, and the bar's print and refresh.
#pragma once

#include "app/ui/theme/shell_icon_label.h"

#include <QString>

#include <exception>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ScreenLoad;
class ShellScreen;

namespace dpui {

/// A label showing `text` as plain text (data never becomes markup), word-wrapped, in `role`.
QLabel *text(const QString &text, const QString &role = {}, QWidget *parent = nullptr);
/// A card frame; `tone` is "", "primary" or "error" (the container colours).
QFrame *card(const QString &tone = {}, QWidget *parent = nullptr);
/// A compact chip; `tone` is "", "primary" or "error".
QLabel *chip(const QString &text, const QString &tone = {}, QWidget *parent = nullptr);
/// A section heading.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
/// A scroll area around a fresh page whose column is returned through `column`.
QScrollArea *scrollingColumn(QVBoxLayout **column, const QString &objectName);

/// A card (`tone` as for card()) named `name` and the column inside it: 16 pixels in from the sides,
/// `verticalMargin` from top and bottom, its items `spacing` apart (the style's spacing when negative).
struct Card
{
    QFrame *frame;
    QVBoxLayout *column;
};
Card cardColumn(const QString &name, const QString &tone = {}, int verticalMargin = 12, int spacing = -1);
/// A card with `icon` (none when empty) in `colour` at its top left and the column of its texts beside it.
Card iconCard(const QString &name, const QString &tone, const QString &icon, ShellIconLabel::ColorRole colour,
              int verticalMargin, int iconSize);
/// A row at the foot of `column`: `title`, then `chip`, then free space.
void addTitleRow(QVBoxLayout *column, QLabel *title, QLabel *chip);

/// Takes everything out of `layout` and its inner layouts; the widgets leave the tree at once (nothing
/// finds them) and are deleted once the current event is done.
void clear(QLayout *layout);

/// Print (`printText`, named `printName`) and Refresh (named `refreshName`) on `screen`'s bar; F5 refreshes
/// too unless `loading` says a load runs.
void setPrintAndRefresh(ShellScreen *screen, QAction *print, const QString &printName, const QString &printText,
                        std::function<void()> onPrint, QAction *refresh, const QString &refreshName,
                        std::function<void()> onRefresh, std::function<bool()> loading);
/// The screen's load around a fresh scrolling column (returned through `column`), named `objectName`,
/// failing with `errorMessage` and retrying with `retry`, at the foot of the screen's body.
ScreenLoad *addScrollingLoad(ShellScreen *screen, QVBoxLayout **column, const QString &objectName,
                             const QString &errorMessage, std::function<void()> retry);

/// The letters and digits of `name`, every run of other characters one "-".
QString fileNamePart(const QString &name);

} // namespace dpui
