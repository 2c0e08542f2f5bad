/*
 * Lists the profile change requests of one status as tiles and turns a row's buttons into
 * decisions sent to the source. load() replaces the list with the first page and loadMore()
 * appends the next, both for the status in m_status. approve(), amendAndApprove() and reject()
 * each ask the user first, then pass an action word and options to decide(), which sends them and
 * reloads. Since the screen can go away during an await, load() checks its ticket and the other
 * coroutines a QPointer before touching members again.
 */
#include "app/ui/screens/leave_availability/profile_requests_screen.h"

#include "app/models/organization_model.h"
#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/leave_availability/profile_amend_dialog.h"
#include "app/ui/screens/leave_availability/profile_request_texts.h"
#include "app/ui/screens/leave_availability/profile_requests_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Whether there is a value follows the request, and the value itself follows the box. A field
// nobody asked to change stays nullopt whatever its box holds. A requested field with " 0124 " in
// its box gives "0124", and with a blank box it gives an empty string, which is not the same as
// nullopt.
std::optional<QString> profileAmendedValue(const std::optional<QString> &requested, const QString &text)
{
    return requested ? std::optional<QString>(text.trimmed()) : std::nullopt;
}

// The wording describes what approve(), amendAndApprove() and reject() do, so a change in their
// behaviour needs a change here too.
HelpTopic profileRequestsHelp()
{
    return {u"Profile Requests"_s,
            {{u"What this screen does"_s,
              u"Staff update their own contact details and photo in Ostrail. Nothing changes on their record until "
              "the request is approved here, and each request shows what they asked to change."_s},
             {u"Approve, Amend & Approve, or Reject"_s,
              u"Approving applies exactly what was submitted. Amending first corrects a value (such as a mistyped "
              "postcode) and records the request as Amended rather than Approved. Rejecting applies nothing and "
              "should carry a note."_s},
             {u"A field can be changed, but not emptied"_s,
              u"Clearing a box in Amend & Approve is blocked, because a blank would wipe a value that the {worker} "
              "never asked to remove. Remove a value by editing the employee on the Employees screen."_s},
             {u"Photos"_s,
              u"The staff member's current photo is shown beside the request; the submitted one cannot be "
              "previewed. Ticking the discard box accepts the text changes and keeps the existing photo. A declined "
              "photo is deleted at once, while the record that one was submitted stays."_s},
             {u"One request at a time"_s,
              u"A staff member can have only one request waiting. Statuses are Pending, Approved, Amended and "
              "Rejected, and staff see the same status in Ostrail under My Requests."_s}}};
}

/// The printed list: one untitled section, landscape.
PdfReportRequest profileReport(const QList<ProfileEditRequestModel> &requests, const QString &status, bool more)
{
    PdfReportRequest request;
    request.title = u"Profile Change Requests"_s;
    // Only the rows already loaded are printed, so the subtitle carries their count and, when
    // `more` is set, the warning that the list goes on.
    request.subtitle = profilerequests::reportSubtitle(requests.size(), status, more);
    // Titles and cells meet by position: this order has to follow the cells that
    // buildProfileEditRequestRows() returns.
    request.headers = {u"Staff"_s,  u"Requested"_s, u"Asked for"_s, u"Approved as"_s,
                       u"Status"_s, u"Decided"_s,   u"Admin note"_s};
    request.sections << PdfReportSection{
        QString(), reportrows::buildProfileEditRequestRows(requests, DateText::pattern(DateText::Day))};
    request.landscape = true;
    request.emptyMessage = u"No profile change requests."_s;
    return request;
}

} // namespace

// The source is held by reference, so one passed in must outlive the screen. The button and
// spinner take m_footer as their parent, which is why m_footer is declared before them. m_load
// starts null because it wraps a content widget that is only built in the body.
ProfileRequestsScreen::ProfileRequestsScreen(QWidget *parent, ProfileRequestsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : ProfileRequestsSource::instance())
    , m_print(new BusyAction(u"print"_s, u"Print requests"_s, this))
    , m_chips(new QButtonGroup(this))
    , m_model(new RecordTableModel<ProfileEditRequestModel>(
          [](const ProfileEditRequestModel &r) { return r.id; },
          {{u"Staff"_s, [](const ProfileEditRequestModel &r) { return QVariant(r.staffFullName); }}}, this))
    , m_list(new QListView())
    , m_load(nullptr)
    , m_footer(new QWidget())
    , m_moreButton(new QPushButton(u"Load more"_s, m_footer))
    , m_moreSpinner(new BusySpinner(m_footer, 22))
{
    setObjectName(u"profileRequestsScreen"_s);
    setScreenTitle(u"Profile Requests"_s);
    m_print->setObjectName(u"print-profile-requests"_s);
    // There is nothing to print until the first answer arrives; load() turns the action on.
    m_print->setEnabled(false);
    connect(m_print, &QAction::triggered, this, [this] { printRequests(); });
    setScreenActions({m_print, new HelpButton(profileRequestsHelp(), this)});

    // The chips, scrollable sideways on a narrow window.
    auto *chipsArea = new QScrollArea(this);
    chipsArea->setObjectName(u"profileRequestChips"_s);
    chipsArea->setFrameShape(QFrame::NoFrame);
    chipsArea->setWidgetResizable(true);
    chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipRow = new QWidget(chipsArea);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 8, 16, 8);
    for (const profilerequests::StatusChip &c : profilerequests::statusChips) {
        const QString status = QString::fromUtf16(c.status);
        auto *chip = new QPushButton(QString::fromUtf16(c.label), chipRow);
        // chip() finds the button again by this name, for example "chip-pending".
        chip->setObjectName(u"chip-"_s + status);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(status == m_status);
        // A button group is exclusive by default, so checking one chip unchecks the others.
        // Clicking the chip that is already checked still emits clicked, and so reloads the list.
        m_chips->addButton(chip);
        chips->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, status] { selectStatus(status); });
    }
    chips->addStretch(1);
    chipsArea->setWidget(chipRow);
    chipsArea->viewport()->setAutoFillBackground(false);
    chipRow->setAutoFillBackground(false);
    // Measured only now that all the chips are in the row. The vertical scroll bar is off, so a
    // smaller height would cut the chips.
    chipsArea->setFixedHeight(chipRow->sizeHint().height() + 4);
    bodyLayout()->addWidget(chipsArea);

    m_model->setRoleData(TileRoles::subtitle,
                         [](const ProfileEditRequestModel &r) { return QVariant(profilerequests::summaryFor(r)); });
    // The position in this list is the button number that the buttonClicked handler below
    // receives, and the tips and colours are matched by the same position, so all four must change
    // together. A decided request returns an invalid QVariant and so offers no buttons.
    m_model->setRoleData(TileRoles::buttons, [](const ProfileEditRequestModel &r) {
        return r.status == u"pending"_s ? QVariant(QStringList{u"check"_s, u"edit"_s, u"close"_s}) : QVariant();
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const ProfileEditRequestModel &) {
        return QVariant(QStringList{u"Approve"_s, u"Amend & Approve"_s, u"Reject"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const ProfileEditRequestModel &) {
        return QVariant(QStringList{u"primary"_s, u"primary"_s, u"error"_s});
    });
    // The counterpart of the buttons: a pending row has buttons and no label, a decided row has a
    // label such as "Approved" and no buttons.
    m_model->setRoleData(TileRoles::trailing, [](const ProfileEditRequestModel &r) {
        return r.status == u"pending"_s ? QVariant() : QVariant(profilerequests::statusLabel(r.status));
    });

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(u"profileRequestsList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setResizeMode(QListView::Adjust);
    // Summaries differ in length from row to row. With uniform sizes the view would take one row's
    // height for all of them.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(u"Profile change requests"_s);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        if (!index.isValid() || index.row() >= m_model->rowCount())
            return;
        // Copied out of the model, and passed on by value, because a reload can replace the
        // records while a dialog is still open on this request.
        const ProfileEditRequestModel request = m_model->at(index.row());
        if (button == 0)
            approve(request);
        else if (button == 1)
            amendAndApprove(request);
        else
            reject(request);
    });
    column->addWidget(m_list, 1);
    auto *footer = new QHBoxLayout(m_footer);
    footer->addStretch(1);
    m_moreButton->setObjectName(u"profileRequestsLoadMore"_s);
    m_moreButton->setProperty("variant", u"text"_s);
    footer->addWidget(m_moreButton);
    footer->addWidget(m_moreSpinner);
    footer->addStretch(1);
    column->addWidget(m_footer);
    connect(m_moreButton, &QPushButton::clicked, this, [this] { loadMore(); });

    m_load = new ScreenLoad(content, {.emptyIcon = u"badge_outlined"_s, .emptyTitle = u"No requests."_s}, this);
    // Retry always starts again from the first page; a failed further page is reported by
    // loadMore() itself and does not reach m_load.
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);
    // m_more is still false here, so the footer stays hidden until a full page has arrived.
    updateFooter();
    // Last, because load() uses m_load, the model and the footer before and after its first wait.
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, here and in the connections above.
    load();
}

ProfileRequestsScreen::~ProfileRequestsScreen() = default;

// No source is passed, so the screen uses the shared one.
void ProfileRequestsScreen::registerForProfileRequests()
{
    ScreenRegistry::registerScreen(AppScreen::profileRequests, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ProfileRequestsScreen(parent);
    });
}

// Null for a status that has no chip; selectStatus() allows for that and still loads.
QPushButton *ProfileRequestsScreen::chip(const QString &status) const
{
    return findChild<QPushButton *>(u"chip-"_s + status);
}

void ProfileRequestsScreen::selectStatus(const QString &status)
{
    m_status = status;
    // Needed when the call comes from code and not from a click. setChecked() does not emit
    // clicked, so it causes no second load.
    if (QPushButton *c = chip(status))
        c->setChecked(true);
    load();
}

// The footer shows only while more pages are expected, and inside it the button and the spinner
// take turns. loadMore() leaves m_more set while it waits, which keeps the spinner in view.
void ProfileRequestsScreen::updateFooter()
{
    m_footer->setVisible(m_more);
    m_moreButton->setVisible(!m_pageLoading);
    m_moreSpinner->setVisible(m_pageLoading);
}

QCoro::Task<void> ProfileRequestsScreen::load()
{
    // Each load takes a new ticket, which retires the one before. After quick clicks on two chips
    // only the second answer is applied, whichever arrives first.
    const ScreenLoad::Ticket ticket = m_load->begin();
    // m_status may already name the new filter while the model still holds the old rows; printing
    // now would put the wrong status over them.
    m_print->setEnabled(false);
    const QString status = m_status;
    const Partial<QList<ProfileEditRequestModel>> answer =
        co_await attempt(m_source.getProfileEditRequests(status, 0), u"Could not load profile requests"_s);
    if (!ticket.current())
        co_return;
    // A failed read gives an empty page, so the old rows are cleared below and do not stay listed
    // under a filter they may not belong to.
    const QList<ProfileEditRequestModel> page = answer.valueOr({});
    const std::optional<QString> error = answer ? std::nullopt : std::optional<QString>(answer.error());
    // Moved on when the answer is applied, not when it is asked for, since the old list stands
    // until then. If loadMore() noted 1 and this makes it 2, its page no longer matches and is
    // dropped.
    ++m_listGeneration;
    // While a print is running the action stays off; printRequests() turns it on again when it
    // ends.
    m_print->setEnabled(!m_print->isBusy());
    // A full page is the only sign that more may follow: with a page size of 100, 100 rows set
    // m_more and 37 do not. If exactly 100 exist, the next page comes back empty and loadMore()
    // clears the flag.
    m_more = !error && page.size() == RotaApiProfileChanges::pageSize;
    m_pageLoading = false;
    m_model->setRecords(page);
    updateFooter();
    if (error)
        m_load->fail(ticket, u"Failed to load profile requests: "_s + *error);
    else
        m_load->finish(ticket, !page.isEmpty());
}

QCoro::Task<void> ProfileRequestsScreen::loadMore()
{
    // A second call while one waits would ask for the same offset and append the same rows twice.
    if (m_pageLoading)
        co_return;
    // No ScreenLoad ticket is taken here, so the rows already listed stay visible while the next
    // page is read.
    QPointer<ProfileRequestsScreen> self(this);
    m_pageLoading = true;
    updateFooter();
    const quint64 generation = m_listGeneration;
    const QString status = m_status;
    // Taken before the wait, together with the generation and status. With 100 rows listed the
    // offset is 100, which continues with the 101st request.
    const int offset = m_model->rowCount();
    const Partial<QList<ProfileEditRequestModel>> answer =
        co_await attempt(m_source.getProfileEditRequests(status, offset), u"Could not load more profile requests"_s);
    if (!self)
        co_return;
    const QList<ProfileEditRequestModel> page = answer.valueOr({});
    const std::optional<QString> error = answer ? std::nullopt : std::optional<QString>(answer.error());
    m_pageLoading = false;
    // Neither the list nor m_more changes on failure, so the button returns and another click asks
    // for the same offset.
    if (error) {
        SnackBar::show(this, u"Could not load more requests: "_s + *error, SnackBar::Kind::error);
    } else if (generation == m_listGeneration) {
        // A page asked for an older list (another filter, or before a reload) is dropped.
        QList<ProfileEditRequestModel> all = m_model->records();
        all.append(page);
        m_model->setRecords(all);
        m_more = page.size() == RotaApiProfileChanges::pageSize;
    }
    updateFooter();
}

QCoro::Task<void> ProfileRequestsScreen::approve(ProfileEditRequestModel request)
{
    // The pointer lives in the coroutine's frame and outlasts the screen. After the dialog's
    // await, `this` may be used only once the pointer has been tested.
    QPointer<ProfileRequestsScreen> self(this);
    // Built as a named value: a braced temporary handed to a coroutine is destroyed twice by GCC 12.
    ConfirmDialogOptions question;
    question.title = u"Approve as submitted?"_s;
    question.text = u"Approve "_s + request.staffFullName + u"'s profile update exactly as requested?"_s;
    question.confirmLabel = u"Approve"_s;
    const bool confirmed = co_await ConfirmDialog::ask(this, std::move(question));
    if (!self || !confirmed)
        co_return;
    // Left at its defaults: no final value is set, and the action word alone carries the decision.
    // It is a named value for the same reason as the question above.
    ProfileDecisionOptions asSubmitted;
    co_await decide(std::move(request), u"approve"_s, std::move(asSubmitted));
}

QCoro::Task<void> ProfileRequestsScreen::amendAndApprove(ProfileEditRequestModel request)
{
    QPointer<ProfileRequestsScreen> self(this);
    auto *dialog = new ProfileAmendDialog(request, m_source, this);
    // The dialog is deleted by the time the await resumes: its answer is read as it is accepted.
    QStringList texts;
    bool discard = false;
    // The references point into this coroutine's frame, which stays suspended while the dialog is
    // open. With `this` as context the connection ends with the screen.
    connect(dialog, &QDialog::accepted, this, [&texts, &discard, dialog] {
        texts = dialog->texts();
        discard = dialog->discardPhoto();
    });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    ProfileDecisionOptions options;
    options.discardPhoto = discard;
    // The positions are the order of the dialog's boxes: name, email, phone, address. value()
    // gives an empty string for an index that is not there.
    options.finalFullName = profileAmendedValue(request.requestedFullName, texts.value(0));
    options.finalEmail = profileAmendedValue(request.requestedEmail, texts.value(1));
    options.finalPhone = profileAmendedValue(request.requestedPhone, texts.value(2));
    options.finalAddress = profileAmendedValue(request.requestedAddress, texts.value(3));
    // The request is moved last, because the lines above still read its requested fields.
    co_await decide(std::move(request), u"amend_approve"_s, std::move(options));
}

QCoro::Task<void> ProfileRequestsScreen::reject(ProfileEditRequestModel request)
{
    QPointer<ProfileRequestsScreen> self(this);
    const std::optional<QString> reason =
        co_await ReasonDialog::ask(this, u"Reject request?"_s, u"Reject"_s, u"profileReject"_s);
    // No value means the question was cancelled. An empty reason is still a confirmed rejection,
    // sent with adminNote unset.
    if (!self || !reason)
        co_return;
    ProfileDecisionOptions options;
    if (!reason->trimmed().isEmpty())
        options.adminNote = reason->trimmed();
    co_await decide(std::move(request), u"reject"_s, std::move(options));
}

// The shared end of all three decisions. The parameters are taken by value so that they live in
// this coroutine's frame across the waits.
QCoro::Task<void> ProfileRequestsScreen::decide(ProfileEditRequestModel request, QString action,
                                                ProfileDecisionOptions options)
{
    QPointer<ProfileRequestsScreen> self(this);
    const Partial<void> decided =
        co_await attempt(m_source.decideProfileEditRequest(request.id, action, std::move(options)),
                         u"Could not decide a profile request"_s);
    if (!self)
        co_return;
    // The server's refusal (its field lines or message) reloads what it refused; any other failure does not.
    if (!decided && !decided.refusalStatus()) {
        // The rows stay as they are, so the same decision can be tried again from the same row.
        SnackBar::show(this, u"Failed to decide: "_s + decided.error(), SnackBar::Kind::error);
        co_return;
    }
    if (!decided)
        SnackBar::show(this, u"Could not save: "_s + decided.error(), SnackBar::Kind::error);
    else
        SnackBar::show(this, action == u"reject"_s ? u"Request rejected."_s : u"Request approved."_s,
                       SnackBar::Kind::success);
    // Reads the current filter again from the first page, so a request just approved drops out of
    // the pending list. Further pages loaded before are gone until asked for again.
    co_await load();
}

QCoro::Task<void> ProfileRequestsScreen::printRequests()
{
    // The disabled action covers clicks; this covers calls made directly to the method.
    if (m_load->state() == ScreenLoad::State::loading || m_print->isBusy())
        co_return;
    QPointer<ProfileRequestsScreen> self(this);
    co_await ScreenAction::printReport(
        this, profileReport(m_model->records(), m_status, m_more), ScreenAction::datedFileName(u"profile-requests"_s),
        ScreenAction::printerOf(m_source),
        {.logText = u"Could not print the profile requests"_s, .messagePrefix = u"Could not print the requests - "_s},
        m_print);
    // A load may have begun while the print ran. It then keeps the action off and turns it on
    // itself when its answer arrives.
    if (self)
        m_print->setEnabled(m_load->state() != ScreenLoad::State::loading);
}
