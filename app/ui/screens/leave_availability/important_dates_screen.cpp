#include "app/ui/screens/leave_availability/important_dates_screen.h"

#include "app/models/employee_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/date_text.h"
#include "app/services/core/text_notifier.h"
#include "app/services/live/live_value.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/ui/screens/leave_availability/important_dates_source.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QString importantDatesEmptyText()
{
    ChildEntityLabel &words = ChildEntityLabel::instance();
    return u"No "_s + words.pluralLower() + u" yet. Add one on the "_s + words.plural().value()
           + u" screen to record important dates against it."_s;
}

QString embeddedCardTitle(const ImportantDateModel &d)
{
    if (d.endDate())
        return d.type() + u" - "_s + DateText::format(d.date().date(), DateText::DayMonthPadded, DateText::British)
               + u" to "_s + DateText::format(d.endDate()->date(), DateText::DayPadded, DateText::British);
    return d.type() + u" - "_s + DateText::format(d.date().date(), DateText::DayPadded, DateText::British);
}

QString embeddedCardLines(const ImportantDateModel &d)
{
    QStringList lines;
    if (!d.requirement().trimmed().isEmpty())
        lines << u"Requires: "_s + d.requirement().trimmed();
    if (!d.description().trimmed().isEmpty())
        lines << d.description().trimmed();
    if (!d.assignedStaffIds().isEmpty())
        lines << u"Assigned: "_s + QString::number(d.assignedStaffIds().size()) + u" Staff"_s;
    return lines.join(u'\n');
}

} // namespace

// --- the embedded manager ------------------------------------------------------------------------

ImportantDatesManager::ImportantDatesManager(ServiceUserModel client, ImportantDatesSource &source,
                                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_client(std::move(client))
    , m_source(source)
    , m_onChanged(std::move(onChanged))
    , m_model(new RecordTableModel<ImportantDateModel>(
          [](const ImportantDateModel &d) { return d.id(); },
          {{u"Date"_s, [](const ImportantDateModel &d) { return QVariant(embeddedCardTitle(d)); }}}, this))
    , m_list(teamscreens::makeTileList(u"embeddedImportantDates"_s))
    , m_pages(new QStackedWidget(this))
    , m_print(new BusyAction(u"print"_s, u"Print Important Dates"_s, this))
{
    setObjectName(u"importantDatesManager"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_print->setObjectName(u"printEmbeddedImportantDates"_s);
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    auto *add = new QAction(u"Add Important Date"_s, this);
    add->setObjectName(u"addEmbeddedImportantDate"_s);
    add->setIcon(ShellIcons::icon(u"add"_s, palette().color(QPalette::WindowText)));
    connect(add, &QAction::triggered, this, [this] { addOrEditDate(std::nullopt); });

    auto *cards = new QWidget(m_pages);
    auto *cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    cardsLayout->setSpacing(0);
    cardsLayout->addWidget(
        importantdates::makeBar(u"Important Dates for "_s + m_client.name(), u"embeddedImportantDatesBar"_s,
                                {new HelpButton(importantdates::helpTopic(), this), m_print, add}, cards));
    m_model->setRoleData(TileRoles::avatar,
                         [](const ImportantDateModel &d) { return QVariant(d.type().left(1).toUpper()); });
    m_model->setRoleData(TileRoles::subtitle,
                         [](const ImportantDateModel &d) { return QVariant(embeddedCardLines(d)); });
    m_model->setRoleData(TileRoles::buttons,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"delete"_s}); });
    m_model->setRoleData(TileRoles::buttonTips,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"Delete"_s}); });
    m_model->setRoleData(TileRoles::buttonColors,
                         [](const ImportantDateModel &) { return QVariant(QStringList{u"error"_s}); });
    m_list->setModel(m_model);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Important Dates"_s);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            addOrEditDate(m_model->at(index.row()));
    });
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (index.isValid())
            deleteDate(m_model->at(index.row()));
    });
    cardsLayout->addWidget(m_list, 1);
    m_pages->addWidget(cards);
    auto *empty = new EmptyState(
        u"event"_s, u"No Important Dates configured"_s, QString(), u"Add Important Date"_s,
        [this] { addOrEditDate(std::nullopt); }, m_pages);
    empty->setObjectName(u"embeddedImportantDatesEmpty"_s);
    m_pages->addWidget(empty);

    m_load = new ScreenLoad(m_pages, {}, this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    load();
}

ImportantDatesManager::~ImportantDatesManager() = default;

QCoro::Task<void> ImportantDatesManager::load()
{
    QPointer<ImportantDatesManager> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    try {
        const QList<ImportantDateModel> dates = co_await importantdates::loadClientDates(m_client, m_source);
        if (!self || !ticket.current())
            co_return;
        m_dates = dates;
        m_model->setRecords(dates);
        m_pages->setCurrentIndex(dates.isEmpty() ? 1 : 0);
        m_load->finish(ticket, true);
    } catch (...) {
        if (self)
            m_load->fail(ticket, u"Could not load important dates for "_s + m_client.name() + u": "_s
                                     + LoggerService::describeForUser(std::current_exception()));
    }
}

QCoro::Task<void> ImportantDatesManager::saveDate(ImportantDateModel date)
{
    QPointer<ImportantDatesManager> self(this);
    const QString siteId = OrgDirectory::instance().brokerClientId(m_client.id());
    if (date.id().isEmpty())
        co_await m_source.createImportantDate(siteId, date);
    else
        co_await m_source.updateImportantDate(siteId, date);
    if (!self)
        co_return;
    if (m_onChanged)
        m_onChanged();
    load();
}

ImportantDateDialog *ImportantDatesManager::addOrEditDate(std::optional<ImportantDateModel> date)
{
    auto *dialog = new ImportantDateDialog(
        std::move(date), [this](ImportantDateModel d) { return saveDate(std::move(d)); }, this);
    [](ImportantDateDialog *d) -> QCoro::Task<void> { co_await DialogAwait::openAndAwait(d); }(dialog);
    return dialog;
}

QCoro::Task<void> ImportantDatesManager::deleteDate(ImportantDateModel date)
{
    QPointer<ImportantDatesManager> self(this);
    try {
        co_await m_source.deleteImportantDate(OrgDirectory::instance().brokerClientId(m_client.id()), date.id());
        if (!self)
            co_return;
        if (m_onChanged)
            m_onChanged();
        load();
    } catch (...) {
        if (self)
            SnackBar::show(this, u"Failed to delete important date: "_s
                                     + LoggerService::describeForUser(std::current_exception()));
    }
}

QCoro::Task<void> ImportantDatesManager::printReport()
{
    QPointer<ImportantDatesManager> self(this);
    if (m_print->isBusy())
        co_return;
    m_print->setBusy(true);
    try {
        co_await importantdates::printImportantDatesReport(m_client, m_dates, m_source);
    } catch (...) {
        if (self)
            SnackBar::show(this,
                           u"Error generating PDF: "_s + LoggerService::describeForUser(std::current_exception()));
    }
    if (self)
        m_print->setBusy(false);
}

// --- the screen ----------------------------------------------------------------------------------

ImportantDatesScreen::ImportantDatesScreen(std::optional<QString> openClientId, QWidget *parent,
                                           ImportantDatesSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : ImportantDatesSource::instance())
    , m_openClientId(std::move(openClientId))
    , m_model(new RecordTableModel<ServiceUserModel>(
          [](const ServiceUserModel &c) { return c.id(); },
          {{u"Name"_s, [](const ServiceUserModel &c) { return QVariant(c.name()); }}}, this))
    , m_list(teamscreens::makeTileList(u"importantDateClients"_s))
{
    setObjectName(u"importantDatesScreen"_s);
    setScreenTitle(u"Important Dates"_s);

    m_model->setRoleData(TileRoles::subtitle, [this](const ServiceUserModel &c) {
        const QString count = m_counts ? QString::number(m_counts->value(c.id(), 0)) : u"…"_s;
        return QVariant(count + u" important dates"_s);
    });
    m_model->setRoleData(TileRoles::chevron, [](const ServiceUserModel &) { return QVariant(true); });
    m_model->setRoleData(TileRoles::selected, [this](const ServiceUserModel &c) {
        return QVariant(m_selected && m_selected->id() == c.id() && ScreenSizeOf::of(this) == ScreenSize::expanded);
    });
    m_list->setModel(m_model);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setAccessibleName(u"Important Dates"_s);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openClient(m_model->at(index.row()));
    });

    m_load = new ScreenLoad(m_list, {.emptyIcon = u"event_note"_s, .emptyTitle = importantDatesEmptyText()}, this);
    m_load->setRetry([this] { subscribe(); });
    m_listPane = new QWidget(this);
    m_listPane->setObjectName(u"importantDateClientPane"_s);
    auto *listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_load);

    m_detailPane = new QWidget(this);
    m_detailPane->setObjectName(u"importantDateDetailPane"_s);
    auto *detailLayout = new QVBoxLayout(m_detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailStack = new QStackedWidget(m_detailPane);
    m_noSelection = new QLabel(m_detailStack);
    m_noSelection->setObjectName(u"importantDateNoSelection"_s);
    m_noSelection->setProperty("role", u"subdued"_s);
    m_noSelection->setAlignment(Qt::AlignCenter);
    m_detailStack->addWidget(m_noSelection);
    detailLayout->addWidget(m_detailStack, 1);

    auto *divider = dividerLine(this, Qt::Vertical);
    m_divider = divider;
    auto *split = new QHBoxLayout();
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(m_listPane);
    split->addWidget(divider);
    split->addWidget(m_detailPane, 1);
    bodyLayout()->addLayout(split, 1);

    subscribe();
    arrange();
}

ImportantDatesScreen::~ImportantDatesScreen() = default;

void ImportantDatesScreen::registerForImportantDates()
{
    ScreenRegistry::registerScreen(AppScreen::importantDates,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       return new ImportantDatesScreen(context.pendingImportantDatesClient, parent);
                                   });
}

void ImportantDatesScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    arrange();
}

void ImportantDatesScreen::subscribe()
{
    delete m_live.data();
    LiveValue<QList<ServiceUserModel>> *live = nullptr;
    const QString prefix = u"Could not load "_s + ChildEntityLabel::instance().pluralLower() + u": "_s;
    try {
        live = OrgDirectory::instance().liveClients(this);
    } catch (...) {
        m_load->fail(m_load->begin(), prefix + LoggerService::describeForUser(std::current_exception()));
        return;
    }
    m_live = live;
    connect(live, &LiveValueSignals::failed, this,
            [this, prefix](const QString &error) { m_load->fail(m_load->begin(), prefix + error); });
    m_load->follow<QList<ServiceUserModel>>(live, [this](const QList<ServiceUserModel> &clients) {
        m_clients = clients;
        m_model->setRecords(clients);
        if (auto *title = m_load->findChild<QLabel *>(u"emptyStateTitle"_s))
            title->setText(importantDatesEmptyText());
        if (!clients.isEmpty()) {
            scheduleCounts();
            if (m_openClientId && !m_openHandled) {
                m_openHandled = true;
                for (const ServiceUserModel &c : clients)
                    if (c.id() == *m_openClientId) {
                        QTimer::singleShot(0, this, [this, c] { openClient(c); });
                        break;
                    }
            }
        }
        return !clients.isEmpty();
    });
}

void ImportantDatesScreen::scheduleCounts()
{
    if (m_counts || m_countsScheduled || m_clients.isEmpty())
        return;
    m_countsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_countsScheduled = false;
        if (!m_counts && !m_clients.isEmpty())
            loadCounts(m_clients);
    });
}

QCoro::Task<void> ImportantDatesScreen::loadCounts(QList<ServiceUserModel> clients)
{
    QPointer<ImportantDatesScreen> self(this);
    const quint64 generation = ++m_countsGeneration;
    if (clients.isEmpty()) {
        m_counts = QHash<QString, int>();
        refreshRows();
        co_return;
    }
    try {
        co_await OrgDirectory::instance().resolveClientIds(clients);
        co_await OrgDirectory::instance().fetchResolvedEmployees();
        // The screen may have closed while the directory loaded: its source goes with it.
        if (!self || generation != m_countsGeneration)
            co_return;
        const QList<OrgImportantDate> dates = co_await m_source.getOrgImportantDates(countsFrom(), countsTo());
        if (!self || generation != m_countsGeneration)
            co_return;
        QHash<QString, int> counts;
        for (const OrgImportantDate &d : dates)
            ++counts[OrgDirectory::instance().firestoreClientId(d.siteId)];
        m_counts = counts;
    } catch (...) {
        if (!self || generation != m_countsGeneration)
            co_return;
        m_counts = QHash<QString, int>();
        SnackBar::show(this, u"Failed to load important-date counts: "_s
                                 + LoggerService::describeForUser(std::current_exception()));
    }
    refreshRows();
}

void ImportantDatesScreen::clearCounts()
{
    m_counts.reset();
    ++m_countsGeneration; // an older count arriving now is stale
    refreshRows();
    scheduleCounts();
}

void ImportantDatesScreen::refreshRows()
{
    if (m_model->rowCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, 0));
}

void ImportantDatesScreen::arrange()
{
    const bool expanded = ScreenSizeOf::of(this) == ScreenSize::expanded;
    const bool pageOpen = !m_page.isNull();
    if (expanded && !pageOpen) {
        m_listPane->setFixedWidth(300);
        m_listPane->show();
        m_detailPane->show();
        m_divider->show();
    } else {
        m_listPane->setMinimumWidth(0);
        m_listPane->setMaximumWidth(QWIDGETSIZE_MAX);
        m_listPane->setVisible(!pageOpen);
        m_detailPane->setVisible(pageOpen);
        m_divider->hide();
    }
    m_noSelection->setText(u"Select a "_s + ChildEntityLabel::instance().singular().value()
                           + u" to manage Important Dates"_s);
}

void ImportantDatesScreen::openClient(const ServiceUserModel &client)
{
    if (ScreenSizeOf::of(this) != ScreenSize::expanded) {
        delete m_page.data();
        auto *page = new ImportantDatesManagerScreen(
            client,
            [this] {
                if (m_page)
                    m_page->deleteLater();
                m_page = nullptr;
                m_detailStack->setCurrentWidget(m_manager ? static_cast<QWidget *>(m_manager.data()) : m_noSelection);
                arrange();
            },
            m_detailStack, &m_source);
        m_page = page;
        m_detailStack->addWidget(page);
        m_detailStack->setCurrentWidget(page);
        arrange();
        return;
    }
    m_selected = client;
    delete m_manager.data();
    auto *manager = new ImportantDatesManager(
        client, m_source, [this] { clearCounts(); }, m_detailStack);
    m_manager = manager;
    m_detailStack->addWidget(manager);
    m_detailStack->setCurrentWidget(manager);
    refreshRows();
    arrange();
}
