// What the three tabs of the Reports screen share: the read-only table, the tool buttons of their busy
// actions, the range button and the failure texts.
#pragma once

#include <QString>

#include <exception>

class BusyAction;
class QAbstractItemModel;
class QObject;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace reportstab {

/// `model` seen with every cell of `column` in bold (a child of `parent`).
QAbstractItemModel *boldColumn(QAbstractItemModel *model, int column, QObject *parent);
/// A table scrolling both ways, no selection, no editing, columns fitted to their contents.
QTableView *table(QAbstractItemModel *model, const QString &objectName, QWidget *parent);
/// The print button: a tool button showing `action` (a turning circle while it prints).
QToolButton *printButton(BusyAction *action, const QString &objectName, QWidget *parent);
/// The filled "Export CSV" button.
QPushButton *exportButton(const QString &objectName, QWidget *parent);
/// The outlined range button with the date-range icon.
QPushButton *rangeButton(const QString &objectName, QWidget *parent);
/// The error's text as the user reads it.
QString failureText(const std::exception_ptr &failure);
/// The columns fitted to their contents again, none wider than `maxWidth` (0: no limit).
void fitColumns(QTableView *view, int lastColumnMaxWidth = 0);

} // namespace reportstab
