/*
 * Supplies the parts the report tabs are assembled from: the button bar, the table view with its
 * column fitting and bold column, and the CSV export run. The builder functions return widgets
 * owned by the parent passed in, and leave signals and enabled states to the tab. exportRows()
 * ties ExportButton to ScreenAction: the button shows a spinner from the start of the run until it
 * ends, and a second run on the same button is refused meanwhile.
 */
#include "app/ui/screens/reports/reports_tab_kit.h"

#include "app/services/logger_service.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/flow_layout.h"

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportstab {

namespace {

// Makes one column bold without the source model knowing about fonts; other roles and columns pass
// straight through.
class BoldColumnProxy final : public QIdentityProxyModel
{
public:
    BoldColumnProxy(int column, QObject *parent) : QIdentityProxyModel(parent), m_column(column) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::FontRole && index.column() == m_column) {
            // Only the weight is set. Qt's item delegate resolves this font against the view's, so
            // family and size still come from the table.
            QFont bold;
            bold.setBold(true);
            return QVariant::fromValue(bold);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    int m_column;
};

} // namespace

QAbstractItemModel *boldColumn(QAbstractItemModel *model, int column, QObject *parent)
{
    auto *proxy = new BoldColumnProxy(column, parent);
    // The proxy belongs to `parent`, but setSourceModel() does not take over `model`, which needs
    // an owner of its own.
    proxy->setSourceModel(model);
    return proxy;
}

QTableView *table(QAbstractItemModel *model, const QString &objectName, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setMinimumSectionSize(96);
    return view;
}

QToolButton *printButton(BusyAction *action, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    // The button takes its icon, tooltip and enabled state from the action, so a tab switches the
    // action and leaves the button alone.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(22, 22));
    return button;
}

// The spinner redraws through refresh(), which therefore has to be cheap and repeatable: it sets
// text and icon from m_busy alone.
ExportButton::ExportButton(QWidget *parent) : QPushButton(parent), m_spinner([this] { refresh(); }, this)
{
    setProperty("variant", u"filled"_s);
    refresh();
}

void ExportButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    // Set before the spinner is switched, so that a redraw it triggers already shows the new
    // state.
    m_busy = busy;
    m_spinner.setRunning(busy);
    refresh();
}

void ExportButton::refresh()
{
    setText(m_busy ? u"Exporting…"_s : u"Export CSV"_s);
    if (!m_busy) {
        setIcon(ShellIcons::icon(u"upload_file"_s, ShellTheme::current().onPrimary, 18));
        return;
    }
    // The circle in the ink of a disabled filled button: a running export holds the button off.
    setIcon(m_spinner.icon(ShellTheme::current().subdued, 18, 14));
}

ExportButton *exportButton(const QString &objectName, QWidget *parent)
{
    auto *button = new ExportButton(parent);
    button->setObjectName(objectName);
    return button;
}

QCoro::Task<void> exportRows(QWidget *context, ExportButton *button, ReportsSource &source, QString fileName,
                             CsvRow headings, QList<CsvRow> records, ScreenAction::Report report)
{
    if (ScreenAction::isRunning(button))
        co_return;
    // The tab and its button can be deleted while the file is written, hence the guarded pointer
    // for the step after the wait.
    const QPointer<ExportButton> held(button);
    ReportsSource *writer = &source;
    // The captures live in this lambda object, not in the coroutine it starts. Keeping it in the
    // named local `task` holds them until the run has ended. The source is captured as a pointer
    // and must outlive the run.
    const std::function<QCoro::Task<void>()> task = [writer, fileName, headings, records]() -> QCoro::Task<void> {
        co_await writer->exportCsv(fileName, headings, records);
    };
    button->setBusy(true);
    // The run is named first: GCC 12 can destroy a temporary built inside the co_await twice.
    QCoro::Task<bool> running = ScreenAction::run(context, task, std::move(report), button);
    co_await std::move(running);
    if (held)
        held->setBusy(false);
}

CsvRow csvRecord(const QStringList &texts)
{
    CsvRow record;
    record.reserve(texts.size());
    for (const QString &text : texts)
        record.append(text);
    return record;
}

QWidget *bar(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"reportFilterBar"_s);
    auto *flow = new FlowLayout(8, 8, row);
    flow->setContentsMargins(0, 0, 0, 0);
    // The row lays its items from the top: each as tall as the tallest, a check box's text sits level with
    // the buttons' labels.
    int height = 0;
    // The first pass finds the tallest hint, the second applies it: hints of 28, 34 and 30 give
    // all three a minimum of 34. Heights are measured once, when the bar is built, and the list
    // must hold no null.
    for (QWidget *widget : widgets)
        height = std::max(height, widget->sizeHint().height());
    for (QWidget *widget : widgets) {
        widget->setMinimumHeight(height);
        flow->addWidget(widget);
    }
    return row;
}

// Created without text; RangeReportTab::refreshControls() writes the range on it.
QPushButton *rangeButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(ShellIcons::icon(u"date_range"_s, ShellTheme::current().primary, 20));
    return button;
}

void fitColumns(QTableView *view, int lastColumnMaxWidth)
{
    // Measures the rows present now, so call it again after the rows have changed.
    view->resizeColumnsToContents();
    const int columns = view->model() ? view->model()->columnCount() : 0;
    // Room is added before the cap is applied. With a cap of 320, a last column measured at 300
    // grows to 324 and is cut to 320, while an earlier one of the same width keeps 324.
    for (int c = 0; c < columns; ++c)
        view->setColumnWidth(c, view->columnWidth(c) + 24);
    // A cap of zero or less means none, and the test on `columns` keeps a view without columns
    // from asking for column -1. Text beyond the cap is elided, as table() sets up.
    if (lastColumnMaxWidth > 0 && columns > 0 && view->columnWidth(columns - 1) > lastColumnMaxWidth)
        view->setColumnWidth(columns - 1, lastColumnMaxWidth);
}

} // namespace reportstab
