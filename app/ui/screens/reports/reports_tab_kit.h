// What the three tabs of the Reports screen share: the read-only table, the bar of their buttons, the tool
// buttons of their busy actions, the export button and its run, the range button and the failure texts.
#pragma once

#include "app/services/core/reports/csv_text.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_action.h"

#include <QPushButton>
#include <QString>
#include <QStringList>

#include <exception>
#include <initializer_list>

class QAbstractItemModel;
class QObject;
class QTableView;
class QToolButton;
class QWidget;
class ReportsSource;

namespace reportstab {

/// The filled "Export CSV" button. While an export runs it reads "Exporting…" beside a turning circle.
class ExportButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportButton)

public:
    explicit ExportButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    void refresh();

    SpinnerFrames m_spinner;
    bool m_busy = false;
};

/// `model` seen with every cell of `column` in bold (a child of `parent`).
QAbstractItemModel *boldColumn(QAbstractItemModel *model, int column, QObject *parent);
/// A table scrolling both ways, no selection, no editing, columns fitted to their contents.
QTableView *table(QAbstractItemModel *model, const QString &objectName, QWidget *parent);
/// The print button: a tool button showing `action` (a turning circle while it prints).
QToolButton *printButton(BusyAction *action, const QString &objectName, QWidget *parent);
/// The filled "Export CSV" button.
ExportButton *exportButton(const QString &objectName, QWidget *parent);
/// Writes `records` under `headings` as `fileName` and shares it through `source`, `button` busy meanwhile
/// (a second press is refused); a failure is reported as `report` says. The window stays live throughout.
QCoro::Task<void> exportRows(QWidget *context, ExportButton *button, ReportsSource &source, QString fileName,
                             CsvRow headings, QList<CsvRow> records, ScreenAction::Report report);
/// `texts` as one CSV record.
CsvRow csvRecord(const QStringList &texts);
/// The bar above a tab's table: `widgets` in a row that carries on in a second one when the window is too
/// narrow for them all.
QWidget *bar(std::initializer_list<QWidget *> widgets, QWidget *parent);
/// The outlined range button with the date-range icon.
QPushButton *rangeButton(const QString &objectName, QWidget *parent);
/// The columns fitted to their contents again, none wider than `maxWidth` (0: no limit).
void fitColumns(QTableView *view, int lastColumnMaxWidth = 0);

} // namespace reportstab
