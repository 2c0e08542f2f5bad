/*
 * Shows the statutory notifications register as one scrolling page: deadline board, settled
 * notifications, duty-of-candour records and notices. reload() reads from the source into the
 * fields, setRows() passes the records to the list panes, and rebuild() draws a new page from
 * both, so rows must be set before the page is rebuilt. Actions that change a record run as
 * coroutines: they may ask a dialog, send one change to the source and then load the register
 * again through afterAction(). The list panes and the ids of their open records outlive each page;
 * the widgets around them are made anew.
 */
#include "app/ui/screens/compliance_registers/regulatory_notifications_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/compliance_registers/notification_register.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/compliance_register_rows.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_notifications.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/compliance_registers/notification_dialogs.h"
#include "app/ui/screens/compliance_registers/notifications_register_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

// Element keys of the duty-of-candour section: "regnotif-candour" (the section), "regnotif-candour-new",
// "regnotif-candour-notice", "regnotif-candour-unavailable", "regnotif-candour-empty", "regnotif-candour-showall",
// "regnotif-candour-all-loading", "regnotif-candour-all-failed", "regnotif-candour-all-empty",
// "regnotif-candour-all-caption", "regnotif-candour-list" and "regnotif-candour-all-list" (the rows),
// "regnotif-candour-open" and "regnotif-candour-all-open" (the open card's place); on a card "regnotif-candour-step-" +
// record id + "-" + step key, "regnotif-candour-enquiries-" + record id, "regnotif-candour-outstanding-" + record id. A
// record shown in both lists and open in both carries the same keys twice, the outstanding one first.

using namespace Qt::StringLiterals;

namespace {

/// How far a drag must pull the page down past its top to reload.
constexpr int pullDistance = 80;

// Plain text format matters because names, reasons and references come from records: a value such
// as "<b>" is shown as typed and not read as markup. An empty role or name leaves that property
// unset, which lets factLine() give its value a role afterwards.
QLabel *pageText(const QString &text, const QString &role, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

/// "dd MMM yyyy, HH:mm" of a UK wall-clock reading, as held.
QString dateTimeText(const UkWallClock &reading)
{
    // The reading is tagged as UTC just to stop any time zone conversion: 09:30 on the clock
    // prints as 09:30. Read as local time, a reading inside the hour skipped in spring could come
    // out shifted.
    return DateText::format(QDateTime(reading.date(), reading.time(), Qt::UTC), DateText::DateTimeCommaPadded);
}

QString identifiedText(const UkWallClock &reading)
{
    // The identified time is a plain field, not an optional one, so a missing value has to be
    // recognised from the reading itself. Without this check the placeholder would be printed like
    // a real date.
    return complianceregisters::isUnrecordedReading(reading) ? u"Not recorded"_s : dateTimeText(reading);
}

/// A small rounded label; an emphasised one in the error-container colours.
QLabel *chip(const QString &text, bool emphasised, QWidget *parent, const QString &name)
{
    QLabel *label = pageText(text, u"tag"_s, parent, name);
    // pageText() turns wrapping on; a chip needs it off so that it keeps its text on one line.
    // When space runs out, the flow layout moves whole chips to the next line instead.
    label->setWordWrap(false);
    label->setProperty("tone", emphasised ? u"danger"_s : u"secondary"_s);
    return label;
}

/// The label and ": " muted, then the value.
QWidget *factLine(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *caption = pageText(label + u": "_s, u"note"_s, row);
    caption->setWordWrap(false);
    layout->addWidget(caption, 0, Qt::AlignTop);
    QLabel *shown = pageText(value, QString(), row);
    shown->setProperty("role", u"fact"_s);
    // The stretch gives the value all the remaining width, so a long value wraps within its own
    // column while the caption keeps its natural width at the top.
    layout->addWidget(shown, 1);
    return row;
}

QPushButton *textButton(const QString &text, const QString &icon, QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", u"text"_s);
    // Without this, a push button placed inside a dialog could be pressed by the Enter key.
    button->setAutoDefault(false);
    if (!icon.isEmpty())
        button->setIcon(ShellIcons::icon(icon, ShellTheme::current().primary, 18));
    return button;
}

QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("role", u"card"_s);
    frame->setObjectName(name);
    return frame;
}

/// The actions' keys in object names.
QString actionKey(notificationregister::Action action)
{
    using A = notificationregister::Action;
    // There is no default branch, so compilers that check enum switches can point out a newly
    // added action. At run time such an action would fall through to "ack" and share that key with
    // the acknowledgement.
    switch (action) {
    case A::prepareForm:
        return u"form"_s;
    case A::markReportable:
        return u"due"_s;
    case A::recordFiling:
        return u"filing"_s;
    case A::notReportable:
        return u"notreportable"_s;
    case A::acknowledged:
        break;
    }
    return u"ack"_s;
}

/// The update that records a candour step's time, by the step's key; none for a key this program cannot record.
std::optional<CandourStepUpdate> stepUpdate(const QString &key, const QDateTime &at)
{
    // One field at most is filled and the rest keep their defaults, so an update carries a single
    // step. The time is not checked: recordCandourStep() passes an invalid one just to learn
    // whether the key is known.
    CandourStepUpdate update;
    if (key == u"notified_at")
        update.notifiedAt = at;
    else if (key == u"apology_given_at")
        update.apologyGivenAt = at;
    else if (key == u"account_provided_at")
        update.accountProvidedAt = at;
    else if (key == u"follow_up_completed_at")
        update.followUpCompletedAt = at;
    else
        return std::nullopt;
    return update;
}

/// How tall a list of `rows` stands in the page: its rows up to a screenful, and room for the card beside it
/// while one is open (both scroll on their own).
int rnfListHeight(int rows, bool open)
{
    // Each row counts as 76 pixels plus 8 for the whole list. Three rows give 236; seven would
    // give 540 and are cut to 480. With a card open, the three-row list grows to 440, while the
    // seven-row list stays at 480.
    const int tall = qMin(480, rows * 76 + 8);
    return open ? qMax(tall, 440) : tall;
}

/// A settled notification's row: the card's authority and status, then its key fact (the filing, the decision
/// or when the provider became aware); "Without delay" is the row's flag.
QString rnfNotificationLines(const RegulatoryNotification &n)
{
    const QStringList chips{notifications::authorityLabel(n.authority), notifications::statusLabel(n.status)};
    QString fact;
    // The order of the cases decides which fact wins: a valid filing time comes before a decision
    // reason, and the time of awareness is used when neither is there. A record holding both a
    // filing and a reason therefore shows the filing here, though its card shows both.
    if (n.submittedAt && n.submittedAt->isValid()) {
        fact = u"Filed by a person: "_s + dateTimeText(*n.submittedAt);
        if (n.submissionChannel)
            fact += u" · "_s + notifications::submissionChannelLabel(*n.submissionChannel);
        if (n.externalReference && !n.externalReference->isEmpty())
            fact += u" · "_s + *n.externalReference;
    } else if (n.decisionReason && !n.decisionReason->isEmpty()) {
        fact = u"Reason not reportable: "_s + *n.decisionReason;
    } else {
        fact = u"Provider became aware: "_s + identifiedText(n.identifiedAt);
    }
    // The line break separates the two subtitle lines: authority and status first, the fact below.
    return chips.join(u" · "_s) + u'\n' + fact;
}

QString rnfCandourTitle(const DutyOfCandourRecord &record)
{
    // The same wording is used as the heading in candourCard(), so a row and the card it opens
    // carry the same title.
    return record.relevantPerson && !record.relevantPerson->isEmpty() ? *record.relevantPerson
                                                                      : u"Relevant person not yet recorded"_s;
}

/// A candour record's row: the relationship, when recorded, and when the incident was identified.
QString rnfCandourLines(const DutyOfCandourRecord &record)
{
    QString lines;
    if (record.relevantPersonRelationship && !record.relevantPersonRelationship->isEmpty())
        lines = *record.relevantPersonRelationship + u'\n';
    return lines + u"Identified: "_s + identifiedText(record.identifiedAt);
}

/// The records in their order, each id once (a list's rows are by id).
template<typename T>
QList<T> rnfUnique(const QList<T> &records)
{
    // The first record with an id is kept and later ones are dropped: ids A, B, A give A, B. The
    // panes look rows up by id, so a repeated id would make that lookup ambiguous.
    QList<T> out;
    out.reserve(records.size());
    QSet<QString> seen;
    for (const T &record : records)
        if (!seen.contains(record.id)) {
            seen.insert(record.id);
            out << record;
        }
    return out;
}

/// Repaints (and measures again) the row of `id`, when it is listed.
template<typename T>
void rnfTouchRow(RecordTableModel<T> *model, const std::optional<QString> &id)
{
    if (!id)
        return;
    const int row = model->rowOf(*id);
    // The signal names no roles, which tells the views that anything in the row may have changed.
    // It has to be sent by hand because the selected mark depends on an id held by the screen, and
    // the model cannot notice when that id changes.
    if (row >= 0)
        Q_EMIT model->dataChanged(model->index(row, 0), model->index(row, model->columnCount() - 1));
}

/// The place beside a list that holds an open card: it scrolls on its own, the card at its top.
QScrollArea *rnfCardPlace(const QString &name, QWidget *&holder)
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The holder is handed back through the reference so that the caller can build the card with
    // it as parent before rnfHold() puts both into the scroll area.
    holder = new QWidget(scroll);
    return scroll;
}

// Second half of rnfCardPlace(): puts the finished card into the holder and the holder into the
// scroll area. The returned scroll area has no parent yet; the caller passes it on to the pane.
QScrollArea *rnfHold(QScrollArea *scroll, QWidget *holder, QWidget *card)
{
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(12, 0, 4, 8);
    stack->addWidget(card);
    // Takes up the spare height below the card, which would otherwise be stretched to fill the
    // place.
    stack->addStretch(1);
    // Done last because QScrollArea expects the widget's layout to be in place before setWidget().
    // The scroll area then owns the holder.
    scroll->setWidget(holder);
    return scroll;
}

/// Makes `id` the open record of `pane` (`open` holds it), repainting the rows it leaves and opens; false when it
/// is not listed or already open with its card shown.
template<typename T>
bool rnfOpen(RecordListPane<T> *pane, std::optional<QString> &open, const QString &id)
{
    // A click also makes its row the current one: the card it opened stays.
    if (pane->model()->rowOf(id) < 0 || (open == id && pane->detail()))
        return false;
    // The new id is stored before either row is touched. The selected mark is worked out by
    // comparing a row's id with `open`, so repainting first would draw the old state again. On the
    // first opening `was` is empty and rnfTouchRow() does nothing for it.
    const std::optional<QString> was = std::exchange(open, id);
    rnfTouchRow(pane->model(), was);
    rnfTouchRow(pane->model(), open);
    return true;
}

/// Opens a row of `pane` by a click or as the keyboard's current row (`openRow` opens it by id); "Back to the
/// list" closes the open one (`open` holds it).
template<typename T>
void rnfWire(QObject *context, RecordListPane<T> *pane, std::optional<QString> &open,
             std::function<void(const QString &)> openRow)
{
    // The row number is turned into a record at the moment of the click, and a row without a
    // record is ignored. `openRow` is copied into the handlers, but `open` is held by reference in
    // the one below, so it must be a field that lives as long as the connections.
    QObject::connect(pane, &RecordListPaneBase::rowClicked, context, [pane, openRow](int row) {
        if (const std::optional<T> record = pane->recordAt(row))
            openRow(record->id);
    });
    // The id is cleared before the row is repainted, so the row loses its selected mark, and the
    // list returns to its height without a card. The page is not rebuilt for this. With three rows
    // the pane shrinks from 440 to 236.
    QObject::connect(pane, &RecordListPaneBase::backToList, context, [pane, &open] {
        const std::optional<QString> was = std::exchange(open, std::nullopt);
        rnfTouchRow(pane->model(), was);
        pane->setFixedHeight(rnfListHeight(pane->model()->rowCount(), false));
    });
    QObject::connect(pane->list()->selectionModel(), &QItemSelectionModel::currentChanged, context,
                     [pane, openRow](const QModelIndex &current) {
                         // The current row can also change without the user, for example when the
                         // records are replaced. Requiring keyboard focus keeps such a change from
                         // opening a card while the user is elsewhere on the page.
                         if (!pane->list()->hasFocus() || !current.isValid())
                             return;
                         openRow(current.data(RecordTableRoles::idRole).toString());
                     });
}

/// Shows the card of `pane`'s open record (`open`; forgotten when no longer listed) in a place named `name`,
/// made by `card`, and sets the list's height for it.
template<typename T, typename Card>
void rnfShowOpenCard(RecordListPane<T> *pane, std::optional<QString> &open, const QString &name, const Card &card)
{
    // The open record is looked up by id each time, because new records may have moved it to
    // another row. Settled notifications that drop out of the list, for instance, lose their card
    // here and their id is forgotten.
    const int row = open ? pane->model()->rowOf(*open) : -1;
    if (row < 0) {
        open.reset();
        pane->closeDetail();
    } else {
        QWidget *holder = nullptr;
        QScrollArea *place = rnfCardPlace(name, holder);
        // The card is always made anew from the record now in the model, so after a load it shows
        // the new values and not those from when it was opened.
        pane->showDetail(rnfHold(place, holder, card(pane->model()->at(row), holder)));
    }
    pane->setFixedHeight(rnfListHeight(pane->model()->rowCount(), row >= 0));
}

/// Prints the register and then, when there are any, the duty-of-candour records on the same letterhead;
/// the second only while the screen is still there.
QCoro::Task<void> printWithCandour(NotificationsRegisterSource *source, QPointer<QWidget> screen,
                                   PdfReportRequest notifications, QString fileName, QList<DutyOfCandourRecord> candour,
                                   QString day)
{
    // Copied out first because the request is moved away on the next line, and the second report
    // needs the same letterhead.
    const std::optional<OrganizationModel> organisation = notifications.organization;
    co_await source->printReport(std::move(notifications), std::move(fileName));
    // The first preview may stay open for a long time, and the screen can be closed meanwhile. The
    // pointer then reads as null and the second report is skipped. The other values are held by
    // this coroutine, so they do not depend on the screen.
    if (!screen || candour.isEmpty())
        co_return;
    PdfReportRequest second;
    second.title = u"Duty of Candour Records"_s;
    second.subtitle = u"Health and Social Care Act 2008 (Regulated Activities) Regulations 2014, regulation 20 · "_s
                      + (candour.size() == 1 ? u"1 record"_s : QString::number(candour.size()) + u" records"_s);
    // The headings match the cells of buildDutyOfCandourRows() by position, so the two must be
    // changed together.
    second.headers = {u"Notifiable incident"_s,
                      u"Relevant person"_s,
                      u"Relationship"_s,
                      u"Method"_s,
                      u"Notified"_s,
                      u"Apology given"_s,
                      u"Account provided"_s,
                      u"Follow-up completed"_s,
                      u"Enquiries offered"_s,
                      u"Identified"_s,
                      u"Notes"_s};
    second.sections = {PdfReportSection{
        QString(), reportrows::buildDutyOfCandourRows(candour, DateText::pattern(DateText::DateTimePadded))}};
    second.organization = organisation;
    second.landscape = true;
    second.emptyMessage = u"No duty-of-candour records."_s;
    // `day` was fixed when printing began, so both files carry the same date even if the first
    // preview stays open past midnight.
    co_await source->printReport(second, u"duty-of-candour-"_s + day + u".pdf"_s);
}

} // namespace

// The order of the set-up matters. The scroll area and loader come first, then buildLists() makes
// the panes that rebuild() places on the page. rebuild() draws a first page from empty fields, and
// reload() starts the reads at the end, when all that it touches exists.
RegulatoryNotificationsScreen::RegulatoryNotificationsScreen(NotificationsRegisterSource &source, QWidget *parent)
    : ShellScreen(parent)
    , m_source(source)
{
    setObjectName(u"regulatoryNotificationsScreen"_s);
    setScreenTitle(u"Regulatory Notifications"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20), u"Print register"_s, this);
    m_print->setObjectName(u"regnotif-print"_s);
    m_print->setToolTip(u"Print register"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    m_raise =
        new QAction(ShellIcons::icon(u"add"_s, ShellTheme::current().primary, 20), u"Raise a notification"_s, this);
    m_raise->setObjectName(u"regnotif-raise"_s);
    m_raise->setToolTip(u"Raise a notification"_s);
    connect(m_raise, &QAction::triggered, this, [this] { openCreateDialog(); });
    setScreenActions({m_print, m_raise});

    m_scroll = new QScrollArea();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The filter sits on the viewport because that is where a scroll area receives its mouse
    // events; eventFilter() uses them for the pull-down.
    m_scroll->viewport()->installEventFilter(this);
    m_load = new ScreenLoad(m_scroll, {}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);

    auto *refreshAction = new QAction(u"Reload"_s, this);
    refreshAction->setObjectName(u"regnotif-reload"_s);
    refreshAction->setShortcut(Qt::Key_F5);
    // The shortcut works while the focus is on this screen or a widget inside it, so F5 elsewhere
    // in the window does not reload the register. It needs the action to be added to the screen,
    // which addAction() does below.
    refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshAction, &QAction::triggered, this, [this] { reload(); });
    addAction(refreshAction);

    buildLists();
    rebuild();
    reload();
}

// Creates the three panes once for the life of the screen. Later loads replace their records, and
// rebuild() moves them from page to page, so the panes themselves need not be made again.
void RegulatoryNotificationsScreen::buildLists()
{
    // One painted row per record, however many years the register holds; the chosen one's card beside it.
    m_settledPane = new RecordListPane<RegulatoryNotification>(
        [](const RegulatoryNotification &n) { return n.id; },
        {{u"Notification"_s, [](const RegulatoryNotification &n) { return QVariant(n.label); }}},
        {.objectName = u"regnotif-settled-list"_s,
         .accessibleName = u"Filed and decided notifications"_s,
         .tiles = true,
         .listWidth = 460},
        this);
    RecordTableModel<RegulatoryNotification> *settled = m_settledPane->model();
    settled->setRoleData(TileRoles::subtitle,
                         [](const RegulatoryNotification &n) { return QVariant(rnfNotificationLines(n)); });
    // An empty QVariant means that the row has no flag, which is different from a flag with empty
    // text.
    settled->setRoleData(TileRoles::accent, [](const RegulatoryNotification &n) {
        return n.dueImmediately ? QVariant(u"Without delay"_s) : QVariant();
    });
    settled->setRoleData(TileRoles::accentTones,
                         [](const RegulatoryNotification &) { return QVariant(QStringList{u"error"_s}); });
    // Read whenever the row is painted and compared with the screen's own field, so changing
    // m_openSettled takes effect only once the row is touched through rnfTouchRow().
    settled->setRoleData(TileRoles::selected,
                         [this](const RegulatoryNotification &n) { return QVariant(m_openSettled == n.id); });
    settled->setRoleData(TileRoles::chevron, [](const RegulatoryNotification &) { return QVariant(true); });
    rnfWire(this, m_settledPane, m_openSettled, [this](const QString &id) { openSettled(id); });

    // Builds both candour panes alike; `all` picks which open id they use. The two ids are
    // separate, so a record listed in both panes can be open in one and closed in the other.
    const auto candourPane = [this](const QString &name, const QString &accessible, bool all) {
        auto *pane = new RecordListPane<DutyOfCandourRecord>(
            [](const DutyOfCandourRecord &r) { return r.id; },
            {{u"Relevant person"_s, [](const DutyOfCandourRecord &r) { return QVariant(rnfCandourTitle(r)); }}},
            {.objectName = name, .accessibleName = accessible, .tiles = true, .listWidth = 460}, this);
        RecordTableModel<DutyOfCandourRecord> *model = pane->model();
        model->setRoleData(TileRoles::subtitle,
                           [](const DutyOfCandourRecord &r) { return QVariant(rnfCandourLines(r)); });
        model->setRoleData(TileRoles::accent, [](const DutyOfCandourRecord &r) {
            return r.outstandingSteps.isEmpty() ? QVariant()
                                                : QVariant(u"Still open: "_s + r.outstandingSteps.join(u", "_s));
        });
        model->setRoleData(TileRoles::accentTones,
                           [](const DutyOfCandourRecord &) { return QVariant(QStringList{u"error"_s}); });
        model->setRoleData(TileRoles::selected, [this, all](const DutyOfCandourRecord &r) {
            return QVariant((all ? m_openAllCandour : m_openCandour) == r.id);
        });
        model->setRoleData(TileRoles::chevron, [](const DutyOfCandourRecord &) { return QVariant(true); });
        // The conditional yields a reference to one of the two fields, not a copy. The pane's
        // "back" handler therefore clears the field that the screen itself reads.
        rnfWire(this, pane, all ? m_openAllCandour : m_openCandour,
                [this, all](const QString &id) { openCandour(id, all); });
        return pane;
    };
    m_candourPane = candourPane(u"regnotif-candour-list"_s, u"Outstanding duty-of-candour records"_s, false);
    m_allCandourPane = candourPane(u"regnotif-candour-all-list"_s, u"Every duty-of-candour record"_s, true);

    for (RecordListPaneBase *pane :
         std::initializer_list<RecordListPaneBase *>{m_settledPane, m_candourPane, m_allCandourPane}) {
        // Rows are measured a batch at a time between events, so a long list never holds the window.
        pane->list()->setLayoutMode(QListView::Batched);
        pane->list()->setBatchSize(100);
        // The panes do not fetch anything themselves: setRows() gives them their records. Their
        // own loading state is therefore begun and finished at once.
        pane->load()->finish(pane->load()->beginQuiet(), true);
        // Hidden until rebuild() puts them on a page and decides whether they have something to
        // show.
        pane->hide();
    }
}

void RegulatoryNotificationsScreen::setRows()
{
    // Notifications that are not settled are left out here; they appear on the deadline board,
    // which comes from a separate read.
    QList<RegulatoryNotification> settled;
    for (const RegulatoryNotification &n : std::as_const(m_notifications))
        if (notificationregister::isSettled(n.status))
            settled << n;
    m_settledPane->model()->setRecords(rnfUnique(settled));
    // When the outstanding board could not be read, the pane is emptied instead of keeping old
    // rows, in line with the message that candourSection() shows in that case.
    m_candourPane->model()->setRecords(rnfUnique(m_candour ? m_candour->records : QList<DutyOfCandourRecord>()));
    // The full list, while fetched again after a change, keeps its rows (and its open card) until it comes.
    if (m_allCandour)
        m_allCandourPane->model()->setRecords(rnfUnique(*m_allCandour));
    // Must follow the new records: the cards are looked up in the models, and the pane heights are
    // computed from the new row counts.
    refreshOpenCards();
}

// Reached both from a click and from the keyboard. A click can trigger the two in turn, and
// rnfOpen() answers false the second time, so the card is not built twice.
void RegulatoryNotificationsScreen::openSettled(const QString &id)
{
    if (rnfOpen(m_settledPane, m_openSettled, id))
        refreshOpenCards();
}

// `fromAll` selects the pane and the id together; they must belong to the same list, or a card
// would open beside the wrong one.
void RegulatoryNotificationsScreen::openCandour(const QString &id, bool fromAll)
{
    if (rnfOpen(fromAll ? m_allCandourPane : m_candourPane, fromAll ? m_openAllCandour : m_openCandour, id))
        refreshOpenCards();
}

// Rebuilds the cards of all three panes, not just the one that changed. This also sets each pane's
// height and forgets open ids whose records have gone.
void RegulatoryNotificationsScreen::refreshOpenCards()
{
    // A settled notification has no countdown, so no number of days is passed and its card has no
    // days chip.
    rnfShowOpenCard(
        m_settledPane, m_openSettled, u"regnotif-settled-open"_s,
        [this](const RegulatoryNotification &n, QWidget *holder) { return notificationCard(n, std::nullopt, holder); });
    const auto candour = [this](const DutyOfCandourRecord &record, QWidget *holder) {
        return candourCard(record, holder);
    };
    rnfShowOpenCard(m_candourPane, m_openCandour, u"regnotif-candour-open"_s, candour);
    rnfShowOpenCard(m_allCandourPane, m_openAllCandour, u"regnotif-candour-all-open"_s, candour);
}

RegulatoryNotificationsScreen::~RegulatoryNotificationsScreen() = default;

// The factory runs when the screen is opened, so the shared source is looked up then and not at
// registration.
void RegulatoryNotificationsScreen::registerForRegulatoryNotifications()
{
    ScreenRegistry::registerScreen(
        AppScreen::regulatoryNotifications, [](const ScreenContext &, QWidget *parent) -> QWidget * {
            return new RegulatoryNotificationsScreen(NotificationsRegisterSource::instance(), parent);
        });
}

bool RegulatoryNotificationsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The pull-down: a drag that starts with the page at its top and pulls it further down reloads.
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Every press starts a new gesture, so one that has already caused a reload does not
            // block the next.
            m_dragFired = false;
            // -1 means that no pull is being followed. A press with another button, or with the
            // page scrolled down even slightly, leaves it at -1, and the moves that follow are
            // ignored.
            m_dragStartY = mouse->button() == Qt::LeftButton && m_scroll->verticalScrollBar()->value() == 0
                               ? qRound(mouse->globalPosition().y())
                               : -1;
        } else if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // With a press at height 200, a move to 279 is a pull of 79 and does nothing; at 280
            // it reaches 80 and reloads. Clearing the start and setting m_dragFired keeps further
            // moves of the same drag from reloading again.
            if (m_dragStartY >= 0 && !m_dragFired && (mouse->buttons() & Qt::LeftButton)
                && qRound(mouse->globalPosition().y()) - m_dragStartY >= pullDistance) {
                m_dragFired = true;
                m_dragStartY = -1;
                // Put off until the mouse event has been handled, so the reload does not start
                // inside the event filter. With the screen as context, the call is dropped if the
                // screen is destroyed first.
                QTimer::singleShot(0, this, [this] { reload(); });
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragStartY = -1;
        }
    }
    // The events are watched and not consumed, so scrolling works as usual during a pull.
    return ShellScreen::eventFilter(watched, event);
}

void RegulatoryNotificationsScreen::refreshActions()
{
    // Called after each change of m_loading or m_printing, since the action does not follow those
    // fields by itself. print() checks both again and also covers a register that has never
    // loaded.
    m_print->setEnabled(!m_loading && !m_printing);
}

QCoro::Task<RegulatoryNotificationsScreen::Register>
RegulatoryNotificationsScreen::readRegister(ScreenLoad::Ticket ticket)
{
    // Taken before the first await so that nothing after it needs the screen, which may be gone by
    // then. The ticket is a parameter held by value for the same reason.
    NotificationsRegisterSource &source = m_source;
    Register read;
    read.board = co_await source.dueBoard();
    // A load that has been overtaken skips the second request. The half-filled result it returns
    // is not used, because reload() makes the same check before looking at it.
    if (!ticket.current())
        co_return read;
    read.notifications = co_await source.notifications();
    co_return read;
}

// Reads in two parts. The board and the notifications are required, and a failure of either ends
// the load with an error. The outstanding candour records and the recent notes are extras: if one
// fails, the load goes on without it.
QCoro::Task<void> RegulatoryNotificationsScreen::reload()
{
    // Overlapping loads (an action's reload while another runs): the newest wins, older answers are dropped.
    const ScreenLoad::Ticket ticket = m_load->begin();
    const quint64 generation = ++m_loadGeneration;
    // Stays set when this load is overtaken, because the early returns below do not clear it. The
    // newest load clears it when it ends, so printing remains disabled until then.
    m_loading = true;
    m_error.reset();
    refreshActions();
    NotificationsRegisterSource &source = m_source;
    Partial<Register> read = co_await attempt(readRegister(ticket), u"Could not load the statutory notifications"_s);
    // The ticket is tested first, and the field is read only if it is still current. Keep this
    // order, and repeat the check after each await before touching the screen.
    if (!ticket.current() || generation != m_loadGeneration)
        co_return;
    if (!read) {
        // What was loaded before stays; the error stands above the page.
        m_error = read.error();
        m_loading = false;
        rebuild();
        refreshActions();
        // Reported as finished successfully even though the read failed: the loader then keeps
        // showing the page, which carries the error text together with whatever was loaded
        // earlier.
        m_load->finish(ticket, true);
        co_return;
    }
    // Unread, the candour section says so itself; the notifications are unaffected.
    const Partial<DutyOfCandourBoard> candour =
        co_await attempt(source.outstandingCandour(), u"Could not load the outstanding duty-of-candour steps"_s);
    if (!ticket.current() || generation != m_loadGeneration)
        co_return;
    // Unread, the raise dialog offers no note.
    const Partial<QList<HandoverNoteModel>> notes =
        co_await attempt(source.recentNotes(50), u"Could not load the recent notes"_s);
    if (!ticket.current() || generation != m_loadGeneration)
        co_return;
    // The answers are stored together after the last await, so no other code can see a new board
    // beside old notifications. Until this point the page and the fields keep their previous
    // content.
    m_board = std::move(read.get()->board);
    m_notifications = std::move(read.get()->notifications);
    // Left empty if the read failed, which differs from a board without records: candourSection()
    // shows an error for the first and a "nothing open" line for the second.
    m_candour = candour.value();
    m_notes = notes.valueOr({});
    m_loading = false;
    // Set after a full load and never cleared, so a later failed load still allows printing what
    // is held.
    m_loadedOnce = true;
    // Comes before rebuild(), which asks the models for their row counts to decide which panes are
    // visible.
    setRows();
    rebuild();
    refreshActions();
    m_load->finish(ticket, true);
}

// Shared by the actions here that change a record, so they report a failure and refresh the page
// in the same way. Printing changes nothing and uses a report of its own.
ScreenAction::Report RegulatoryNotificationsScreen::actionReport()
{
    return {.logText = u"A statutory notification action failed"_s,
            .shown =
                [this](const QString &text) {
                    // Nothing is reloaded: the error stays above the page until the next load.
                    m_error = text;
                    rebuild();
                },
            .then = [this] { return afterAction(); }};
}

QCoro::Task<void> RegulatoryNotificationsScreen::afterAction()
{
    // Any change may affect the full candour list, so the copy held is dropped. If the list is
    // hidden, it is fetched the next time it is shown.
    m_allCandour.reset();
    // Started without waiting, so it runs alongside the reload. Each of the two stores its own
    // fields and then calls setRows() and rebuild(), so they may end in either order.
    if (m_showAllCandour)
        fetchAllCandour();
    co_await reload();
}

// --- page ----------------------------------------------------------------------------------------

void RegulatoryNotificationsScreen::rebuild()
{
    // The new page is built complete and without a parent while the old one is still shown; the
    // swap comes at the end. Adding a pane to a layout here already takes it off the old page.
    auto *page = new QWidget();
    page->setObjectName(u"regnotif-page"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    if (m_error) {
        QLabel *error = pageText(*m_error, u"error"_s, page, u"regnotif-error"_s);
        column->addWidget(error);
    }

    // Introduction.
    column->addWidget(pageText(u"Statutory notifications"_s, u"heading"_s, page));
    // Works from the board and the notifications as they stand, including before the first load,
    // when the board is absent and the list is empty.
    column->addWidget(pageText(notificationregister::filingNotice(m_board, m_notifications), QString(), page,
                               u"regnotif-filing-notice"_s));
    column->addWidget(pageText(u"Each deadline below is the one the statutory instrument sets, and is shown with the "
                               u"instrument's own words underneath it — including how its days are counted. Nothing "
                               u"here recalculates a deadline."_s,
                               u"note"_s, page));

    // Deadline board.
    if (m_board) {
        // The board is drawn only once one has been read. Before the first successful load the
        // section is missing, so the page does not claim that nothing is outstanding.
        auto *board = new QWidget(page);
        board->setObjectName(u"regnotif-board"_s);
        auto *boardColumn = new QVBoxLayout(board);
        boardColumn->setContentsMargins(0, 8, 0, 0);
        auto *heading = new QHBoxLayout();
        heading->addWidget(pageText(u"Deadlines"_s, u"strong"_s, board), 1);
        heading->addWidget(pageText(u"As at "_s + DateText::format(m_board->asAt, DateText::DayPadded), u"note"_s,
                                    board, u"regnotif-as-at"_s));
        boardColumn->addLayout(heading);
        if (m_board->isEmpty())
            boardColumn->addWidget(
                pageText(u"Nothing is outstanding. A notification appears here from the moment it is "
                         u"raised until it is filed or recorded as not reportable."_s,
                         u"subdued"_s, board, u"regnotif-board-empty"_s));
        // Empty buckets get no heading. The others show their count, for example "Title (3)" above
        // three cards.
        for (const notificationregister::Bucket &bucket : notificationregister::buckets(*m_board)) {
            if (bucket.entries.isEmpty())
                continue;
            boardColumn->addWidget(pageText(bucket.title + u" ("_s + QString::number(bucket.entries.size()) + u")"_s,
                                            u"bold"_s, board, u"regnotif-bucket-"_s + bucket.key));
            // The number of days is taken from the board entry as it came and is not worked out
            // here, which agrees with the note at the top of the page.
            for (const NotificationDueEntry &entry : bucket.entries)
                boardColumn->addWidget(notificationCard(entry.notification, entry.daysRemaining, board));
        }
        column->addWidget(board);
    }

    // Filed and decided.
    QList<const RegulatoryNotification *> settled;
    for (const RegulatoryNotification &n : std::as_const(m_notifications))
        if (notificationregister::isSettled(n.status))
            settled << &n;
    auto *settledBox = new QWidget(page);
    settledBox->setObjectName(u"regnotif-settled"_s);
    auto *settledColumn = new QVBoxLayout(settledBox);
    settledColumn->setContentsMargins(0, 12, 0, 0);
    settledColumn->addWidget(pageText(u"Filed and decided ("_s + QString::number(settled.size()) + u")"_s, u"strong"_s,
                                      settledBox, u"regnotif-settled-heading"_s));
    settledColumn->addWidget(pageText(u"A filed notification is a record of what a regulator was told and when, so it "
                                      u"can no longer be edited. A decision not to report keeps the reason it was "
                                      u"taken."_s,
                                      u"note"_s, settledBox));
    if (settled.isEmpty())
        settledColumn->addWidget(
            pageText(u"Nothing has been filed or decided yet."_s, u"note"_s, settledBox, u"regnotif-settled-empty"_s));
    settledColumn->addWidget(m_settledPane);
    // The visibility is set explicitly because buildLists() and the parking step below hide the
    // pane, and moving it into a layout would not undo that.
    m_settledPane->setVisible(m_settledPane->model()->rowCount() > 0);
    column->addWidget(settledBox);

    column->addWidget(candourSection(page));

    // Notices.
    const QString accreditation = notificationregister::accreditationNotice(m_board, m_candour);
    const QString disclaimer = notificationregister::disclaimer(m_board, m_candour);
    if (!accreditation.isEmpty() || !disclaimer.isEmpty()) {
        auto *notices = new QWidget(page);
        notices->setObjectName(u"regnotif-notices"_s);
        auto *noticeColumn = new QVBoxLayout(notices);
        noticeColumn->setContentsMargins(0, 12, 0, 0);
        auto *divider = dividerLine(notices);
        noticeColumn->addWidget(divider);
        if (!accreditation.isEmpty())
            noticeColumn->addWidget(pageText(accreditation, u"note"_s, notices, u"regnotif-accreditation"_s));
        if (!disclaimer.isEmpty())
            noticeColumn->addWidget(pageText(disclaimer, u"note"_s, notices, u"regnotif-disclaimer"_s));
        column->addWidget(notices);
    }
    column->addStretch(1);

    // The old page may hold the button whose click is running now: it goes once the event is over. The lists
    // move to the new page (a list the new page does without waits hidden on the screen).
    const int scrolled = m_scroll->verticalScrollBar()->value();
    for (RecordListPaneBase *pane :
         std::initializer_list<RecordListPaneBase *>{m_settledPane, m_candourPane, m_allCandourPane}) {
        // A pane that the new page did not take still belongs to the old one and would be
        // destroyed with it. Making the screen its parent keeps it alive until a later page needs
        // it.
        if (!page->isAncestorOf(pane)) {
            pane->hide();
            pane->setParent(this);
        }
    }
    // The old page must be taken out first: setWidget() on a scroll area deletes the widget it
    // already holds at once.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(page);
    m_page = page;
    // The new page has no final height yet, and a scroll bar limits its value to its current
    // range, so restoring the position now could end at the top. By the next turn of the event
    // loop the page has been laid out.
    QTimer::singleShot(0, m_scroll, [scroll = QPointer<QScrollArea>(m_scroll), scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Builds one card for both uses: on the deadline board with a number of days, and beside the
// settled list without. Optional facts are left out when they are missing or invalid, so a card
// shows no empty captions.
QWidget *RegulatoryNotificationsScreen::notificationCard(const RegulatoryNotification &n,
                                                         std::optional<qint64> daysRemaining, QWidget *parent)
{
    QFrame *frame = card(parent, u"regnotif-card-"_s + n.id);
    auto *column = new QVBoxLayout(frame);
    column->setSpacing(4);
    column->addWidget(pageText(n.label, u"bold"_s, frame, u"regnotif-title-"_s + n.id));

    auto *chips = new QWidget(frame);
    auto *chipRow = new FlowLayout(6, 4, chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    const QString stem = u"regnotif-chip-"_s + n.id + u"-"_s;
    chipRow->addWidget(chip(notifications::authorityLabel(n.authority), false, chips, stem + u"authority"_s));
    chipRow->addWidget(chip(notifications::statusLabel(n.status), false, chips, stem + u"status"_s));
    if (n.dueImmediately)
        chipRow->addWidget(chip(u"Without delay"_s, true, chips, stem + u"immediate"_s));
    // Presence and value are tested separately: 0 days still gets a chip. The chip takes the
    // danger tone below zero, so -1 is emphasised while 0 is not.
    if (daysRemaining)
        chipRow->addWidget(
            chip(notificationregister::daysLabel(*daysRemaining), *daysRemaining < 0, chips, stem + u"days"_s));
    column->addWidget(chips);

    column->addWidget(factLine(u"Provider became aware"_s, identifiedText(n.identifiedAt), frame));
    if (n.eventAt && n.eventAt->isValid())
        column->addWidget(factLine(u"Incident"_s, dateTimeText(*n.eventAt), frame));
    if (n.deadlineAt && n.deadlineAt->isValid())
        column->addWidget(factLine(u"Deadline"_s, dateTimeText(*n.deadlineAt), frame));
    if (n.deadlineBasis && !n.deadlineBasis->isEmpty())
        column->addWidget(pageText(*n.deadlineBasis, u"italicNote"_s, frame, u"regnotif-basis-"_s + n.id));
    if (n.submittedAt && n.submittedAt->isValid()) {
        QString filed = dateTimeText(*n.submittedAt);
        if (n.submissionChannel)
            filed += u" · "_s + notifications::submissionChannelLabel(*n.submissionChannel);
        column->addWidget(factLine(u"Filed by a person"_s, filed, frame));
    }
    if (n.externalReference && !n.externalReference->isEmpty())
        column->addWidget(factLine(u"Authority reference"_s, *n.externalReference, frame));
    if (n.decisionReason && !n.decisionReason->isEmpty())
        column->addWidget(factLine(u"Reason not reportable"_s, *n.decisionReason, frame));

    // The actions wrap onto a second line where the card stands narrow beside a list.
    auto *actionRow = new QWidget(frame);
    auto *actions = new FlowLayout(4, 4, actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    // The status alone decides which buttons appear, and that rule lives in actionsFor(). An
    // action new to that rule also needs a case in the handler below and a key in actionKey().
    for (const notificationregister::Action action : notificationregister::actionsFor(n.status)) {
        QPushButton *button =
            textButton(notificationregister::actionLabel(action),
                       action == notificationregister::Action::prepareForm ? u"description"_s : QString(), frame,
                       u"regnotif-action-"_s + n.id + u"-"_s + actionKey(action));
        // The handler keeps its own copy of the notification, since a reload can replace the
        // records while the card is still on screen. The coroutines it starts also take theirs by
        // value, so they can outlive the card and its button.
        connect(button, &QPushButton::clicked, this, [this, n, action] {
            using A = notificationregister::Action;
            switch (action) {
            case A::prepareForm:
                openForm(n);
                break;
            case A::markReportable:
                markDue(n);
                break;
            case A::recordFiling:
                openSubmitDialog(n);
                break;
            case A::notReportable:
                openNotReportableDialog(n);
                break;
            case A::acknowledged:
                openAcknowledgeDialog(n);
                break;
            }
        });
        actions->addWidget(button);
    }
    column->addWidget(actionRow);
    return frame;
}

// --- actions -------------------------------------------------------------------------------------

QCoro::Task<void> RegulatoryNotificationsScreen::openCreateDialog()
{
    // The dialog can stay open for any length of time, and the screen may be destroyed meanwhile.
    // After the await, this pointer must be checked before any member is used; the other dialog
    // actions follow the same pattern.
    QPointer<RegulatoryNotificationsScreen> self(this);
    NotificationsRegisterSource &source = m_source;
    // m_notes is empty when the recent notes could not be read, and a notification can then still
    // be raised without one.
    const std::optional<RaiseNotificationResult> raised = co_await RaiseNotificationDialog::ask(source, m_notes, this);
    if (!self || !raised)
        co_return;
    if (raised->noteId) {
        // The note's id decides which request is made: with one, the notification is created from
        // that note, otherwise on its own. The action owns copies of the id and the draft and is
        // kept in a local variable until the run has ended.
        const std::function<QCoro::Task<void>()> action = [&source, noteId = *raised->noteId, draft = raised->draft] {
            return source.createFromNote(noteId, draft);
        };
        co_await ScreenAction::run(this, action, actionReport());
    } else {
        const std::function<QCoro::Task<void>()> action = [&source, draft = raised->draft] {
            return source.create(draft);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::openForm(RegulatoryNotification notification)
{
    // Reading the form changes nothing on the server, so this does not go through ScreenAction and
    // no reload follows.
    QPointer<RegulatoryNotificationsScreen> self(this);
    Partial<PrefilledNotificationForm> form =
        co_await attempt(m_source.form(notification.id), u"Could not read a notification's form"_s);
    if (!self)
        co_return;
    if (!form) {
        // A failed read is shown above the page like a load error, and the next reload clears it.
        m_error = form.error();
        rebuild();
        co_return;
    }
    co_await PrefilledFormDialog::show(std::move(*form.get()), this);
}

QCoro::Task<void> RegulatoryNotificationsScreen::markDue(RegulatoryNotification notification)
{
    NotificationsRegisterSource &source = m_source;
    {
        // There is no dialog to wait for, so the request is sent straight from the click. Just the
        // id is copied, as nothing else of the notification is needed.
        const std::function<QCoro::Task<void>()> action = [&source, id = notification.id] {
            return source.markDue(id);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::openSubmitDialog(RegulatoryNotification notification)
{
    QPointer<RegulatoryNotificationsScreen> self(this);
    NotificationsRegisterSource &source = m_source;
    const std::optional<FilingResult> filed = co_await RecordFilingDialog::ask(notification, this);
    // An empty result means that the dialog was not confirmed, so nothing is sent.
    if (!self || !filed)
        co_return;
    {
        // The filing time is passed on as the dialog gave it; the server source turns it into UTC.
        const std::function<QCoro::Task<void>()> action = [&source, id = notification.id, f = *filed] {
            return source.recordSubmission(id, f.channel, f.filedAt, f.reference);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::openNotReportableDialog(RegulatoryNotification notification)
{
    QPointer<RegulatoryNotificationsScreen> self(this);
    NotificationsRegisterSource &source = m_source;
    // The configuration makes the reason a required field, so the dialog does the checking and no
    // second check follows here.
    const std::optional<QString> reason = co_await SingleFieldDialog::ask(SingleFieldDialog::notReportable(), this);
    if (!self || !reason)
        co_return;
    {
        const std::function<QCoro::Task<void>()> action = [&source, id = notification.id, r = *reason] {
            return source.markNotReportable(id, r);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::openAcknowledgeDialog(RegulatoryNotification notification)
{
    QPointer<RegulatoryNotificationsScreen> self(this);
    NotificationsRegisterSource &source = m_source;
    const std::optional<QString> reference =
        co_await SingleFieldDialog::ask(SingleFieldDialog::acknowledgement(), this);
    // This tests whether there is an answer, not whether it has text. The reference is optional,
    // so a confirmed empty field still records the acknowledgement.
    if (!self || !reference)
        co_return;
    {
        const std::function<QCoro::Task<void>()> action = [&source, id = notification.id, r = *reference] {
            return source.recordAcknowledgement(id, r);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

// --- printing ------------------------------------------------------------------------------------

QCoro::Task<void> RegulatoryNotificationsScreen::print()
{
    // The register must have loaded at least once and no load may be running, so that a print does
    // not show an empty or outdated register as if it were current.
    if (m_loading || !m_loadedOnce) {
        SnackBar::show(this, u"Cannot print - the register has not loaded yet."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    QPointer<RegulatoryNotificationsScreen> self(this);
    // Set before the first await, so a second trigger returns early at the check above. It is
    // cleared once the whole print run is over, including the candour report.
    m_printing = true;
    refreshActions();
    // These copies, together with the single reading of the clock below, fix the content of the
    // print. A reload during the preview cannot change the second report, and the summary and the
    // rows judge deadlines against the same moment.
    const QList<RegulatoryNotification> notifications = m_notifications;
    const QList<DutyOfCandourRecord> candour = m_candour ? m_candour->records : QList<DutyOfCandourRecord>();
    const QDateTime nowUtc = AppClock::nowUtc();
    const QString day = DateText::format(AppClock::today(), DateText::IsoDay);
    PdfReportRequest request;
    request.title = u"Statutory Notifications"_s;
    request.subtitle = notificationregister::printSummary(notifications, candour.size(), nowUtc);
    // Eleven headings that match the cells of buildRegulatoryNotificationRows() by position; a
    // column has to be added or moved in both places.
    request.headers = {u"Type"_s,        u"Authority"_s, u"Event"_s,   u"Identified (aware)"_s, u"Deadline"_s,
                       u"Status"_s,      u"Submitted"_s, u"Channel"_s, u"Reference"_s,          u"Decision / reason"_s,
                       u"Retain until"_s};
    request.sections = {
        PdfReportSection{QString(), reportrows::buildRegulatoryNotificationRows(
                                        notifications, DateText::pattern(DateText::DateTimePadded), nowUtc)}};
    request.landscape = true;
    request.emptyMessage = u"No statutory notifications recorded."_s;
    NotificationsRegisterSource *source = &m_source;
    // Stands in for the plain print call so that the candour report can follow the register. It
    // holds a guarded pointer to the screen, which printWithCandour() checks between the two
    // reports.
    const ScreenAction::Printer printer = [source, self, candour, day](PdfReportRequest first, QString fileName) {
        return printWithCandour(source, self.data(), std::move(first), std::move(fileName), candour, day);
    };
    co_await ScreenAction::printReport(this, std::move(request), u"statutory-notifications-"_s + day + u".pdf"_s,
                                       printer,
                                       {.logText = u"Could not print the statutory notifications"_s,
                                        .messagePrefix = u"Could not print the register - "_s});
    // The flag and the action belong to the screen, so neither is touched if it was closed during
    // printing.
    if (!self)
        co_return;
    m_printing = false;
    refreshActions();
}

// --- duty of candour -----------------------------------------------------------------------------

QWidget *RegulatoryNotificationsScreen::candourSection(QWidget *parent)
{
    // Draws the outstanding records and, below the toggle, the optional full list. The two come
    // from different reads and keep separate failure messages, so one can be shown when the other
    // is missing.
    auto *section = new QWidget(parent);
    section->setObjectName(u"regnotif-candour"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 12, 0, 0);
    auto *title = new QHBoxLayout();
    title->addWidget(pageText(u"Duty of candour"_s, u"strong"_s, section), 1);
    QPushButton *open = textButton(u"Open a record"_s, u"add"_s, section, u"regnotif-candour-new"_s);
    connect(open, &QPushButton::clicked, this, [this] { openCandourCreateDialog(); });
    title->addWidget(open);
    column->addLayout(title);
    const QString notice = m_candour && !m_candour->candourNotice.isEmpty()
                               ? m_candour->candourNotice
                               : u"Tavrin records the steps a provider took to meet its duty of candour. It does not "
                                 u"notify the relevant person, does not write the account, and does not send the "
                                 u"written notification."_s;
    column->addWidget(pageText(notice, u"note"_s, section, u"regnotif-candour-notice"_s));
    if (!m_candour)
        column->addWidget(pageText(u"The duty-of-candour records could not be read just now. The notifications above "
                                   u"are unaffected."_s,
                                   u"error"_s, section, u"regnotif-candour-unavailable"_s));
    else if (m_candour->records.isEmpty())
        column->addWidget(pageText(u"No notifiable safety incident has a regulation 20 step still open."_s,
                                   u"subdued"_s, section, u"regnotif-candour-empty"_s));
    column->addWidget(m_candourPane);
    // Needs both a board that was read and rows to show; otherwise one of the messages above
    // stands in the pane's place.
    m_candourPane->setVisible(m_candour && m_candourPane->model()->rowCount() > 0);

    QPushButton *toggle = m_showAllCandour ? textButton(u"Hide all candour records"_s, u"expand_less"_s, section,
                                                        u"regnotif-candour-showall"_s)
                                           : textButton(u"Show all candour records, including completed"_s,
                                                        u"history"_s, section, u"regnotif-candour-showall"_s);
    // Disabled during the fetch, so the list cannot be hidden and shown again while its answer is
    // still on the way.
    toggle->setEnabled(!m_allCandourLoading);
    connect(toggle, &QPushButton::clicked, this, [this] { toggleAllCandour(); });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (m_showAllCandour) {
        // The order of the cases matters. Loading comes first, so a new attempt replaces an
        // earlier failure message; after that come failure, an empty list, and the list itself.
        if (m_allCandourLoading) {
            auto *bar = new QProgressBar(section);
            bar->setObjectName(u"regnotif-candour-all-loading"_s);
            bar->setProperty("role", u"thinProgress"_s);
            // A range from 0 to 0 makes the bar show activity without a percentage, as the length
            // of the fetch is not known.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setMaximumHeight(4);
            column->addWidget(bar);
        } else if (m_allCandourFailed) {
            column->addWidget(pageText(u"The full duty-of-candour history could not be read just now. The outstanding "
                                       u"records above are unaffected."_s,
                                       u"error"_s, section, u"regnotif-candour-all-failed"_s));
        } else if (m_allCandour && m_allCandour->isEmpty()) {
            column->addWidget(pageText(u"No duty-of-candour record has been opened."_s, u"subdued"_s, section,
                                       u"regnotif-candour-all-empty"_s));
        } else if (m_allCandour) {
            column->addWidget(pageText(u"Every record, including those already discharged and those not marked as a "
                                       u"notifiable safety incident."_s,
                                       u"note"_s, section, u"regnotif-candour-all-caption"_s));
            // The pane is placed on the page in this case alone. In the others rebuild() finds it
            // outside the new page and keeps it hidden on the screen, with its rows intact.
            column->addWidget(m_allCandourPane);
            m_allCandourPane->setVisible(true);
        }
    }
    return section;
}

QWidget *RegulatoryNotificationsScreen::candourCard(const DutyOfCandourRecord &record, QWidget *parent)
{
    QFrame *frame = card(parent, u"regnotif-candour-card-"_s + record.id);
    auto *column = new QVBoxLayout(frame);
    column->setSpacing(4);
    const bool named = record.relevantPerson && !record.relevantPerson->isEmpty();
    column->addWidget(pageText(named ? *record.relevantPerson : u"Relevant person not yet recorded"_s, u"bold"_s, frame,
                               u"regnotif-candour-person-"_s + record.id));
    if (record.relevantPersonRelationship && !record.relevantPersonRelationship->isEmpty())
        column->addWidget(pageText(*record.relevantPersonRelationship, u"note"_s, frame));
    column->addWidget(factLine(u"Identified"_s, identifiedText(record.identifiedAt), frame));

    const ShellColors &colors = ShellTheme::current();
    // Adds one line to the card, with a "Record" button if the step is still open. The captures by
    // reference are fine because the helper is called only while the card is being built;
    // connect() keeps its own copy of `onRecord`.
    const auto stepRow = [&](const QString &name, bool taken, const QString &text,
                             const std::function<void()> &onRecord) {
        auto *row = new QWidget(frame);
        row->setObjectName(name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *glyph = new QLabel(row);
        glyph->setPixmap(ShellIcons::icon(taken ? u"check_circle"_s : u"radio_button_unchecked"_s,
                                          taken ? colors.primary : colors.subdued, 18)
                             .pixmap(18, 18));
        layout->addWidget(glyph);
        layout->addWidget(pageText(text, QString(), row), 1);
        // A step that has been taken gets no button, so its recorded time cannot be replaced from
        // this card.
        if (!taken) {
            QPushButton *button = textButton(u"Record"_s, QString(), row, name + u"-record"_s);
            connect(button, &QPushButton::clicked, this, onRecord);
            layout->addWidget(button);
        }
        column->addWidget(row);
    };
    for (const CandourStep &step : record.steps) {
        // An invalid time counts as not taken, so the step keeps its button and no unusable date
        // is printed after its label.
        const bool taken = step.completedAt && step.completedAt->isValid();
        stepRow(u"regnotif-candour-step-"_s + record.id + u"-"_s + step.key, taken,
                taken ? step.label + u" — "_s + dateTimeText(*step.completedAt) : step.label,
                [this, record, step] { recordCandourStep(record, step); });
    }
    // The enquiries are a yes or no without a time, so they are not among the record's steps and
    // have a handler that asks for no date.
    stepRow(u"regnotif-candour-enquiries-"_s + record.id, record.enquiriesOffered, u"Further enquiries offered"_s,
            [this, record] { recordCandourEnquiries(record); });
    if (!record.outstandingSteps.isEmpty())
        column->addWidget(pageText(u"Still open: "_s + record.outstandingSteps.join(u", "_s), u"errorNote"_s, frame,
                                   u"regnotif-candour-outstanding-"_s + record.id));
    return frame;
}

QCoro::Task<std::optional<QDateTime>> RegulatoryNotificationsScreen::askWhenItHappened(CandourStep step)
{
    // The clock is read once and used both for the days on offer and for the final instant, so the
    // two agree even if midnight passes while the picker is open.
    const QDateTime nowUtc = AppClock::nowUtc();
    const notificationregister::DaySpan span = notificationregister::pickableDays(nowUtc);
    QPointer<DatePickerDialog> picker = new DatePickerDialog({.objectName = u"regnotif-candour-date"_s,
                                                              .title = u"When did \""_s + step.label + u"\" happen?"_s,
                                                              .initial = span.last,
                                                              .minimum = span.first,
                                                              .maximum = span.last},
                                                             this);
    // The confirm button is found by name, built from the picker's object name plus "Ok". If it is
    // not found, it simply keeps its usual text.
    if (auto *ok = picker->findChild<QPushButton *>(u"regnotif-candour-dateOk"_s))
        ok->setText(u"Record step"_s);
    std::optional<QDate> picked;
    // `picked` is a local of this suspended coroutine, so the reference holds while the dialog is
    // awaited. Using the picker as context ends the connection together with it.
    connect(picker.data(), &DatePickerDialog::picked, picker.data(), [&picked](const QDate &day) { picked = day; });
    const int code = co_await DialogAwait::openAndAwait(picker.data());
    // Both are required: a day may have been picked before the dialog was cancelled, and an
    // accepted dialog without a day gives nothing to record.
    if (code != QDialog::Accepted || !picked)
        co_return std::nullopt;
    co_return std::optional<QDateTime>(notificationregister::pickedDayInstant(*picked, nowUtc));
}

QCoro::Task<void> RegulatoryNotificationsScreen::recordCandourStep(DutyOfCandourRecord record, CandourStep step)
{
    // Tried with an empty time before any question is asked, so the user does not choose a date
    // for a step that cannot be saved. Here only the presence of a result counts.
    if (!stepUpdate(step.key, QDateTime())) {
        SnackBar::show(this,
                       u"This version of Tavrin cannot record the \""_s + step.label + u"\" step. Update the app."_s);
        co_return;
    }
    QPointer<RegulatoryNotificationsScreen> self(this);
    const std::optional<QDateTime> at = co_await askWhenItHappened(step);
    if (!self || !at)
        co_return;
    NotificationsRegisterSource &source = m_source;
    {
        // The dereference relies on the check at the top: the same key was accepted there, and the
        // result depends on the key alone. The chosen instant is converted to UTC before it is put
        // into the update.
        const std::function<QCoro::Task<void>()> action = [&source, id = record.id,
                                                           update = *stepUpdate(step.key, at->toUTC())] {
            return source.updateCandourRecord(id, update);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::recordCandourEnquiries(DutyOfCandourRecord record)
{
    NotificationsRegisterSource &source = m_source;
    CandourStepUpdate update;
    // Just this field is set, so the update carries no step times. It is sent directly from the
    // click, without a dialog.
    update.enquiriesOffered = true;
    {
        const std::function<QCoro::Task<void>()> action = [&source, id = record.id, update] {
            return source.updateCandourRecord(id, update);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::openCandourCreateDialog()
{
    QPointer<RegulatoryNotificationsScreen> self(this);
    const std::optional<DutyOfCandourDraft> draft = co_await CandourCreateDialog::ask(this);
    if (!self || !draft)
        co_return;
    NotificationsRegisterSource &source = m_source;
    {
        // The draft is copied into the action, which therefore does not depend on the dialog's
        // result after this point.
        const std::function<QCoro::Task<void>()> action = [&source, d = *draft] {
            return source.createCandourRecord(d);
        };
        co_await ScreenAction::run(this, action, actionReport());
    }
}

QCoro::Task<void> RegulatoryNotificationsScreen::toggleAllCandour()
{
    // Hiding keeps the list that was fetched, so showing it again needs no request unless an
    // action has dropped it in the meantime.
    if (m_showAllCandour) {
        m_showAllCandour = false;
        rebuild();
        co_return;
    }
    m_showAllCandour = true;
    m_allCandourFailed = false;
    // A list already held is drawn at once. An empty list counts as held too, because the test is
    // for presence and not for rows.
    if (m_allCandour) {
        rebuild();
        co_return;
    }
    co_await fetchAllCandour();
}

QCoro::Task<void> RegulatoryNotificationsScreen::fetchAllCandour()
{
    // Keeps two fetches from running side by side, since both would write the same fields.
    if (m_allCandourLoading)
        co_return;
    QPointer<RegulatoryNotificationsScreen> self(this);
    m_allCandourLoading = true;
    m_allCandourFailed = false;
    // Draws the page with the progress bar and the disabled toggle before the request is awaited.
    rebuild();
    // Unread, the section says so; the next show fetches again.
    const Partial<QList<DutyOfCandourRecord>> list =
        co_await attempt(m_source.allCandourRecords(), u"Could not load the duty-of-candour records"_s);
    if (!self)
        co_return;
    m_allCandourLoading = false;
    m_allCandourFailed = !list;
    // After a failure this leaves no list, and setRows() then leaves the pane's earlier rows as
    // they were. The page shows the failure message instead of the pane.
    m_allCandour = list.value();
    setRows();
    rebuild();
}
