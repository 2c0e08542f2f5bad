#include "app/ui/screens/reports/reports_tab_kit.h"

#include "app/services/logger_service.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace reportstab {

namespace {

class BoldColumnProxy final : public QIdentityProxyModel
{
public:
    BoldColumnProxy(int column, QObject *parent) : QIdentityProxyModel(parent), m_column(column) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::FontRole && index.column() == m_column) {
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
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(22, 22));
    return button;
}

QPushButton *exportButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(u"Export CSV"_s, parent);
    button->setObjectName(objectName);
    button->setIcon(ShellIcons::icon(u"upload_file"_s, ShellTheme::current().onPrimary, 18));
    button->setProperty("variant", u"filled"_s);
    return button;
}

QPushButton *rangeButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(ShellIcons::icon(u"date_range"_s, ShellTheme::current().primary, 20));
    return button;
}

QString failureText(const std::exception_ptr &failure)
{
    return LoggerService::describe(failure);
}

void fitColumns(QTableView *view, int lastColumnMaxWidth)
{
    view->resizeColumnsToContents();
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        view->setColumnWidth(c, view->columnWidth(c) + 24);
    if (lastColumnMaxWidth > 0 && columns > 0 && view->columnWidth(columns - 1) > lastColumnMaxWidth)
        view->setColumnWidth(columns - 1, lastColumnMaxWidth);
}

} // namespace reportstab
