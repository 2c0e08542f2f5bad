/*
 * Shows the staff register as a searchable, filterable list of tiles and starts the work done on
 * one person. A live stream from the records source fills the table model, and the proxy over it
 * decides which rows show. A click on a tile opens availability or a menu, whose entries mostly
 * resolve the person on the server before a card opens. Organisation settings, sites and delivery
 * outcomes load separately into a shared context that the employee dialog and the printed report
 * read. Much of this runs in coroutines, so members are read again after a wait only if the screen
 * still exists.
 */
#include "app/ui/screens/staff_sites/employees_screen.h"

#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/services/core/organisation_sector.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/staff_role_options.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/staff_records_source.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/worker_checks/employee_asc_wds_card.h"
#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QButtonGroup>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The list leaves room under its last row for the floating Add button.
class EmployeeListView final : public QListView
{
public:
    // The 72 is the Add button's height of 48 plus the 24 it stands off the bottom edge in
    // placeAddButton, so a change to either number belongs here too.
    EmployeeListView() { setViewportMargins(0, 0, 0, 72); }
};

// Tile geometry in pixels. The row height is fixed, so the name and the three lines under it have
// to fit in 100 at the fonts in use.
constexpr int kTileHeight = 100;
constexpr int kTileAvatar = 44;
constexpr int kTileButton = 32;
// The role that carries the leaver badge text. The constructor fills it through setRoleData, and
// the delegate reads it back through the proxy, which passes unknown roles on to the source model.
constexpr int kLeaverRole = RecordTableRoles::firstCustomRole;

/// The trailing calendar and menu buttons of a tile.
std::pair<QRect, QRect> employeeTileButtons(const QRect &row)
{
    // Both painting and hit testing take their rectangles from here, so the drawn icons and the
    // clickable areas cannot drift apart. For a row 320 wide and 100 high at the origin, right()
    // is 319 and the centre is 49, so the menu button starts at x 271, the calendar at x 235, and
    // both at y 33.
    const int y = row.center().y() - kTileButton / 2;
    const QRect menu(row.right() - 16 - kTileButton, y, kTileButton, kTileButton);
    const QRect calendar(menu.left() - 4 - kTileButton, y, kTileButton, kTileButton);
    return {calendar, menu};
}

// The first small line of a tile, also used in the model's Details column. With the role Nurse, an
// hours text of 30 and the place Leeds it reads "Nurse • 30h • Leeds".
QString employeeHoursLine(const EmployeeModel &e)
{
    QString line = e.role() + u" • "_s + EmployeeForm::hoursText(e.contractHours()) + u'h';
    // A place made up of blanks counts as not set, so the line does not end in a dangling bullet.
    if (!e.placeOfService().trimmed().isEmpty())
        line += u" • "_s + e.placeOfService();
    return line;
}

// Paints a whole tile from the employee record itself instead of the model's column texts. It
// needs the proxy as well as the model, because the view hands it proxy indexes while the records
// are kept by source row.
class EmployeeTileDelegate final : public QStyledItemDelegate
{
public:
    EmployeeTileDelegate(QSortFilterProxyModel *proxy, RecordTableModel<EmployeeModel> *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_proxy(proxy)
        , m_model(model)
    {
    }

    // One size for every row, which the list's uniform item sizes rely on. The width is only a
    // hint: in list mode the view makes each row as wide as its viewport.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {320, kTileHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row number has to be mapped first. If the filter hides the first two people, proxy
        // row 0 is source row 2, and using 0 directly would paint somebody else's details.
        const EmployeeModel &e = m_model->at(m_proxy->mapToSource(index).row());
        const ShellColors c = ShellTheme::current();
        // The view paints its rows with the same painter, so the pen, brush, font and antialiasing
        // set here are put back by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, c.surfaceVariant);
        p->setPen(c.outline);
        p->drawLine(r.bottomLeft() + QPoint(16, 0), r.bottomRight() - QPoint(16, 0));

        const QRect avatar(r.left() + 16, r.center().y() - kTileAvatar / 2, kTileAvatar, kTileAvatar);
        p->setPen(Qt::NoPen);
        // Nurses get the strong primary colour and other roles the paler container colour. The
        // letter colour further down makes the same test, so the two must change together to stay
        // readable.
        p->setBrush(e.role() == u"Nurse"_s ? c.primary : c.primaryContainer);
        p->drawEllipse(avatar);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(e.role() == u"Nurse"_s ? c.onPrimary : c.onPrimaryContainer);
        // An employee without a name gets a question mark, as there is no first letter to take.
        p->drawText(avatar, Qt::AlignCenter, e.name().isEmpty() ? u"?"_s : e.name().left(1).toUpper());

        const auto [calendar, menu] = employeeTileButtons(r);
        // The text column runs from the avatar to just before the calendar button. In a row 320
        // wide at x 0 the avatar ends at 59, so the text starts at 75 and ends at 223, which
        // leaves 148 for it.
        const int left = avatar.right() + 16;
        const int right = calendar.left() - 12;
        QFont small = option.font;
        small.setPointSizeF(option.font.pointSizeF() * 0.9);
        const QFontMetrics bm(bold), sm(small);
        int y = r.top() + 12;

        // Name, then the leaver badge.
        const QString badge = index.data(kLeaverRole).toString();
        QFont badgeFont = small;
        badgeFont.setBold(true);
        const QFontMetrics badgeMetrics(badgeFont);
        const int badgeWidth = badge.isEmpty() ? 0 : badgeMetrics.horizontalAdvance(badge) + 14;
        // The badge is reserved before the name is cut, so a long name loses letters and the badge
        // stays whole. With 148 available and a badge 60 wide, the name gets 148 - 68 = 80. The
        // floor of 20 keeps the width positive in a very narrow window.
        const int nameWidth = qMax(20, right - left - (badgeWidth ? badgeWidth + 8 : 0));
        const QString name = bm.elidedText(e.name(), Qt::ElideRight, nameWidth);
        p->setFont(bold);
        p->setPen(c.text);
        p->drawText(QRect(left, y, nameWidth, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (!badge.isEmpty()) {
            // Placed after the name as drawn, already shortened, and not after the width set aside
            // for it, so the badge sits close to a short name.
            const QRect pill(left + bm.horizontalAdvance(name) + 8, y + 1, badgeWidth, bm.height() - 2);
            QPainterPath path;
            path.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
            p->fillPath(path, c.errorContainer);
            p->setFont(badgeFont);
            p->setPen(c.error);
            p->drawText(pill, Qt::AlignCenter, badge);
        }
        y += bm.height() + 4;
        p->setFont(small);
        p->setPen(c.subdued);
        // Missing values are spelled out as None and N/A, so every tile has the same three lines
        // in the same places. The date of birth goes through storedDate before it is formatted, as
        // the record does not hold it as a plain display date.
        const QStringList lines{
            employeeHoursLine(e),
            u"Groups: "_s + (e.assignedGroups().isEmpty() ? u"None"_s : e.assignedGroups().join(u", "_s)),
            u"DOB: "_s
                + (e.dateOfBirth() ? DateText::format(EmployeeForm::storedDate(*e.dateOfBirth()), DateText::NumericDay)
                                   : u"N/A"_s)};
        // Each line is cut with an ellipsis at the text column's right edge, which keeps long
        // group lists from running under the buttons.
        for (const QString &line : lines) {
            p->drawText(QRect(left, y, right - left, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(line, Qt::ElideRight, right - left));
            y += sm.height() + 2;
        }
        const int dpr = int(p->device()->devicePixelRatioF());
        // Taking 6 off each side of the 32 pixel button leaves 20, the size the icon is asked for,
        // so the pixmap fits its target rectangle.
        p->drawPixmap(calendar.adjusted(6, 6, -6, -6),
                      ShellIcons::pixmap(u"calendar_month"_s, c.primary, 20, qMax(1, dpr)));
        p->drawPixmap(menu.adjusted(6, 6, -6, -6), ShellIcons::pixmap(u"more_vert"_s, c.subdued, 20, qMax(1, dpr)));
        p->restore();
    }

private:
    QSortFilterProxyModel *m_proxy;
    RecordTableModel<EmployeeModel> *m_model;
};

// The help text behind the question button. It describes rules for link codes, scheduling and
// sites to the user, so a change to that behaviour needs a change of wording here. The {client}
// and {clients} marks are handed on as written; nothing in this function fills them in.
HelpTopic employeesHelp()
{
    return HelpTopic{
        u"Employees"_s,
        {{u"What this screen does"_s,
          u"Your staff register. Add, edit or archive employees; everything the auto-scheduler knows about a person comes from here."_s},
         {u"Getting someone onto Ostrail"_s,
          u"There are three ways to connect a person from the employee dialog. Generate the Ostrail link code and read "
          u"it out to them. "
          u"Email them the connect instructions when an email address is on file. Or send the link code on WhatsApp: "
          u"they are asked "
          u"to reply first and get the code only in that reply, so it reaches a phone somebody is holding."_s},
         {u"The two codes are different, and it matters"_s,
          u"The Ostrail link code is the person's app login: hand it over deliberately, and remember that generating a "
          u"new one signs "
          u"them out. The WhatsApp connect code only links their phone number so they can book holiday and report "
          u"sickness by "
          u"message; it cannot sign anyone in. Connections made earlier keep working."_s},
         {u"Mobile numbers need their country"_s, u"Numbers are saved in international form. For the UK that is +44 "
                                                  u"followed by the number without its leading 0, so 07700 "
                                                  u"900456 is stored as +447700900456. WhatsApp reports senders in "
                                                  u"this form, so a number saved for the wrong country is not "
                                                  u"recognised. The field shows an example for the chosen country."_s},
         {u"WhatsApp for one person"_s, u"Each employee's WhatsApp switch needs a mobile number on file, and it only "
                                        u"makes the person eligible. The person then "
                                        u"chooses in the Ostrail app what to receive; rota messages, sickness, and "
                                        u"documents and checks are answered separately, "
                                        u"because sickness is health information."_s},
         {u"Roles"_s, u"Job titles are free text. A {client}'s important date that requires a role accepts only staff "
                      u"whose title matches; a more "
                      u"specific title counts as a match."_s},
         {u"Hours"_s,
          u"Contracted hours are the paid weekly hours the scheduler keeps people within. Minimum hours are a "
          u"guarantee that gives "
          u"priority for extra shifts. Maximum hours are a hard weekly ceiling that Auto-Fill never exceeds."_s},
         {u"Contract Status & End Date"_s,
          u"The status Expired, or an end of service date in the past, blocks the person from all future scheduling."_s},
         {u"Groups & Place of Service"_s,
          u"Groups link staff to the {clients} they usually support, and the scheduler prefers group matches. The "
          u"place of service is "
          u"matched against each {client}'s location and counts for nothing when it is not set."_s},
         {u"Site"_s, u"The site is the branch the person is based at: one of the sites on the sites screen, not the "
                     u"free-text place of service. "
                     u"The picker is offered only once there is more than one site. No site is a normal, permanent "
                     u"setting, right for office "
                     u"staff who cover the whole organisation."_s},
         {u"What a Site does to scheduling"_s, u"Auto-Fill considers a person with a site only for {clients} at that "
                                               u"site, while a person with no site stays available to "
                                               u"every {client}. Manual drag and drop ignores the rule, and switching "
                                               u"off the \"Same site (branch)\" rule in the priority "
                                               u"settings lets Auto-Fill roster across sites."_s},
         {u"Username"_s, u"With the link code the employee links their own device in the Ostrail app, where they see "
                         u"their rota, submit "
                         u"availability and request time off."_s},
         {u"What the link code does, and how long it lasts"_s,
          u"The organisation code, the username and the link code are all the employee needs. The code must be used "
          u"within 24 hours "
          u"of issue and then keeps working, after a reinstall or on a new phone, until a new code is issued. Issuing "
          u"a new code is "
          u"the only way to revoke it short of removing the employee, so treat it as a password."_s},
         {u"Skills for Care record"_s,
          u"An entry of each person's row menu holds the fifteen fields of the Adult Social Care Workforce Data Set, "
          u"each picked from "
          u"a list and all optional. Blanks are exported blank and counted as missing on the ASC-WDS export screen."_s},
         {u"Staff file documents"_s, u"Documents are attached to a person: the written statement of particulars, proof "
                                     u"of identity, references, qualifications "
                                     u"and a DBS certificate. These are the items a CQC Schedule 3 staff file is "
                                     u"checked against and that the compliance centre "
                                     u"counts. Right-to-work evidence stays on the dated right-to-work check."_s}}};
}

} // namespace

// Builds the widgets first, then subscribes, then starts the side loads; the later steps use the
// model, the proxy, the load wrapper and the notice, so they must exist by then. A null source
// falls back to the shared instance. The list, the pages and the empty text start without a parent
// and get one when they are added to their containers.
EmployeesScreen::EmployeesScreen(const std::optional<QString> &search, QWidget *parent, StaffRecordsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : StaffRecordsSource::instance())
    , m_search(new QLineEdit(this))
    , m_list(new EmployeeListView())
    , m_pages(new QStackedWidget())
    , m_emptyText(new QLabel())
    , m_model(new RecordTableModel<EmployeeModel>(
          [](const EmployeeModel &e) { return e.id(); },
          {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }},
           {u"Details"_s,
            [](const EmployeeModel &e) {
                // Gathers in one text the values a tile shows beyond the name, plus the contract
                // status, with bars between them. The tile is not painted from it. A missing date
                // of birth leaves its part empty but keeps the bars in place.
                return QVariant(employeeHoursLine(e) + u'|' + e.assignedGroups().join(u',') + u'|'
                                + (e.dateOfBirth() ? e.dateOfBirth()->toString(Qt::ISODate) : QString()) + u'|'
                                + e.contractStatus());
            }}},
          this))
    , m_proxy(new RecordFilterProxy(this))
    , m_add(new QPushButton(u"Add Employee"_s, this))
    , m_orgNotice(new QFrame(this))
{
    setObjectName(u"employeesScreen"_s);
    setScreenTitle(u"Staff Management"_s);
    setMayLiveOutsideShell(true);
    // No badge is stored as an empty string, which is what the delegate tests for. The badge
    // depends on the source's idea of today, not directly on the system clock.
    m_model->setRoleData(kLeaverRole, [this](const EmployeeModel &e) {
        return QVariant(EmployeeForm::leaverBadge(e, m_source.today()).value_or(QString()));
    });
    buildActions();

    m_search->setObjectName(u"employeeSearch"_s);
    m_search->setPlaceholderText(u"Search by name"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(ShellIcons::icon(u"search"_s, ShellTheme::current().subdued, 18), QLineEdit::LeadingPosition);
    // Set before the signal is connected, so a search handed over by another screen does not run
    // the filter while the proxy still has no source model. The applyFilters call near the end of
    // the constructor takes it into account.
    m_search->setText(search.value_or(QString()));
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilters(); });

    m_proxy->setSourceModel(m_model);
    m_list->setObjectName(u"employeesList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_proxy);
    // The view does not take ownership of a delegate, so the list is also given as its parent and
    // deletes it.
    m_list->setItemDelegate(new EmployeeTileDelegate(m_proxy, m_model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure one row and reuse the result. This holds only as long as the
    // delegate's sizeHint is the same for every row.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the viewport would get mouse moves only while a button is held, and the
    // hover fill in the delegate depends on them.
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(u"Staff"_s);
    // The clicked signal says which row was hit but not where. The filter notes the press
    // position, and it sits on the viewport because that is the widget that receives a list's
    // mouse events.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, &EmployeesScreen::onRowClicked);

    auto *empty = new QWidget();
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(ShellIcons::pixmap(u"people"_s, ShellTheme::current().subdued, 56, devicePixelRatioF()));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText->setObjectName(u"employeesEmpty"_s);
    m_emptyText->setProperty("role", u"emptyTitle"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    // The order matters: page 0 is the list and page 1 the empty text, and applyFilters and
    // emptyText use those numbers.
    m_pages->addWidget(m_list);
    m_pages->addWidget(empty);

    // Wraps the list and its empty page, so the wrapper and not the pages goes into the layout. It
    // has to be created before subscribe, which uses its error page and its follow function.
    m_load = new ScreenLoad(m_pages, {.emptyIcon = u"people"_s}, this);
    // Stays until the settings are read: a Retry reads them again.
    m_orgNotice->setObjectName(u"employeesOrgNotice"_s);
    m_orgNotice->setProperty("role", u"notice"_s);
    auto *notice = new QHBoxLayout(m_orgNotice);
    notice->setContentsMargins(12, 6, 8, 6);
    auto *noticeText =
        new QLabel(u"Could not load your organisation settings, so holiday units and pay may show in the wrong "
                   u"unit or currency."_s,
                   m_orgNotice);
    noticeText->setProperty("role", u"warningNote"_s);
    noticeText->setWordWrap(true);
    auto *retry = new QPushButton(u"Retry"_s, m_orgNotice);
    retry->setObjectName(u"employeesOrgRetry"_s);
    retry->setProperty("variant", u"text"_s);
    connect(retry, &QPushButton::clicked, this, [this] { loadOrganization(); });
    notice->addWidget(noticeText, 1);
    notice->addWidget(retry);
    // Hidden from the start; loadOrganization shows it on failure and hides it again once a read
    // succeeds.
    m_orgNotice->hide();

    auto *column = new QVBoxLayout();
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);
    column->addWidget(m_orgNotice);
    column->addWidget(m_search);
    column->addWidget(m_load, 1);
    bodyLayout()->addLayout(column, 1);

    m_add->setObjectName(u"addEmployee"_s);
    m_add->setProperty("variant", u"filled"_s);
    m_add->setIcon(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 20));
    m_add->setMinimumHeight(44);
    // The button is in no layout and floats over the list, so it has to be lifted above its
    // sibling widgets. Its position comes from placeAddButton.
    m_add->raise();
    connect(m_add, &QPushButton::clicked, this, [this] { showEmployeeDialog(); });

    // Retry starts a fresh subscription instead of waiting for the failed one to recover.
    m_load->setRetry([this] { subscribe(); });
    subscribe();
    applyFilters();

    // Three independent loads. Each returns at its first real wait and fills its own part of the
    // context later, so the list does not wait for them and a failure in one does not stop the
    // others.
    loadOrganization();
    loadDeliveryOutcomes();
    loadSites();
}

EmployeesScreen::~EmployeesScreen() = default;

// Starts following the staff list, or starts again after a failure. Each delivery replaces the
// records as a whole and runs the filters again.
void EmployeesScreen::subscribe()
{
    // Deleting the old stream also drops its connections, so a late signal from it cannot
    // overwrite the new one. On the first call the pointer has nothing to delete.
    delete m_live;
    m_live = m_source.employees(this);
    // Clears the loaded flag but leaves the last delivered records in place. printStaffReport
    // checks that flag, and uses the stored error to choose between its "failed" and "still
    // loading" messages.
    const auto failed = [this](const QString &error) {
        m_loaded = false;
        m_streamError = error;
        m_load->errorPage()->setMessage(u"Error: "_s + error);
    };
    // The order inside matters: the model gets its new records before applyFilters counts the
    // proxy's rows to choose between the list and the empty page.
    m_load->follow<QList<EmployeeModel>>(m_live, [this](const QList<EmployeeModel> &staff) {
        m_all = staff;
        m_loaded = true;
        m_streamError.reset();
        m_model->setRecords(staff);
        applyFilters();
        return true;
    });
    connect(m_live, &LiveValueSignals::failed, this, failed);
    // A stream that had failed before the connection was made will not signal it again, so its
    // state is also asked once here.
    if (m_live->hasFailed())
        failed(m_live->error());
}

// Remembers where a press landed and passes the event on, so the list still handles it as usual.
// The position is in viewport coordinates, the same as visualRect gives in onRowClicked.
bool EmployeesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    return ShellScreen::eventFilter(watched, event);
}

// Makes the screen reachable through the registry. A search text waiting in the context becomes
// the first content of the search field, and the source is left to its default.
void EmployeesScreen::registerForEmployees()
{
    ScreenRegistry::registerScreen(AppScreen::employees,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       return new EmployeesScreen(context.pendingStaffSearch, parent);
                                   });
}

void EmployeesScreen::buildActions()
{
    auto *help = new HelpButton(employeesHelp(), this);
    const QColor tint = ShellTheme::current().text;
    // The underscore keeps the variable from hiding QObject's connect, which the lines below still
    // have to call.
    auto *connect_ =
        new QAction(ShellIcons::icon(u"forward_to_inbox"_s, tint, 22), u"Email connect instructions to staff"_s, this);
    connect_->setObjectName(u"bulkConnectInstructions"_s);
    connect(connect_, &QAction::triggered, this, [this] { openConnectInstructions(); });
    // Kept as a member, unlike the other actions, because printStaffReport disables it and changes
    // its tooltip while a report is being made.
    m_printAction = new QAction(ShellIcons::icon(u"print"_s, tint, 22), u"Print Staff Details"_s, this);
    m_printAction->setObjectName(u"printStaffDetails"_s);
    connect(m_printAction, &QAction::triggered, this, [this] { printStaffReport(); });
    auto *filter = new QAction(ShellIcons::icon(u"filter_list"_s, tint, 22), QString(), this);
    filter->setObjectName(u"filterEmployees"_s);
    filter->setToolTip(QString());
    connect(filter, &QAction::triggered, this, &EmployeesScreen::showFilterSheet);
    setScreenActions({help, connect_, m_printAction, filter});
}

// Brings the list, the stored visible records and the empty page in line with the search text and
// the two filters. It has to run after any change to those or to the staff list.
void EmployeesScreen::applyFilters()
{
    // The predicate holds copies of the filter values. Changes to m_status or m_group, such as
    // those made in the filter sheet, therefore do not reach the list until this function runs
    // again.
    m_proxy->setPredicate<EmployeeModel>(
        [search = m_search->text().toLower(), status = m_status, group = m_group](const EmployeeModel &e) {
            // Tests one person by filtering a list of one and looking whether anything is left.
            // This way the rows on screen follow the same rules as m_visible below, with no second
            // version of them to maintain.
            return !EmployeeForm::applyFilters({e}, search, status, group).isEmpty();
        });
    // The matching records themselves, kept for the printed report, which needs whole employees
    // and not rows.
    m_visible = EmployeeForm::applyFilters(m_all, m_search->text(), m_status, m_group);
    const bool any = m_proxy->rowCount() > 0;
    // Tells an empty register apart from a search that matches nobody, so the user knows whether
    // changing the filters can help.
    m_emptyText->setText(m_all.isEmpty() ? u"No employees found"_s : u"No employees match your search or filters"_s);
    m_pages->setCurrentIndex(any ? 0 : 1);
}

// The ids in the order shown, read through the proxy, so filtered-out people are missing from it.
QStringList EmployeesScreen::visibleIds() const
{
    QStringList ids;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        ids << m_proxy->index(row, 0).data(RecordTableRoles::idRole).toString();
    return ids;
}

// Gives a null string while the list page is up, so a caller can tell from it whether the empty
// message is showing.
QString EmployeesScreen::emptyText() const
{
    return m_pages->currentIndex() == 1 ? m_emptyText->text() : QString();
}

// An empty optional means no restriction for that filter. Both values are replaced together, so
// leaving one out clears it.
void EmployeesScreen::setFilters(const std::optional<QString> &status, const std::optional<QString> &group)
{
    m_status = status;
    m_group = group;
    applyFilters();
}

// Decides from the last press position what a click means: the calendar button opens availability,
// and the rest of the tile opens the row menu.
void EmployeesScreen::onRowClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Taken as a copy, because the menu and the coroutines use it after this function returns,
    // when a new delivery may already have replaced the model's records.
    const EmployeeModel employee = m_model->at(m_proxy->mapToSource(index).row());
    const QPoint at = m_pressAt;
    const auto [calendar, menu] = employeeTileButtons(m_list->visualRect(index));
    if (calendar.contains(at)) {
        openAvailability(employee);
        return;
    }
    // From the menu button the menu hangs at the button's lower left corner; from elsewhere on the
    // tile it opens where the mouse was pressed. Both points are in viewport coordinates and must
    // be mapped to the screen for a popup.
    openMenu(employee, m_list->viewport()->mapToGlobal(menu.contains(at) ? menu.bottomLeft() : at));
}

// Builds a new menu for each click, which deletes itself on closing. Each entry carries its own
// copy of the employee, since popup returns at once and the choice comes later.
void EmployeesScreen::openMenu(const EmployeeModel &employee, const QPoint &at)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(u"employeeRowMenu"_s);
    const auto add = [&](const QString &name, const QString &label, std::function<void()> run) {
        QAction *a = menu->addAction(label);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
    };
    add(u"edit"_s, u"Edit"_s, [this, employee] { showEmployeeDialog(employee); });
    add(u"rightToWork"_s, u"Right to work"_s, [this, employee] { openRightToWork(employee); });
    add(u"liveInAgreements"_s, u"Live-in agreements"_s,
        [this, employee] { openLaterRecord(employee, u"Live-in agreements"_s); });
    add(u"drivingLicence"_s, u"Driving licence"_s, [this, employee] { openDrivingLicence(employee); });
    add(u"ascWds"_s, u"Skills for Care record"_s, [this, employee] { openAscWds(employee); });
    menu->addSeparator();
    add(u"delete"_s, u"Delete"_s, [this, employee] { confirmDelete(employee); });
    menu->popup(at);
}

namespace {

// Holds the function that builds the live-in page, empty until setLiveInPageFactory is called.
// Being a static inside a function, it is created on first use and so is ready however early the
// setter runs.
std::function<QWidget *(const EmployeeModel &)> &employeesLiveInPage()
{
    static std::function<QWidget *(const EmployeeModel &)> factory;
    return factory;
}

// The same arrangement for the connect instructions page, which takes no employee because it
// concerns the staff as a whole.
std::function<QWidget *()> &employeesConnectInstructionsPage()
{
    static std::function<QWidget *()> factory;
    return factory;
}

} // namespace

// Takes its arguments by value, as they must live in the coroutine's frame across the wait;
// references to the caller's objects could be dangling by the time it resumes.
QCoro::Task<void> EmployeesScreen::openLaterRecord(EmployeeModel employee, QString title)
{
    // The server must know the person before any of their records opens.
    QPointer<EmployeesScreen> self(this);
    const bool known = co_await resolveForCard(employee);
    if (!known || !self)
        co_return;
    // The title also serves as the key here, so it has to match the text passed by the row menu
    // exactly. Another title, or a page factory that has not been set, ends at the placeholder.
    if (title == u"Live-in agreements"_s && employeesLiveInPage()) {
        PageOver::open(this, employeesLiveInPage()(employee), title);
        co_return;
    }
    openPlaceholder(title, u"event_note"_s);
}

// Installs the builder shared by all employee screens. Passing an empty function brings the
// placeholder back.
void EmployeesScreen::setLiveInPageFactory(std::function<QWidget *(const EmployeeModel &)> factory)
{
    employeesLiveInPage() = std::move(factory);
}

void EmployeesScreen::setConnectInstructionsPageFactory(std::function<QWidget *()> factory)
{
    employeesConnectInstructionsPage() = std::move(factory);
}

// Opens the page directly with no resolve step before it, as no single employee is involved, and
// falls back to a placeholder while no factory is set.
void EmployeesScreen::openConnectInstructions()
{
    if (!employeesConnectInstructionsPage()) {
        openPlaceholder(u"Email connect instructions"_s, u"forward_to_inbox"_s);
        return;
    }
    // The bar names where Back returns to; the page carries its own title.
    PageOver::open(this, employeesConnectInstructionsPage()(), u"Staff Management"_s);
}

// The common first step of the row's cards: asks the source to resolve this one person and reports
// whether that worked. Callers stop quietly on false, because the action runner has already dealt
// with the failure.
QCoro::Task<bool> EmployeesScreen::resolveForCard(EmployeeModel employee)
{
    // A named local, so the function and the employee it captures stay alive in this coroutine's
    // frame until the wait below is over.
    const std::function<QCoro::Task<void>()> resolve = [this, employee] {
        return m_source.resolveStaffIds(QList<EmployeeModel>{employee}, false);
    };
    co_return co_await ScreenAction::run(
        this, resolve,
        {.logText = u"Could not resolve a staff member on the server"_s, .kind = SnackBar::Kind::neutral});
}

QCoro::Task<void> EmployeesScreen::openAvailability(EmployeeModel employee)
{
    QPointer<EmployeesScreen> self(this);
    const bool known = co_await resolveForCard(employee);
    if (!known || !self)
        co_return;
    // The same grid the rota opens for one person, as a page over the register.
    ScreenContext context;
    context.label = employee.name() + u" Availability"_s;
    // The context carries its own shared copy of the employee, so the availability page does not
    // depend on this coroutine's variables or on the register's model.
    context.pendingAvailabilityEmployee = std::make_shared<const EmployeeModel>(employee);
    co_await PageOver::openScreen(this, AppScreen::shiftAvailability, context);
}

QCoro::Task<void> EmployeesScreen::openRightToWork(EmployeeModel employee)
{
    const bool known = co_await resolveForCard(employee);
    if (known)
        openEmployeeRightToWorkCard(this, employee.id(), employee.name(), employee.employmentType());
}

QCoro::Task<void> EmployeesScreen::openAscWds(EmployeeModel employee)
{
    const bool known = co_await resolveForCard(employee);
    if (!known)
        co_return;
    // The save callback gets the source and a copy of the employee instead of this screen, so it
    // uses no other state of the register when the card saves.
    StaffRecordsSource *source = &m_source;
    EmployeeAscWdsCard::Options options;
    options.employeeId = employee.id();
    options.employeeName = employee.name();
    options.stored = employee.ascWds();
    // Documents are looked up under the directory's staff id for this person, which is a separate
    // value from the employee's own id passed above.
    options.documentsOwnerId = OrgDirectory::instance().brokerStaffId(employee.id());
    // The server first; the document only once the server has taken the record.
    options.save = [source, employee](AscWdsRecord record) -> QCoro::Task<void> {
        co_await source->saveAscWds(employee, std::move(record));
    };
    openEmployeeAscWdsCard(this, std::move(options));
}

QCoro::Task<void> EmployeesScreen::openDrivingLicence(EmployeeModel employee)
{
    const bool known = co_await resolveForCard(employee);
    if (known)
        openEmployeeDrivingLicenceCard(this, employee.id(), employee.name());
}

void EmployeesScreen::openPlaceholder(const QString &title, const QString &icon)
{
    // A page over the register with the way back, as the records that exist open.
    PageOver::open(this, new PlaceholderScreen(title, icon), u"Staff Management"_s);
}

// Only builds and opens the question; it has no wait of its own and finishes with the dialog still
// up. The deletion runs from the Delete button's handler.
QCoro::Task<void> EmployeesScreen::confirmDelete(EmployeeModel employee)
{
    QPointer<EmployeesScreen> self(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"deleteEmployeeDialog"_s);
    dialog->setWindowTitle(u"Delete Employee"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(u"Delete Employee"_s, dialog);
    title->setProperty("role", u"dialogTitle"_s);
    auto *text = new QLabel(u"Are you sure you want to delete "_s + employee.name() + u'?', dialog);
    // The name is typed by users, and a label would otherwise guess the format and could read
    // something like <b> in it as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("variant", u"text"_s);
    auto *remove = new QPushButton(u"Delete"_s, dialog);
    remove->setObjectName(u"confirmDelete"_s);
    remove->setProperty("variant", u"danger"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QDialog> guard(dialog);
    connect(remove, &QPushButton::clicked, dialog, [self, guard, remove, employee]() {
        // Disabled at once, so a second click cannot start another deletion while the first is
        // running.
        remove->setEnabled(false);
        // The lambda captures nothing and takes what it needs as parameters. A coroutine copies
        // its parameters into its frame, whereas captures would belong to the temporary lambda,
        // which is gone as soon as the call returns at the first wait.
        [](QPointer<EmployeesScreen> screen, QPointer<QDialog> dlg, EmployeeModel e) -> QCoro::Task<void> {
            if (!screen)
                co_return;
            const bool done = co_await screen->deleteConfirmed(e);
            // The user may have closed the dialog during the wait, and it deletes itself on
            // closing, so the guarded pointer is checked before it is touched.
            if (!dlg)
                co_return;
            // True closes the dialog. False leaves it open with the button working again, so the
            // user can try once more.
            if (done)
                dlg->accept();
            else if (auto *button = dlg->findChild<QPushButton *>(u"confirmDelete"_s))
                button->setEnabled(true);
        }(self, guard, employee);
    });
    dialog->open();
    co_return;
}

// Null when no dialog exists. One that has been closed but not yet deleted is still returned.
EmployeeDialog *EmployeesScreen::openDialog() const
{
    return qobject_cast<EmployeeDialog *>(m_dialog.data());
}

// Runs the deletion and shows its outcome in a snack bar. The result says whether the confirm
// dialog should close, not whether the person was removed: a deletion refused because of related
// records also gives true.
QCoro::Task<bool> EmployeesScreen::deleteConfirmed(EmployeeModel employee)
{
    QPointer<EmployeesScreen> self(this);
    // A job of its own: the server first, then the document once the server has let the person go. It runs
    // to its end whether or not this screen is still open.
    BulkDeleteJob *job = BulkDeleteJob::startOne(employee, m_source.deleteBackendFor(employee));
    const BulkDeleteEnd end = co_await qCoro(job, &BulkDeleteJob::ended);
    // With the screen gone there is nowhere to show a message, so the outcome is not looked at and
    // the caller is told to finish.
    if (!self)
        co_return true;
    // No run at all means the job failed as a whole, and its failure text is all there is to show.
    // This has to be checked before the run's details are read below.
    if (!end.run) {
        SnackBar::show(this, u"Error deleting: "_s + end.failure, SnackBar::Kind::error);
        co_return false;
    }
    // The run took place but a local removal failed. One of the failures is enough for the
    // message, as the job was started for a single person.
    if (!end.run->localFailures.isEmpty()) {
        SnackBar::show(this, u"Error deleting: "_s + end.run->localFailures.cbegin().value(), SnackBar::Kind::error);
        co_return false;
    }
    // The server answered for this person, yet the record was not removed. The answer's own error
    // text is preferred, and without one the usual cause is explained with the advice to mark a
    // leaver. The message stays for 6 seconds because it is longer than the others.
    if (!end.run->removedLocally.contains(employee.id()) && !end.run->result.results.isEmpty()) {
        const BulkDeleteResultItem &item = end.run->result.results.front();
        const QString text = item.error && !item.error->isEmpty()
                                 ? *item.error
                                 : u"Related records still reference "_s + employee.name()
                                       + u", so they were not deleted. Mark them as a leaver instead."_s;
        SnackBar::show(this, text, SnackBar::Kind::warning, 6000);
        co_return true;
    }
    SnackBar::show(this, employee.name() + u" deleted"_s, SnackBar::Kind::warning);
    co_return true;
}

// Maps employee id to site name for the report. The resolve comes first because the branch ids are
// read from the source afterwards. People without a branch, or whose branch matches no loaded
// site, get no entry: with a branch id of "b2" and a loaded site "b2" called North, the person
// maps to North.
QCoro::Task<QHash<QString, QString>> EmployeesScreen::staffSiteNames(QList<EmployeeModel> shown)
{
    QPointer<EmployeesScreen> self(this);
    co_await m_source.resolveStaffIds(shown, false);
    QHash<QString, QString> siteNames;
    // Checked before the members are used. The empty result goes to a caller that makes the same
    // check and stops too.
    if (!self)
        co_return siteNames;
    const QHash<QString, QString> branches = m_source.staffBranchIds();
    for (const EmployeeModel &e : shown) {
        const QString siteId = branches.value(e.id());
        for (const SiteModel &site : std::as_const(m_context.sites))
            if (!siteId.isEmpty() && site.id() == siteId)
                siteNames.insert(e.id(), site.name());
    }
    co_return siteNames;
}

// Prints the people who match the current search and filters. It refuses while the list is not
// loaded, since an incomplete register on paper would look complete.
QCoro::Task<void> EmployeesScreen::printStaffReport()
{
    if (m_printing)
        co_return;
    if (!m_loaded) {
        SnackBar::show(this, m_streamError
                                 ? u"Cannot print — the staff list failed to load. Retry once it has loaded."_s
                                 : u"Cannot print — the staff list is still loading."_s);
        co_return;
    }
    QPointer<EmployeesScreen> self(this);
    // Set before the first wait, so a second trigger in the meantime returns at the check on top.
    // The action is disabled as well, to show the user that work is going on.
    m_printing = true;
    m_printAction->setEnabled(false);
    m_printAction->setToolTip(u"Printing…"_s);
    // A copy taken before the wait, so the site lookup and the rows of the report cover the same
    // people even if the list changes in between.
    const QList<EmployeeModel> shown = m_visible;
    // Each person's site is the one the rota server holds for them; where it cannot be read, the place
    // of service on their record stands in.
    const Partial<QHash<QString, QString>> sites =
        co_await attempt(staffSiteNames(shown), u"Could not read the staff sites for the staff report"_s);
    if (!self)
        co_return;
    // A failed lookup becomes an empty map and the report goes ahead without the server's sites.
    const QHash<QString, QString> siteNames = sites.valueOr({});
    PdfReportRequest request;
    request.title = u"Staff Details"_s;
    request.subtitle = EmployeeForm::reportSubtitle(m_visible.size(), m_search->text(), m_status, m_group);
    request.organization = m_context.organization;
    request.landscape = true;
    // Eleven headings, which must stay in the same order and number as the columns that
    // buildStaffReportRows produces.
    request.headers = {u"Name"_s, u"Role"_s, u"Employment"_s, u"Contract Hrs"_s, u"Min / Max"_s, u"Started"_s,
                       u"Left"_s, u"Site"_s, u"Email"_s,      u"Phone"_s,        u"Status"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildStaffReportRows(shown, siteNames)}};
    request.emptyMessage = u"No staff match the current filters."_s;
    const QString fileName = u"Staff_Details_"_s + DateText::format(m_source.today(), DateText::CompactDay) + u".pdf"_s;
    StaffRecordsSource *source = &m_source;
    // Captures the request and file name by value and the source by pointer, so printing itself
    // does not reach into the screen's members.
    const std::function<QCoro::Task<void>()> print = [source, request, fileName] {
        return source->printReport(request, fileName);
    };
    co_await ScreenAction::run(this, print,
                               {.logText = u"Could not print the staff details"_s,
                                .messagePrefix = u"Error generating PDF: "_s,
                                .kind = SnackBar::Kind::neutral});
    // Reached whether or not the printing worked, so a failed report can be tried again without
    // reopening the screen.
    if (self) {
        m_printing = false;
        m_printAction->setEnabled(true);
        m_printAction->setToolTip(u"Print Staff Details"_s);
    }
}

// Two columns of radio buttons, one per filter. A choice is written to m_status or m_group as soon
// as it is made, and the list follows when the sheet closes or Apply is pressed.
void EmployeesScreen::showFilterSheet()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(u"employeeFilterSheet"_s);
    sheet->setWindowTitle(u"Filter Employees"_s);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(sheet);
    auto *title = new QLabel(u"Filter Employees"_s, sheet);
    title->setProperty("role", u"dialogTitle"_s);
    column->addWidget(title);
    auto *grid = new QGridLayout();
    QList<QRadioButton *> statusButtons, groupButtons;
    // Builds one column: the heading in row 0, "Any" in row 1 and the values below it. The setter
    // passed in decides which filter the column writes.
    const auto addList = [&](int col, const QString &heading, const QStringList &values,
                             const std::optional<QString> &current, QList<QRadioButton *> &buttons,
                             std::function<void(std::optional<QString>)> set) {
        auto *label = new QLabel(heading, sheet);
        label->setProperty("role", u"bold"_s);
        grid->addWidget(label, 0, col);
        // Radio buttons with the same parent exclude each other by default. Separate groups keep
        // the two columns independent, so choosing a group does not undo the chosen status.
        auto *group = new QButtonGroup(sheet);
        QStringList all = values;
        all.prepend(u"Any"_s);
        for (int i = 0; i < all.size(); ++i) {
            auto *b = new QRadioButton(all[i], sheet);
            b->setObjectName((col == 0 ? u"status_"_s : u"group_"_s) + all[i]);
            // Index 0 is "Any" and is checked when the filter is not set; the others are checked
            // when they equal it. This happens before the connection below, so preparing the sheet
            // does not write to the filters.
            b->setChecked(i == 0 ? !current : current == all[i]);
            group->addButton(b);
            buttons << b;
            grid->addWidget(b, i + 1, col);
            const std::optional<QString> value = i == 0 ? std::nullopt : std::optional<QString>(all[i]);
            // A switch toggles two buttons, the one released and the one chosen. Only the chosen
            // one may write, or the released one could put its old value back.
            connect(b, &QRadioButton::toggled, sheet, [set, value](bool on) {
                if (on)
                    set(value);
            });
        }
    };
    addList(0, u"Contract Status"_s, EmployeeForm::contractStatuses(), m_status, statusButtons,
            [this](std::optional<QString> v) { m_status = std::move(v); });
    addList(1, u"Group"_s, EmployeeForm::fixedGroups(), m_group, groupButtons,
            [this](std::optional<QString> v) { m_group = std::move(v); });
    column->addLayout(grid);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *clear = new QPushButton(u"Clear"_s, sheet);
    clear->setProperty("variant", u"text"_s);
    auto *apply = new QPushButton(u"Apply"_s, sheet);
    apply->setProperty("variant", u"filled"_s);
    buttons->addWidget(clear);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // Clears both filters and moves the buttons to "Any", the first in each list. The sheet stays
    // open, so the list behind it changes only once the sheet is applied or closed.
    connect(clear, &QPushButton::clicked, sheet, [this, statusButtons, groupButtons] {
        m_status.reset();
        m_group.reset();
        statusButtons.front()->setChecked(true);
        groupButtons.front()->setChecked(true);
    });
    connect(apply, &QPushButton::clicked, sheet, [this, sheet] {
        applyFilters();
        sheet->accept();
    });
    // The finished signal comes for accepting and rejecting alike, so a status picked before
    // pressing Escape still takes effect. It keeps the list in step with the filter values already
    // written.
    connect(sheet, &QDialog::finished, this, [this] { applyFilters(); });
    sheet->open();
}

// Opens the form for an existing employee, or for a new one when none is given. For an existing
// person it may first ask the server for the site, so the dialog can appear with a delay.
QCoro::Task<void> EmployeesScreen::showEmployeeDialog(std::optional<EmployeeModel> employee)
{
    if (m_dialog && m_dialog->isVisible())
        co_return; // one employee dialog at a time
    // An earlier dialog that is no longer visible may still exist, so it is disposed of before the
    // pointer is reused.
    if (m_dialog)
        m_dialog->deleteLater();
    QPointer<EmployeesScreen> self(this);
    std::optional<QString> branch;
    // With fewer than two sites there is no branch to choose between, so the server is not asked.
    // A new employee has no branch to look up either.
    if (employee && m_context.sites.size() >= 2) {
        QList<EmployeeModel> one;
        one << *employee;
        const Partial<void> resolved =
            co_await attempt(m_source.resolveStaffIds(one, false), u"Could not read a staff member's site"_s);
        if (!self)
            co_return;
        // If the lookup failed, or the person has no site, the branch stays unset and the dialog
        // opens all the same.
        const QString found = resolved ? m_source.staffBranchIds().value(employee->id()) : QString();
        if (!found.isEmpty())
            branch = found;
    }
    if (!self)
        co_return;
    // The roles on offer depend on the organisation's sector. Until the organisation is loaded the
    // sector is worked out from no value, so the dialog does not have to wait for it.
    const auto sector = organisation_sector::fromValue(
        m_context.organization ? std::optional<QString>(m_context.organization->field()) : std::nullopt);
    const QStringList roles = StaffRoleOptions::forSector(sector);
    // The form state is replaced as a whole, so nothing typed for the previous person carries
    // over.
    m_form = employee ? EmployeeFormState::forExisting(*employee, roles, branch) : EmployeeFormState::forNew(roles);
    m_dialog = new EmployeeDialog(m_form, m_context, m_source, this);
    m_dialog->open();
}

// Reads the organisation's settings into the context at start and again on Retry. On failure,
// values from an earlier successful read stay, and the flag and the notice say that they may not
// be right.
QCoro::Task<void> EmployeesScreen::loadOrganization()
{
    QPointer<EmployeesScreen> self(this);
    const Partial<OrganizationModel> fetched =
        co_await attempt(OrgDirectory::instance().fetchOrganization(), u"Could not load the organisation"_s);
    if (!self)
        co_return;
    if (const OrganizationModel *found = fetched.get()) {
        const OrganizationModel &org = *found;
        m_context.organization = org;
        m_context.holidayUnit = org.holidayUnit();
        m_context.currencyCode = org.currency();
        // Derived from the currency code of the same read, so the code and the symbol in the
        // context change together.
        m_context.currencySymbol = Money::symbol(org.currency());
        m_context.organizationFailed = false;
        m_orgNotice->hide();
    } else {
        m_context.organizationFailed = true;
        m_orgNotice->show();
    }
}

// Reduces the delivery log to the newest entry for each person. When the log cannot be read, the
// context keeps what it had and the user is not told.
QCoro::Task<void> EmployeesScreen::loadDeliveryOutcomes()
{
    QPointer<EmployeesScreen> self(this);
    const Partial<WhatsAppDeliveryLog> log =
        co_await attempt(m_source.deliveryLog(), u"Could not load WhatsApp delivery outcomes"_s);
    if (!self || !log)
        co_return;
    QHash<QString, WhatsAppDeliveryEntry> latest;
    for (const WhatsAppDeliveryEntry &entry : log.get()->entries) {
        const auto held = latest.constFind(entry.staffId);
        // Does not rely on the log's order. Entries at 9:00, 11:00 and 10:00 for one person leave
        // the one from 11:00; with equal times the entry met first stays.
        if (held == latest.cend() || entry.createdAt > held->createdAt)
            latest.insert(entry.staffId, entry);
    }
    m_context.latestDelivery = latest;
}

// Loads the sites for the dialog and the report. A failure gives an empty list, which also keeps
// showEmployeeDialog from asking for a branch, and the flag records that the list is empty because
// of an error and not because there are no sites.
QCoro::Task<void> EmployeesScreen::loadSites()
{
    QPointer<EmployeesScreen> self(this);
    const Partial<QList<SiteModel>> sites =
        co_await attempt(m_source.sites(), u"Could not load site branches; the branch picker will be hidden"_s);
    if (!self)
        co_return;
    m_context.sites = sites.valueOr({});
    m_context.sitesFailed = !sites;
}

void EmployeesScreen::placeAddButton()
{
    m_add->adjustSize();
    // The text's width plus 24, but at least 160. A hint of 130 gives 154 and so becomes 160; a
    // hint of 150 gives 174. On a screen of 1000 by 700 the 174 wide button then lands at x 802, y
    // 628, which is 24 from both edges.
    const QSize size(qMax(160, m_add->sizeHint().width() + 24), 48);
    m_add->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(), size.height());
    m_add->raise();
}

// No layout moves the floating button, so it has to be placed again at each new size, after the
// base class has handled the event.
void EmployeesScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    placeAddButton();
}
