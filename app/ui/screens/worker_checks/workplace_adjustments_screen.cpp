/*
 * Shows the register of workplace adjustments as one list of headings, empty lines and cards, with
 * the open record's detail beside it, and sends the decisions, reviews and rota constraints
 * entered from either. load() reads the data, rebuild() turns it into rows, and refreshDetail()
 * makes the open record's card anew each time. Writes go through ScreenAction::run with the report
 * from writeReport(), which carries the busy flag and the reload. m_loading, m_busy and m_printing
 * decide which actions are enabled, and refreshActions() has to follow a change to them. The
 * coroutines can outlast the screen, so they check a QPointer or the load's ticket before touching
 * it again.
 */
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/worker_check_adjustment_rows.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/worker_checks/adjustment_constraint_editor.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_source.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace wa = workplaceadjustments;

namespace {

// Makes a wrapping label whose text is shown literally: a summary containing "<b>" appears with
// those characters instead of turning bold. An empty role or name leaves that property unset.
QLabel *adjustmentsText(const QString &text, const QString &role, QWidget *parent, const QString &name = QString())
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

/// One write of the source as a task to run later, made outside any coroutine (a lambda held across a
/// suspension would sit in the coroutine's frame).
template<typename... Params, typename... Args>
std::function<QCoro::Task<void>()> adjustmentsWrite(QCoro::Task<void> (WorkplaceAdjustmentsSource::*call)(Params...),
                                                    WorkplaceAdjustmentsSource &source, Args... args)
{
    // The arguments are copied into the closure and copied again at each call, so the caller's
    // variables may be gone by the time it runs. The source is held by reference and must outlive
    // the task.
    return [call, &source, args...]() { return (source.*call)(args...); };
}

/// The register, then (when there are any) the constraints, each as its own report with the letterhead.
QCoro::Task<void> adjustmentsPrint(WorkplaceAdjustmentsSource *source, QPointer<QWidget> self,
                                   QList<WorkplaceAdjustment> adjustments, QList<AdjustmentConstraint> constraints,
                                   bool constraintsLoaded, QDate day)
{
    const QString stamp = DateText::format(day, DateText::IsoDay);
    // Fetched once and used for both reports, so they carry the same letterhead. The lists came in
    // by value, so what is printed stays as it was when the print was asked for, even if the
    // screen reloads during a wait.
    const OrganizationModel organisation = co_await OrgDirectory::instance().fetchOrganization();
    if (!self)
        co_return;
    PdfReportRequest reg;
    reg.title = u"Reasonable Adjustments"_s;
    // A missing count tells the subtitle that the constraints could not be read, which is
    // different from a count of 0.
    reg.subtitle =
        wa::printSubtitle(adjustments, constraintsLoaded ? std::optional<qsizetype>(constraints.size()) : std::nullopt);
    reg.headers = {u"Staff"_s,       u"Summary"_s,    u"Requested on"_s,       u"Requested by"_s, u"Status"_s,
                   u"Decision on"_s, u"Review due"_s, u"Days since request"_s, u"Retain until"_s};
    reg.sections = {PdfReportSection{
        QString(), reportrows::buildWorkplaceAdjustmentRows(adjustments, DateText::pattern(DateText::DayPadded))}};
    reg.organization = organisation;
    reg.landscape = true;
    reg.emptyMessage = u"No adjustment requests recorded."_s;
    co_await source->printReport(std::move(reg), u"reasonable-adjustments-"_s + stamp + u".pdf"_s);
    // The second report is left out when the screen has gone, when the constraints failed to load
    // or when there are none. An exception from the first print also leaves before this point, so
    // the second is not attempted.
    if (!self || !constraintsLoaded || constraints.isEmpty())
        co_return;
    // "Currently applied" counts the constraints in force today, not ended or future ones.
    const auto applied = std::count_if(constraints.cbegin(), constraints.cend(),
                                       [day](const AdjustmentConstraint &c) { return c.appliesOn(day); });
    PdfReportRequest list;
    list.title = u"Adjustment Constraints"_s;
    // The table lists every constraint held while this line counts those in force on the day: with
    // five held and three applying, the rows are built from five and the subtitle counts three.
    list.subtitle = wa::countText(applied, u"constraint"_s) + u" currently applied to the rota"_s;
    list.headers = {u"Staff"_s, u"Constraint"_s, u"Value"_s, u"Applies to"_s, u"Summary"_s};
    list.sections = {PdfReportSection{QString(), reportrows::buildAdjustmentConstraintRows(constraints)}};
    list.organization = organisation;
    list.landscape = false;
    list.emptyMessage = u"No constraints."_s;
    co_await source->printReport(std::move(list), u"adjustment-constraints-"_s + stamp + u".pdf"_s);
}

/// The print as a task for ScreenAction::run, made outside the coroutine that awaits it.
std::function<QCoro::Task<void>()> adjustmentsPrintTask(WorkplaceAdjustmentsSource *source, QWidget *screen,
                                                        QList<WorkplaceAdjustment> adjustments,
                                                        QList<AdjustmentConstraint> constraints, bool constraintsLoaded,
                                                        QDate day)
{
    // The guard is taken while the screen is certainly alive, and the closure copies the lists
    // with it. The source stays a plain pointer, so it has to outlive the print.
    QPointer<QWidget> self(screen);
    return [=] { return adjustmentsPrint(source, self, adjustments, constraints, constraintsLoaded, day); };
}

} // namespace

namespace {

/// Paints the register: the sections' headings and empty lines itself, the cards as tiles.
class AdjustmentRowDelegate final : public QStyledItemDelegate
{
public:
    // The view is the Qt parent of both delegates and deletes them with itself.
    explicit AdjustmentRowDelegate(QListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_tiles(new TileRowDelegate(view))
    {
    }

    // Handed out so the screen can connect to the clicks on cards. Headings and empty lines are
    // not passed to this delegate, so they cannot raise those signals.
    TileRowDelegate *tiles() const { return m_tiles; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Before the first layout the viewport can have no width; 600 stands in so that wrapped
        // heights can still be worked out.
        const int width = m_view->viewport()->width() > 0 ? m_view->viewport()->width() : 600;
        switch (kindOf(index)) {
        case Kind::heading:
            return QSize(width, QFontMetrics(headingFont(option.font)).height() + kHeadingTop + kHeadingBottom);
        case Kind::empty:
            // Measures the wrapped text in the width paint() will use, and adds the 8 pixels it
            // leaves above and below. At a width of 600 the text wraps in 568, and text 34 pixels
            // tall gives a row of 50. The height of 100000 only keeps the measurement from being
            // bounded; qMax keeps a very narrow view from giving a negative width.
            return QSize(width, QFontMetrics(option.font)
                                        .boundingRect(QRect(0, 0, qMax(1, width - 2 * kPad), 100000), Qt::TextWordWrap,
                                                      index.data(Qt::DisplayRole).toString())
                                        .height()
                                    + 16);
        case Kind::card:
            break;
        }
        return m_tiles->sizeHint(option, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Kind kind = kindOf(index);
        if (kind == Kind::card) {
            m_tiles->paint(painter, option, index);
            return;
        }
        // The colours are read at every paint, so a changed theme shows on the next repaint. Font
        // and pen are altered below, hence the save and restore around them: the view uses the
        // same painter for the rows that follow.
        const ShellColors c = ShellTheme::current();
        painter->save();
        painter->fillRect(option.rect, c.background);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (kind == Kind::heading) {
            painter->setFont(headingFont(option.font));
            painter->setPen(c.text);
            painter->drawText(option.rect.adjusted(kPad / 2, kHeadingTop, -kPad, 0), Qt::AlignLeft | Qt::AlignTop,
                              text);
        } else {
            painter->setFont(option.font);
            painter->setPen(c.subdued);
            painter->drawText(option.rect.adjusted(kPad, 8, -kPad, -8), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                              text);
        }
        painter->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A mouse release on a heading or an empty line is reported as handled and goes no
        // further, while other events there are left unhandled.
        if (kindOf(index) != Kind::card)
            return event->type() == QEvent::MouseButtonRelease;
        return m_tiles->editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (kindOf(index) != Kind::card)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        return m_tiles->helpEvent(event, view, option, index);
    }

private:
    using Kind = wa::RegisterRow::Kind;
    static constexpr int kPad = 16;
    static constexpr int kHeadingTop = 16;
    static constexpr int kHeadingBottom = 6;

    // Reads back the integer the screen's constructor stores under this role. A row without it
    // would read as 0, the first kind, so the role must be set on the model.
    static Kind kindOf(const QModelIndex &index) { return Kind(index.data(AdjustmentRoles::rowKind).toInt()); }
    static QFont headingFont(const QFont &base)
    {
        // A 10 point base gives a 13 point bold heading. sizeHint() and paint() both take the font
        // from here, which keeps the measured row height in step with the drawn text.
        QFont f = base;
        f.setPointSizeF(base.pointSizeF() * 1.3);
        f.setWeight(QFont::Bold);
        return f;
    }

    QListView *m_view;
    TileRowDelegate *m_tiles;
};

} // namespace

// --- the screen ---

WorkplaceAdjustmentsScreen::WorkplaceAdjustmentsScreen(QWidget *parent)
    : ShellScreen(parent)
    , m_source(WorkplaceAdjustmentsSource::instance())
{
    setObjectName(u"workplaceAdjustmentsScreen"_s);
    setScreenTitle(u"Adjustments"_s);
    const QColor ink = ShellTheme::current().text;
    m_print = new QAction(ShellIcons::icon(u"print"_s, ink, 20), u"Print adjustments"_s, this);
    m_print->setObjectName(u"print-adjustments"_s);
    m_print->setToolTip(u"Print adjustments"_s);
    m_shellPrint = new QAction(ShellIcons::icon(u"print"_s, ink, 20), u"Print adjustments"_s, this);
    m_shellPrint->setObjectName(u"print-adjustments-shell"_s);
    m_shellPrint->setToolTip(u"Print adjustments"_s);
    m_refresh = new QAction(ShellIcons::icon(u"refresh"_s, ink, 20), u"Refresh"_s, this);
    m_refresh->setObjectName(u"refresh-adjustments"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    // F5 reloads, as a drag down past the top does on a touch screen.
    m_refresh->setShortcut(Qt::Key_F5);
    // The shortcut works while the focus is in this screen or one of its children, so another open
    // screen's refresh does not clash with it. That context needs the action attached to the
    // screen itself, which addAction does below.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refresh);
    for (QAction *print : {m_print, m_shellPrint})
        connect(print, &QAction::triggered, this, [this] { printRegister(); });
    connect(m_refresh, &QAction::triggered, this, [this] {
        if (!m_loading && !m_busy)
            load();
    });
    setScreenActions({m_print, m_refresh});

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);
    m_errorLabel = adjustmentsText(QString(), u"error"_s, content, u"adjustments-error"_s);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    column->addWidget(
        adjustmentsText(u"What has been asked for, what was agreed, and what the rota has been told to do about it."_s,
                        QString(), content));
    column->addWidget(adjustmentsText(u"The reason behind an adjustment is health information and is kept separate "
                                      u"from the rota rules that come out of it. A scheduler sees what the rota must "
                                      u"do; they do not see why."_s,
                                      u"subdued"_s, content));
    m_caveatLabel = adjustmentsText(QString(), u"warningNote"_s, content, u"adjustments-caveat"_s);
    m_caveatLabel->hide();
    column->addWidget(m_caveatLabel);

    using Row = wa::RegisterRow;
    m_pane = new RecordListPane<Row>([](const Row &r) { return r.key; },
                                     {{u"Request"_s, [](const Row &r) { return QVariant(r.title); }}},
                                     {.objectName = u"adjustmentsList"_s, .cards = true}, content);
    m_load = m_pane->load();
    m_load->setRetry([this] { load(); });
    auto *model = m_pane->model();
    m_pane->list()->setUniformItemSizes(false); // headings, constraint lines and ageing make rows differ
    model->setRoleData(AdjustmentRoles::rowKind, [](const Row &r) { return QVariant(int(r.kind)); });
    model->setRoleData(AdjustmentRoles::cardName, [](const Row &r) { return QVariant(r.name); });
    model->setRoleData(AdjustmentRoles::buttonNames, [](const Row &r) { return QVariant(r.buttonNames); });
    model->setRoleData(TileRoles::trailing, [](const Row &r) { return QVariant(r.trailing); });
    model->setRoleData(TileRoles::subtitle, [](const Row &r) { return QVariant(r.subtitle); });
    model->setRoleData(TileRoles::accent, [](const Row &r) { return QVariant(r.accent); });
    model->setRoleData(TileRoles::accentTones, [](const Row &r) { return QVariant(r.accentTones); });
    model->setRoleData(TileRoles::buttons, [](const Row &r) { return QVariant(r.buttons); });
    model->setRoleData(TileRoles::buttonTips, [](const Row &r) { return QVariant(r.buttonTips); });
    // One colour per button, so this list is as long as the row's button list.
    model->setRoleData(TileRoles::buttonColors,
                       [](const Row &r) { return QVariant(QStringList(r.buttons.size(), u"primary"_s)); });
    // Compares with the open id held by the screen, not with anything in the row. Opening or
    // closing a record therefore needs a repaint of the list and no new rows. With nothing open,
    // the empty optional equals no id.
    model->setRoleData(TileRoles::selected, [this](const Row &r) {
        return QVariant(r.kind == Row::Kind::card && m_openId == r.adjustmentId);
    });
    model->setRoleData(TileRoles::disabled, [this](const Row &) { return QVariant(m_busy); });
    auto *delegate = new AdjustmentRowDelegate(m_pane->list());
    m_pane->setDelegate(delegate);
    connect(delegate->tiles(), &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        // The clicked index belongs to the proxy the view shows, whereas recordAt() counts source
        // rows. Without the mapping, a sorted or filtered list would open a different record from
        // the one clicked.
        const auto row = m_pane->recordAt(m_pane->proxy()->mapToSource(index).row());
        if (row && row->kind == Row::Kind::card)
            openAdjustment(row->adjustmentId);
    });
    connect(delegate->tiles(), &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        const auto row = m_pane->recordAt(m_pane->proxy()->mapToSource(index).row());
        // The cards are also painted disabled while a write runs; this check drops a press that
        // arrives all the same.
        if (row && row->kind == Row::Kind::card && !m_busy)
            cardButton(row->adjustmentId, button);
    });
    // Leaving the detail by the pane's own way back only needs the open id forgotten and the
    // highlight repainted; refreshDetail() is not called here.
    connect(m_pane, &RecordListPaneBase::backToList, this, [this] {
        m_openId.reset();
        m_pane->list()->viewport()->update();
    });
    column->addWidget(m_pane, 1);
    bodyLayout()->addWidget(content, 1);
    // These come last because both reach into the pane and its load state, which must exist by
    // now.
    refreshActions();
    load();
}

WorkplaceAdjustmentsScreen::~WorkplaceAdjustmentsScreen() = default;

void WorkplaceAdjustmentsScreen::registerForAdjustments()
{
    ScreenRegistry::registerScreen(AppScreen::adjustments, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new WorkplaceAdjustmentsScreen(parent);
    });
}

QDate WorkplaceAdjustmentsScreen::today() const
{
    // The members take the day from here, afresh at each use. The rows hold what was worked out at
    // the last rebuild(), so after midnight they move on only when the register is rebuilt.
    return AppClock::today();
}

void WorkplaceAdjustmentsScreen::resizeEvent(QResizeEvent *event)
{
    // Expanded windows show Print and Refresh on the screen's own bar; the shell's bar gets Print alone.
    const bool wide = ScreenSizeOf::of(this) == ScreenSize::expanded;
    // The actions are swapped only when the window crosses the size boundary, not on each of the
    // many resize events a drag brings.
    if (wide != m_wideActions) {
        m_wideActions = wide;
        setScreenActions(wide ? QList<QAction *>{m_print, m_refresh} : QList<QAction *>{m_shellPrint});
    }
    ShellScreen::resizeEvent(event);
}

void WorkplaceAdjustmentsScreen::refreshActions()
{
    // Printing waits for a load or another print but not for a write, since it works on copies.
    // Refresh waits for a load or a write but not for a print.
    for (QAction *print : {m_print, m_shellPrint})
        print->setEnabled(!m_loading && !m_printing);
    m_refresh->setEnabled(!m_loading && !m_busy);
    // While one write runs every other action waits, so a double press never sends twice.
    m_pane->list()->viewport()->update();
    if (QWidget *detail = m_pane->detail()) {
        // Found by type, so a button newly added to the detail is covered without being listed
        // here. "Hide record" is among them and waits as well.
        for (QPushButton *button : detail->findChildren<QPushButton *>())
            button->setEnabled(!m_busy);
    }
}

QListView *WorkplaceAdjustmentsScreen::registerList() const
{
    return m_pane->list();
}

QWidget *WorkplaceAdjustmentsScreen::detailPane() const
{
    return m_pane->detail();
}

QString WorkplaceAdjustmentsScreen::errorText() const
{
    return m_error.value_or(QString());
}

QString WorkplaceAdjustmentsScreen::caveatText() const
{
    // One line for each side list that failed: sites and patterns both failing give two lines. The
    // result is empty when all three loaded, and rebuild() then hides the label.
    QStringList lines;
    if (!m_constraintsLoaded)
        lines << u"The rota constraints could not be loaded."_s;
    if (!m_sitesLoaded)
        lines << u"The sites could not be loaded."_s;
    if (!m_patternsLoaded)
        lines << u"The shift patterns could not be loaded."_s;
    return lines.join(u'\n');
}

QString WorkplaceAdjustmentsScreen::sectionHeading(wa::Section section) const
{
    // The count is worked out from the held adjustments at the moment of asking: three in the
    // section give the title followed by " (3)".
    return wa::sectionTitle(section) + u" ("_s + QString::number(wa::sectionOf(section, m_adjustments, today()).size())
           + u")"_s;
}

QStringList WorkplaceAdjustmentsScreen::sectionIds(wa::Section section) const
{
    QStringList ids;
    for (const WorkplaceAdjustment *a : wa::sectionOf(section, m_adjustments, today()))
        ids << a->id;
    return ids;
}

QStringList WorkplaceAdjustmentsScreen::rowNames() const
{
    QStringList names;
    for (const wa::RegisterRow &row : m_pane->model()->records())
        names << row.name;
    return names;
}

QStringList WorkplaceAdjustmentsScreen::cardButtonNames(const QString &adjustmentId) const
{
    // Reads the rows as last built, so the answer matches what the list shows. An id with no card
    // gives an empty list.
    for (const wa::RegisterRow &row : m_pane->model()->records()) {
        if (row.kind == wa::RegisterRow::Kind::card && row.adjustmentId == adjustmentId)
            return row.buttonNames;
    }
    return {};
}

QString WorkplaceAdjustmentsScreen::nameOf(const WorkplaceAdjustment &a) const
{
    // The name on the adjustment itself comes first, and an empty one counts as missing. The staff
    // list is searched next by id, and a worker found in neither gets the fixed text, so a card is
    // not left nameless for want of a match.
    if (a.staffName && !a.staffName->isEmpty())
        return *a.staffName;
    for (const EmployeeModel &e : m_staff) {
        if (e.id() == a.staffId)
            return e.name();
    }
    return u"Unknown worker"_s;
}

// The pointer leads into m_adjustments and dies when a load replaces that list, so it must not be
// kept across a suspension. Null means that the id is not held.
const WorkplaceAdjustment *WorkplaceAdjustmentsScreen::heldAdjustment(const QString &adjustmentId) const
{
    for (const WorkplaceAdjustment &a : m_adjustments) {
        if (a.id == adjustmentId)
            return &a;
    }
    return nullptr;
}

void WorkplaceAdjustmentsScreen::openAdjustment(const QString &adjustmentId)
{
    // Opening works as a toggle: with A open, choosing A closes it and choosing B switches to B.
    // An id that is not held leaves the open record as it was.
    if (m_openId == adjustmentId)
        m_openId.reset();
    else if (heldAdjustment(adjustmentId))
        m_openId = adjustmentId;
    refreshDetail();
}

void WorkplaceAdjustmentsScreen::cardButton(const QString &adjustmentId, int button)
{
    const WorkplaceAdjustment *a = heldAdjustment(adjustmentId);
    if (!a)
        return;
    // Copied because the calls below take the id through dialogs and a reload, which may replace
    // the list that `a` points into.
    const QString id = a->id;
    // The meaning of the button's position depends on the record's state, so it has to agree with
    // the order of the buttons on the row. For an undecided request 0 agrees and 1 declines;
    // otherwise 0 adds a constraint and 1 records a review. The returned tasks are dropped on
    // purpose of the call: a QCoro task starts at once and runs on without its handle.
    if (a->awaitingDecision())
        decide(id, button == 0 ? u"agreed"_s : u"declined"_s);
    else if (button == 0)
        addConstraint(id);
    else
        review(id);
}

QCoro::Task<WorkplaceAdjustmentsScreen::Register> WorkplaceAdjustmentsScreen::readRegister(ScreenLoad::Ticket ticket)
{
    // Taken into the coroutine's frame so that the second read, after the first suspension, does
    // not have to go through the screen.
    WorkplaceAdjustmentsSource &source = m_source;
    Register read;
    read.staff = co_await OrgDirectory::instance().fetchResolvedEmployees();
    // A load that has been overtaken skips the second request. The half-filled result does no
    // harm, because load() checks the same ticket before using it.
    if (!ticket.current())
        co_return read;
    read.adjustments = co_await source.adjustments();
    co_return read;
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::load()
{
    // The ticket marks this load as the latest one. It is checked after every wait, so a slow
    // earlier load cannot write its older answer over a newer one.
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_error.reset();
    refreshActions();
    WorkplaceAdjustmentsSource &source = m_source;
    // Staff and adjustments are read as one step: if either fails, the whole load fails, and the
    // side lists below are not asked for.
    Partial<Register> read =
        co_await attempt(readRegister(ticket), u"WorkplaceAdjustmentsScreen: could not load the register"_s);
    // m_loading is left set here, because by now it belongs to the load that replaced this one and
    // will be cleared by that load.
    if (!ticket.current())
        co_return;
    if (!read) {
        // Only the error is stored. The lists from the last good load stay in place, so their rows
        // remain visible under the message.
        m_error = read.error();
        m_loading = false;
        rebuild();
        m_load->finish(ticket, true);
        co_return;
    }
    // Each of the three side lists may fail alone; the register then says so rather than showing none.
    const Partial<QList<AdjustmentConstraint>> constraints =
        co_await attempt(source.constraints(), u"WorkplaceAdjustmentsScreen: could not load the constraints"_s);
    if (!ticket.current())
        co_return;
    using Choices = QList<std::pair<QString, QString>>;
    const Partial<Choices> sites =
        co_await attempt(source.sites(), u"WorkplaceAdjustmentsScreen: could not load the sites"_s);
    if (!ticket.current())
        co_return;
    const Partial<Choices> patterns =
        co_await attempt(source.shiftPatterns(), u"WorkplaceAdjustmentsScreen: could not load the shift patterns"_s);
    if (!ticket.current())
        co_return;
    // The lists are replaced together, after the last wait and with no suspension in between. The
    // screen thus never shows the adjustments of one load with the constraints of another.
    m_staff = std::move(read.get()->staff);
    m_adjustments = std::move(read.get()->adjustments);
    // A failed list becomes an empty one, and the flag beside it keeps "could not be read" apart
    // from "there are none" for the caveat, the print and the constraint editor.
    m_constraints = constraints.valueOr({});
    m_constraintsLoaded = constraints.ok();
    m_sites = sites.valueOr({});
    m_sitesLoaded = sites.ok();
    m_patterns = patterns.valueOr({});
    m_patternsLoaded = patterns.ok();
    // Reasons that were shown are hidden again by each successful load, including the one that
    // follows a write. Seeing one again takes another reveal().
    m_revealed.clear();
    // Cleared before rebuild(), which ends in refreshActions(); in the other order Print and
    // Refresh would stay disabled.
    m_loading = false;
    rebuild();
    m_load->finish(ticket, true);
}

void WorkplaceAdjustmentsScreen::rebuild()
{
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    const QString caveat = caveatText();
    m_caveatLabel->setText(caveat);
    m_caveatLabel->setVisible(!caveat.isEmpty());
    m_pane->model()->setRecords(wa::registerRows(m_adjustments, m_constraints, today(),
                                                 [this](const WorkplaceAdjustment &a) { return nameOf(a); }));
    // The open record may have vanished from the new list; its id is dropped before the detail is
    // made.
    if (m_openId && !heldAdjustment(*m_openId))
        m_openId.reset();
    refreshDetail();
}

void WorkplaceAdjustmentsScreen::refreshDetail()
{
    m_pane->list()->viewport()->update();
    // The detail before is off the tree at once (a lookup never finds it); deleted later, since a button of
    // it may be the one whose press led here.
    if (QWidget *before = m_pane->detail()) {
        m_pane->closeDetail();
        before->setParent(nullptr);
    }
    const WorkplaceAdjustment *a = m_openId ? heldAdjustment(*m_openId) : nullptr;
    if (!a) {
        // Needed on this path too, since callers rely on refreshDetail() to bring the actions up
        // to date.
        refreshActions();
        return;
    }
    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"adjustmentDetail"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(8, 0, 0, 0);
    column->addWidget(card(*a, holder));
    column->addStretch(1);
    scroll->setWidget(holder);
    scroll->setMinimumWidth(340);
    m_pane->showDetail(scroll);
    // Runs after the new card is in the pane, because the card's buttons are looked up through it
    // and take the current busy state only then.
    refreshActions();
}

QWidget *WorkplaceAdjustmentsScreen::card(const WorkplaceAdjustment &a, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"adjustment-"_s + a.id);
    frame->setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout();
    top->addWidget(adjustmentsText(nameOf(a), u"bold"_s, frame), 1);
    top->addWidget(adjustmentsText(WorkplaceAdjustmentStatus::label(a.status), u"stateChip"_s, frame));
    auto *hide =
        new QPushButton(ShellIcons::icon(u"expand_less"_s, ShellTheme::current().primary, 18), u"Hide record"_s, frame);
    hide->setObjectName(u"close-adjustment-"_s + a.id);
    hide->setProperty("variant", u"text"_s);
    hide->setAutoDefault(false);
    connect(hide, &QPushButton::clicked, this, [this] {
        m_openId.reset();
        refreshDetail();
    });
    top->addWidget(hide);
    column->addLayout(top);
    column->addWidget(adjustmentsText(a.summary, QString(), frame));
    column->addWidget(adjustmentsText(wa::requestLine(a), u"subdued"_s, frame));
    // The button handlers keep this guard and a copy of the id, not `a`, which refers into a list
    // that the next load replaces.
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    const QString id = a.id;

    if (a.awaitingDecision()) {
        auto *ageing = new QHBoxLayout();
        ageing->addWidget(new ShellIconLabel(
            u"schedule"_s, a.pastResponseTarget ? &ShellColors::error : &ShellColors::subdued, 16, frame));
        ageing->addWidget(adjustmentsText(wa::ageingLine(a), a.pastResponseTarget ? u"errorNote"_s : u"subdued"_s,
                                          frame, u"adjustment-clock-"_s + id),
                          1);
        column->addLayout(ageing);
        column->addWidget(
            adjustmentsText(a.responseTargetLabel, u"subdued"_s, frame, u"adjustment-target-label-"_s + id));
    }

    // m_constraints holds the constraints of all the adjustments, so this record's own are picked
    // out first. The pointers serve only while the card is built; the handler below copies the
    // constraint's id.
    QList<const AdjustmentConstraint *> own;
    for (const AdjustmentConstraint &c : std::as_const(m_constraints)) {
        if (c.adjustmentId() == id)
            own << &c;
    }
    if (!own.isEmpty()) {
        column->addWidget(adjustmentsText(u"What the rota does"_s, u"semibold"_s, frame));
        const QDate day = today();
        for (const AdjustmentConstraint *c : std::as_const(own)) {
            auto *box = new QWidget(frame);
            box->setObjectName(u"constraint-"_s + c->id());
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(8, 0, 0, 0);
            lines->addWidget(adjustmentsText(wa::constraintLine(*c), QString(), box));
            lines->addWidget(
                adjustmentsText(AdjustmentConstraintType::schedulerEffect(c->constraintType()), u"subdued"_s, box));
            // A constraint with no end date reads just "From" and its day; " to " and the last day
            // are added only when an end is set.
            QString span = u"From "_s + wa::dayText(c->effectiveFrom());
            if (c->effectiveTo())
                span += u" to "_s + wa::dayText(*c->effectiveTo());
            lines->addWidget(adjustmentsText(span, u"subdued"_s, box));
            // Only a constraint in force today can be ended from here. One that has finished or
            // has yet to start is listed without the button.
            if (c->appliesOn(day)) {
                auto *end = new QPushButton(u"End this constraint"_s, box);
                end->setObjectName(u"end-constraint-"_s + c->id());
                end->setProperty("variant", u"text"_s);
                const QString cid = c->id();
                connect(end, &QPushButton::clicked, this, [self, cid] {
                    if (self)
                        self->endConstraint(cid);
                });
                lines->addWidget(end, 0, Qt::AlignLeft);
            }
            column->addWidget(box);
        }
    }

    if (a.hasConfidentialDetail) {
        // The reason is taken from the record that reveal() fetched and stored, never from `a`.
        // Until that fetch has succeeded there is only the button which asks for it.
        if (m_revealed.contains(id)) {
            auto *box = new QFrame(frame);
            box->setObjectName(u"revealed-"_s + id);
            box->setProperty("role", u"notice"_s);
            auto *lines = new QVBoxLayout(box);
            const QStringList texts = wa::confidentialLines(m_revealed.value(id));
            for (qsizetype i = 0; i < texts.size(); ++i)
                lines->addWidget(adjustmentsText(texts.at(i), i == 0 ? u"subdued"_s : QString(), box));
            column->addWidget(box);
        } else {
            auto *reveal = new QPushButton(ShellIcons::icon(u"visibility"_s, ShellTheme::current().text, 18),
                                           u"Show the reason (this is recorded)"_s, frame);
            reveal->setObjectName(u"reveal-"_s + id);
            reveal->setProperty("variant", u"text"_s);
            connect(reveal, &QPushButton::clicked, this, [self, id] {
                if (self)
                    self->reveal(id);
            });
            column->addWidget(reveal, 0, Qt::AlignLeft);
        }
    }

    auto *actions = new QHBoxLayout();
    // The object name joins the stem and the record's id: "agree-" with the id "a1" gives
    // "agree-a1". The buttons stay distinct between records that way.
    const auto action = [&](const QString &stem, const QString &text, std::function<void()> run) {
        auto *button = new QPushButton(text, frame);
        button->setObjectName(stem + id);
        button->setProperty("variant", u"text"_s);
        connect(button, &QPushButton::clicked, this, std::move(run));
        actions->addWidget(button);
    };
    // The choices follow the record's state: an undecided request can be agreed or declined, and
    // an agreed or expired one can gain a constraint or a review. A status outside both branches
    // leaves the row without buttons.
    if (a.awaitingDecision()) {
        action(u"agree-"_s, u"Agree"_s, [self, id] {
            if (self)
                self->decide(id, u"agreed"_s);
        });
        action(u"decline-"_s, u"Decline"_s, [self, id] {
            if (self)
                self->decide(id, u"declined"_s);
        });
    } else if (a.status == WorkplaceAdjustmentStatus::agreed || a.status == WorkplaceAdjustmentStatus::expired) {
        action(u"add-constraint-"_s, u"Add a rota constraint"_s, [self, id] {
            if (self)
                self->addConstraint(id);
        });
        action(u"review-"_s, u"Record a review"_s, [self, id] {
            if (self)
                self->review(id);
        });
    }
    actions->addStretch(1);
    column->addLayout(actions);
    return frame;
}

void WorkplaceAdjustmentsScreen::setBusy(bool busy)
{
    m_busy = busy;
    refreshActions();
}

ScreenAction::Report WorkplaceAdjustmentsScreen::writeReport()
{
    // The four writes share this report. It lends ScreenAction::run the busy flag to read and to
    // set, and names load() as what follows, so the rows are drawn from what the server then holds
    // and not patched locally.
    return {.logText = u"WorkplaceAdjustmentsScreen: a write failed"_s,
            .kind = SnackBar::Kind::neutral,
            .then = [this] { return load(); },
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::decide(QString adjustmentId, QString decision)
{
    // Checked before the dialog opens, so a second one is not started on top of a running write.
    if (m_busy)
        co_return;
    const bool agree = decision == WorkplaceAdjustmentStatus::agreed;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"decideAdjustmentDialog"_s);
    dialog->setWindowTitle(agree ? u"Agree this adjustment"_s : u"Decline this adjustment"_s);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(adjustmentsText(dialog->windowTitle(), u"dialogTitle"_s, dialog));
    column->addWidget(adjustmentsText(
        agree ? u"You can record a note about the decision. It is not required."_s
              : u"Say why in writing. A refusal with no recorded reason leaves the worker nothing to respond to and "
                u"the employer nothing to show."_s,
        QString(), dialog));
    column->addWidget(adjustmentsText(agree ? u"Note (optional)"_s : u"Reason (required)"_s, u"semibold"_s, dialog));
    auto *field = new QPlainTextEdit(dialog);
    field->setObjectName(u"decision-reason-field"_s);
    // Tab moves on to the buttons instead of typing a tab into the reason.
    field->setTabChangesFocus(true);
    // Leaves room for about three lines: with a line spacing of 18 pixels the field is at most 70
    // high.
    field->setMaximumHeight(field->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(field);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("variant", u"text"_s);
    // Push buttons in a dialog are auto-default unless told otherwise. With this one excluded,
    // Enter cannot fall to Cancel merely because it was added first.
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(agree ? u"Agree"_s : u"Decline"_s, dialog);
    confirm->setObjectName(u"decision-confirm"_s);
    confirm->setProperty("variant", u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The text is copied at the moment of acceptance, so nothing has to be read from the field
    // once the dialog has closed. The variable lives in this coroutine's frame, which stays in
    // place while the dialog is awaited.
    QString typed;
    connect(dialog, &QDialog::accepted, dialog, [field, &typed] { typed = field->toPlainText(); });
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    const int code = co_await DialogAwait::openAndAwait(dialog);
    if (!self || code != QDialog::Accepted)
        co_return;
    co_await sendDecision(adjustmentId, decision, typed);
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::sendDecision(QString adjustmentId, QString decision, QString typed)
{
    // Trimmed first, so a reason of nothing but spaces counts as none. Only a refusal is stopped
    // by that; an agreement goes out with an empty note.
    const QString reason = typed.trimmed();
    if (decision == WorkplaceAdjustmentStatus::declined && reason.isEmpty()) {
        SnackBar::show(this, u"Declining an adjustment needs a written reason."_s);
        co_return;
    }
    co_await ScreenAction::run(
        this, adjustmentsWrite(&WorkplaceAdjustmentsSource::decide, m_source, adjustmentId, decision, reason),
        writeReport());
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::review(QString adjustmentId)
{
    if (m_busy)
        co_return;
    const QDate day = today();
    // On 15 June 2025 the picker starts at 15 June 2026 and accepts days from 15 June 2025 to 1
    // January 2035. From 29 February, addYears(1) lands on 28 February.
    DatePickerDialog::Options o{.objectName = u"adjustmentReviewPicker"_s,
                                .title = u"When should this be reviewed again?"_s,
                                .initial = day.addYears(1),
                                .minimum = day,
                                .maximum = QDate(day.year() + 10, 1, 1)};
    auto *picker = new DatePickerDialog(o, this);
    std::optional<QDate> chosen;
    connect(picker, &DatePickerDialog::picked, picker, [&chosen](const QDate &d) { chosen = d; });
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    co_await DialogAwait::openAndAwait(picker);
    // The dialog's result code is not needed: a day is present only if one was picked, so closing
    // the picker in another way sends nothing.
    if (!self || !chosen)
        co_return;
    co_await sendReview(adjustmentId, *chosen);
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::sendReview(QString adjustmentId, QDate next)
{
    co_await ScreenAction::run(
        this, adjustmentsWrite(&WorkplaceAdjustmentsSource::review, m_source, adjustmentId, next), writeReport());
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::reveal(QString adjustmentId)
{
    if (m_busy)
        co_return;
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    // The flag is set by hand here and not through ScreenAction::run with writeReport(), whose
    // reload would clear m_revealed and hide the reason just fetched.
    m_busy = true;
    refreshActions();
    const Partial<WorkplaceAdjustment> read = co_await attempt(
        m_source.adjustment(adjustmentId), u"WorkplaceAdjustmentsScreen: could not read an adjustment"_s);
    if (!self)
        co_return;
    // Released before either path below refreshes, so the buttons of the new or the remaining card
    // come back enabled.
    m_busy = false;
    if (!read) {
        refreshActions();
        SnackBar::show(this, read.error());
        co_return;
    }
    // Stored first, then the card is made again; it now finds the id among the revealed ones and
    // shows the text in place of the button.
    m_revealed.insert(adjustmentId, *read.get());
    refreshDetail();
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::addConstraint(QString adjustmentId)
{
    if (m_busy)
        co_return;
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    // The two flags go along with the lists so that the editor can tell a list that failed to load
    // from one with no entries. An empty answer means no draft was made, and nothing is sent.
    const std::optional<AdjustmentConstraintDraft> draft = co_await AdjustmentConstraintEditor::ask(
        this, adjustmentId, today(), m_sites, m_patterns, m_sitesLoaded, m_patternsLoaded);
    if (!self || !draft)
        co_return;
    co_await sendConstraint(*draft);
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::sendConstraint(AdjustmentConstraintDraft draft)
{
    co_await ScreenAction::run(this, adjustmentsWrite(&WorkplaceAdjustmentsSource::createConstraint, m_source, draft),
                               writeReport());
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::endConstraint(QString constraintId)
{
    // Sends at once, with no dialog to confirm it. The busy flag is not tested here but reaches
    // the run through writeReport().
    co_await ScreenAction::run(
        this, adjustmentsWrite(&WorkplaceAdjustmentsSource::endConstraint, m_source, constraintId), writeReport());
}

QCoro::Task<void> WorkplaceAdjustmentsScreen::printRegister()
{
    // Loading is tested before the error, because load() clears the old error as it starts. After
    // a failed load printing is refused even though rows from an earlier one may still be in view.
    if (m_loading) {
        SnackBar::show(this, u"Cannot print - the adjustments have not loaded yet."_s);
        co_return;
    }
    if (m_error) {
        SnackBar::show(this, u"Cannot print - the adjustments could not be loaded. Retry first."_s);
        co_return;
    }
    if (m_printing)
        co_return;
    QPointer<WorkplaceAdjustmentsScreen> self(this);
    // A flag separate from m_busy, so records can still be decided and edited while a report is
    // being printed; only the two print actions wait.
    m_printing = true;
    refreshActions();
    // This report names no follow-up and no busy flag: printing changes nothing on the server, so
    // there is nothing to reload.
    co_await ScreenAction::run(
        this, adjustmentsPrintTask(&m_source, this, m_adjustments, m_constraints, m_constraintsLoaded, today()),
        {.logText = u"WorkplaceAdjustmentsScreen: could not print the adjustments"_s,
         .messagePrefix = u"Could not print the adjustments - "_s,
         .kind = SnackBar::Kind::neutral});
    if (!self)
        co_return;
    m_printing = false;
    refreshActions();
}
