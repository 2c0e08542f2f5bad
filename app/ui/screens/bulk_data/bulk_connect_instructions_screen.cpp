/*
 * Lists the staff as tick rows, asks for confirmation, sends the connect instructions through a
 * replaceable source and shows what came of it for each person. The ticks live in m_selection as
 * employee ids; the model's role callbacks and refresh() derive the page's look from that set,
 * m_sending and m_today, so a change to one of them needs a refresh() after it. Control runs from
 * confirmAndSend() through send() to showResults(), coroutines that suspend while a dialog or the
 * server is awaited. The two dialogs and connectSending() are helpers private to this file.
 */
#include "app/ui/screens/bulk_data/bulk_connect_instructions_screen.h"

#include "app/services/core/date_text.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/ui/screens/bulk_data/bulk_connect_instructions_source.h"
#include "app/ui/screens/bulk_data/bulk_data_pieces.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Exactly 1 takes the singular, so 0 reads as the plural: 1 gives "1 staff member", 3 gives "3
// staff".
QString staffCount(qsizetype n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

/// The question before sending: who gets an e-mail, who is skipped, and whether connected staff are left
/// alone. The option starts off each time.
class ConnectInstructionsConfirmDialog final : public QDialog
{
public:
    ConnectInstructionsConfirmDialog(const QList<EmployeeModel> &sendable, const QList<EmployeeModel> &skipped,
                                     QWidget *parent)
        : QDialog(parent)
    {
        QVBoxLayout *outer = bulkdata::dialogColumn(
            this, {.name = u"connectInstructionsConfirm"_s, .title = u"Send connect instructions?"_s, .spacing = 12});
        outer->addWidget(bulkdata::label(u"Send connect instructions?"_s, this, u"dialogTitle"_s));

        auto *body = new QWidget(this);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        // With nobody to send to, the dialog still opens: it explains why, lists the skipped names
        // and leaves Send disabled.
        const QString first =
            sendable.isEmpty()
                ? u"None of the staff you selected have an email address on file."_s
                : u"An email will be sent to "_s + staffCount(sendable.size(), u"staff member"_s, u"staff"_s) + u'.';
        column->addWidget(bulkdata::label(first, body, u"bold"_s, u"connectConfirmFirstLine"_s));

        if (!skipped.isEmpty()) {
            auto *warningRow = new QHBoxLayout();
            warningRow->setSpacing(8);
            auto *icon = new QLabel(body);
            icon->setPixmap(ShellIcons::pixmap(u"warning"_s, ShellTheme::current().warning, 20, devicePixelRatioF()));
            warningRow->addWidget(icon, 0, Qt::AlignTop);
            warningRow->addWidget(bulkdata::label(QString::number(skipped.size()) + u" selected "_s
                                                      + (skipped.size() == 1 ? u"staff member has"_s : u"staff have"_s)
                                                      + u" no email on file and will be skipped:"_s,
                                                  body, u"semibold"_s, u"connectConfirmSkippedLine"_s),
                                  1);
            column->addLayout(warningRow);
            QStringList names;
            for (const EmployeeModel &e : skipped)
                names << u"• "_s + e.name();
            // Made without a parent because bulkdata::scroll() hands it to the scroll area, which
            // takes ownership.
            auto *list = bulkdata::label(names.join(u'\n'), nullptr, {}, u"connectConfirmSkippedNames"_s);
            auto *scroll = bulkdata::scroll(list, body);
            scroll->setMaximumHeight(160);
            list->adjustSize();
            // The minimum follows the names up to the same 160 that caps the area: a list 60 high
            // gets a minimum of 60, while one 400 high gets 160 and scrolls.
            scroll->setMinimumHeight(qMin(160, list->sizeHint().height()));
            column->addWidget(scroll);
            column->addWidget(
                bulkdata::label(u"Add an email address to their profile to include them."_s, body, u"subdued"_s));
        }

        // The explanation and the tick box exist only when somebody can be sent to; otherwise both
        // pointers stay null.
        if (!sendable.isEmpty()) {
            auto *line = dividerLine(body);
            column->addWidget(line);
            m_explanation = bulkdata::label(QString(), body, u"note"_s, u"connectConfirmExplanation"_s);
            column->addWidget(m_explanation);
            m_skipBox = new QCheckBox(u"Skip staff who are already connected"_s, body);
            m_skipBox->setObjectName(u"connectConfirmSkipConnected"_s);
            connect(m_skipBox, &QCheckBox::toggled, this, [this] { explain(); });
            column->addWidget(m_skipBox);
            // The toggled signal fires on a change, not for the initial state, so the first text
            // has to be set by hand.
            explain();
        }
        column->addStretch();
        outer->addWidget(bulkdata::scroll(body, this), 1);

        const QString sendText = sendable.size() == 1 ? u"Send to 1 staff member"_s
                                                      : u"Send to "_s + QString::number(sendable.size()) + u" staff"_s;
        const QList<QPushButton *> buttons =
            bulkdata::addFootButtons(outer, this,
                                     {{u"Cancel"_s, u"connectConfirmCancel"_s, u"text"_s, false},
                                      {sendText, u"connectConfirmSend"_s, u"filled"_s, true}});
        // addFootButtons returns the buttons in the order given, so last() is Send. Adding a
        // button after it would disable the wrong one.
        buttons.last()->setEnabled(!sendable.isEmpty());
        body->adjustSize();
        // The body's height plus 120, capped at 560: a body 300 high gives 420, and from 440
        // upwards the minimum stays 560 and the body scrolls.
        setMinimumHeight(qMin(560, body->sizeHint().height() + 120));
    }

    // Reads as false when the box was not made, which lets the finished handler ask without
    // knowing who could be sent to.
    bool skipAlreadyLinked() const { return m_skipBox && m_skipBox->isChecked(); }

private:
    // Writes through m_explanation without a null test, so it may be called only once the label
    // exists; both callers sit in the block that creates it.
    void explain()
    {
        m_explanation->setText(
            skipAlreadyLinked()
                ? u"Staff who already have Ostrail connected on a device will be left alone — no email, no new code, their current connection stays as-is."_s
                : u"Each staff member gets a new link code. Anyone who is already connected to Ostrail will be disconnected and will need to reconnect using the new code."_s);
    }

    QLabel *m_explanation = nullptr;
    QCheckBox *m_skipBox = nullptr;
};

/// The server's outcome per person; when the send stopped part-way, why, above the groups that went.
class ConnectInstructionsResultDialog final : public QDialog
{
public:
    ConnectInstructionsResultDialog(const BulkConnectInstructionsResult &result, const QList<EmployeeModel> &sentTo,
                                    const std::optional<QString> &stoppedBy, QWidget *parent)
        : QDialog(parent)
    {
        const ShellColors colors = ShellTheme::current();
        QVBoxLayout *outer = bulkdata::dialogColumn(
            this, {.name = u"connectInstructionsResults"_s, .title = u"Connect instructions sent"_s});
        outer->addWidget(bulkdata::label(u"Connect instructions sent"_s, this, u"dialogTitle"_s));

        // The sent count is shown even at 0, the other counts only above 0: 8 sent, 2 skipped and
        // no others reads "8 sent · 2 skipped".
        QStringList summary{QString::number(result.sentCount) + u" sent"_s};
        if (result.skippedCount > 0)
            summary << QString::number(result.skippedCount) + u" skipped"_s;
        if (result.alreadyLinkedCount > 0)
            summary << QString::number(result.alreadyLinkedCount) + u" already connected"_s;
        if (result.failedCount > 0)
            summary << QString::number(result.failedCount) + u" failed"_s;
        outer->addWidget(bulkdata::label(summary.join(u" · "_s), this, u"bold"_s, u"connectResultSummary"_s));
        if (stoppedBy)
            outer->addWidget(
                bulkdata::label(u"Sending stopped before the end: "_s + *stoppedBy
                                    + u" Only the staff listed here were dealt with; the others were sent nothing."_s,
                                this, u"error"_s, u"connectResultStopped"_s));

        // Parentless until addListScroll() below puts it into a scroll area, which then owns it.
        auto *list = new QWidget();
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(8);
        const OrgDirectory &directory = OrgDirectory::instance();
        for (const ConnectInstructionsResultItem &item : result.results) {
            const bool sent = item.status == u"sent"_s;
            // A status that is neither "sent" nor one of these two falls through to the error
            // icon, so a new server status shows as a failure until it is added here.
            const bool skipped = item.status == u"skipped_no_email"_s || item.status == u"skipped_already_linked"_s;
            auto *row = new QWidget(list);
            row->setObjectName(u"connectResultRow"_s);
            row->setProperty("status", item.status);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            auto *icon = new QLabel(row);
            icon->setPixmap(ShellIcons::pixmap(sent      ? u"check_circle"_s
                                               : skipped ? u"remove_circle"_s
                                                         : u"error"_s,
                                               sent      ? colors.success
                                               : skipped ? colors.warning
                                                         : colors.error,
                                               20, devicePixelRatioF()));
            line->addWidget(icon, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout();
            texts->setSpacing(2);
            // The name is found in three steps: the server's own, then the recipient with the
            // matching document id, then a fixed text, so a row is not left without a name.
            QString name = item.fullName.value_or(QString());
            if (name.isEmpty()) {
                // The server answers with its own staff ids while EmployeeModel carries the
                // directory's document id, so the id is translated back before comparing.
                const QString documentId = directory.firestoreEmployeeId(item.staffId);
                for (const EmployeeModel &e : sentTo)
                    if (e.id() == documentId) {
                        name = e.name();
                        break;
                    }
            }
            if (name.isEmpty())
                name = u"Unknown staff member"_s;
            texts->addWidget(bulkdata::label(name, row, {}, u"connectResultName"_s));
            // A skipped row can carry a reason too; only a sent row leaves the error text out.
            if (!sent && item.error && !item.error->isEmpty())
                texts->addWidget(bulkdata::label(*item.error, row, u"note"_s, u"connectResultError"_s));
            line->addLayout(texts, 1);
            rows->addWidget(row);
        }
        // Takes up the spare height, so a few rows stay together at the top instead of spreading
        // over the area.
        rows->addStretch();
        bulkdata::addListScroll(outer, list, this, 420);
        bulkdata::addFootButtons(outer, this, {{u"Close"_s, u"connectResultClose"_s, u"text"_s, true}});
    }
};

/// Pairs the recipients with the server's staff and sends them their instructions.
QCoro::Task<BulkConnectInstructionsResult> connectSending(BulkConnectInstructionsSource *source,
                                                          QList<EmployeeModel> recipients, bool skipAlreadyLinked)
{
    OrgDirectory &directory = OrgDirectory::instance();
    // The ids are read with brokerStaffId() only after this await has finished; keep that order,
    // since the loop below relies on the resolved pairs. The recipients are a by-value parameter,
    // so they live in the coroutine's frame across the suspension.
    co_await directory.resolveStaffIds(recipients);
    QStringList ids;
    for (const EmployeeModel &e : recipients)
        ids << directory.brokerStaffId(e.id());
    co_return co_await source->send(ids, skipAlreadyLinked);
}

} // namespace

// Binds m_source once, to the given source or else to the current instance(). A source installed
// later does not reach a screen that already exists, and the bound one has to outlive the screen.
BulkConnectInstructionsScreen::BulkConnectInstructionsScreen(QWidget *parent, BulkConnectInstructionsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : BulkConnectInstructionsSource::instance())
{
    setObjectName(u"bulkConnectInstructionsScreen"_s);
    setScreenTitle(u"Email Connect Instructions"_s);
    setMayLiveOutsideShell(true);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    m_note = bulkdata::label(QString(), content, u"subdued"_s, u"bulkConnectNote"_s);
    column->addWidget(m_note);

    auto *selectRow = new QHBoxLayout();
    m_selectAll = new QCheckBox(u"Select all"_s, content);
    m_selectAll->setObjectName(u"bulkConnectSelectAll"_s);
    // Listens to clicked, not toggled: refresh() calls setChecked(), which would emit toggled and
    // start another round. The label, not the tick, tells the direction, because Qt has already
    // flipped the tick when clicked arrives; refresh() then sets both again.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] { toggleAll(m_selectAll->text() != u"Clear all"_s); });
    selectRow->addWidget(m_selectAll);
    selectRow->addStretch();
    m_count = bulkdata::label(QString(), content, u"semibold"_s, u"bulkConnectCount"_s);
    m_count->setWordWrap(false);
    selectRow->addWidget(m_count);
    column->addLayout(selectRow);

    auto *line = dividerLine(content);
    column->addWidget(line);

    m_model = new RecordTableModel<EmployeeModel>(
        [](const EmployeeModel &e) { return e.id(); },
        {{u"Name"_s, [](const EmployeeModel &e) { return QVariant(e.name()); }}}, this);
    m_model->setRoleData(Qt::AccessibleDescriptionRole,
                         [](const EmployeeModel &e) { return QVariant(u"bulk-connect-tile-"_s + e.id()); });
    // This and the callbacks below read the screen's members each time the view asks. The model
    // can't notice that those members changed, which is why refresh() emits dataChanged for the
    // rows.
    m_model->setRoleData(TileRoles::icon, [this](const EmployeeModel &e) {
        return QVariant(m_selection.contains(e.id()) ? u"check_box"_s : u"check_box_outline_blank"_s);
    });
    // Sending and having left are tested before the tick, so a ticked row also turns subdued while
    // a send runs.
    m_model->setRoleData(TileRoles::iconTone, [this](const EmployeeModel &e) {
        if (m_sending || hasDeparted(e, m_today))
            return QVariant(u"subdued"_s);
        return QVariant(m_selection.contains(e.id()) ? u"primary"_s : u"text"_s);
    });
    m_model->setRoleData(TileRoles::accent, [this](const EmployeeModel &e) { return QVariant(subtitleFor(e)); });
    // The error tone marks both a leaver and a missing address, the two cases where subtitleFor()
    // gives a warning in place of the address.
    m_model->setRoleData(TileRoles::accentTones, [this](const EmployeeModel &e) {
        return QVariant(QStringList{hasDeparted(e, m_today) || !hasEmail(e) ? u"error"_s : u"subdued"_s});
    });
    // Covers the look of the row; toggleRow() tests the same two conditions itself before it
    // changes the selection.
    m_model->setRoleData(TileRoles::disabled,
                         [this](const EmployeeModel &e) { return QVariant(m_sending || hasDeparted(e, m_today)); });
    m_list = new QListView(content);
    m_list->setObjectName(u"bulkConnectList"_s);
    m_list->setModel(m_model);
    // Rows differ in height once a text wraps, so the view must not take the first row's height
    // for all of them.
    m_list->setUniformItemSizes(false);
    // The view's own selection is switched off because the choice is kept in m_selection and drawn
    // as a check box icon.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the rows wrap to the page's width
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) { toggleRow(index.row()); });
    column->addWidget(m_list, 1);

    m_send = new QPushButton(content);
    m_send->setObjectName(u"bulkConnectSend"_s);
    m_send->setProperty("variant", u"filled"_s);
    m_send->setIcon(ShellIcons::icon(u"outbox"_s, ShellTheme::current().inkOnStrong, 18));
    m_send->setMinimumHeight(40);
    // A layout inside the button places the spinner at its left edge, over the button's own
    // drawing; the stretch keeps it there.
    auto *spinnerRow = new QHBoxLayout(m_send);
    spinnerRow->setContentsMargins(12, 0, 12, 0);
    auto *spinner = new BusySpinner(m_send, 16);
    spinner->setObjectName(u"bulkConnectSpinner"_s);
    spinner->setColor(ShellTheme::current().inkOnStrong);
    spinner->hide();
    spinnerRow->addWidget(spinner);
    spinnerRow->addStretch();
    // The returned task is dropped here. A QCoro task starts at once and runs on without its
    // handle, so the coroutine itself has to check whether the screen still exists after an await.
    connect(m_send, &QPushButton::clicked, this, [this] { confirmAndSend(); });
    column->addWidget(m_send);

    m_load = new ScreenLoad(content, {.emptyIcon = u"people"_s, .emptyTitle = u"No staff to select."_s}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    // Gives the note, the count and the buttons their first texts, which the code above left
    // empty, before any staff have arrived. reload() comes last because it runs straight away and
    // needs m_load and the model.
    refresh();
    reload();
}

BulkConnectInstructionsScreen::~BulkConnectInstructionsScreen() = default;

// A missing address and one of blanks count the same, so a true result also means that email()
// holds a value, which subtitleFor() relies on.
bool BulkConnectInstructionsScreen::hasEmail(const EmployeeModel &employee)
{
    return !employee.email().value_or(QString()).trimmed().isEmpty();
}

bool BulkConnectInstructionsScreen::hasDeparted(const EmployeeModel &employee, const QDate &today)
{
    const std::optional<QDateTime> &end = employee.serviceEndDate();
    // Compared as calendar days in local time: an end stored as 9 March 23:30 UTC falls on 10
    // March at UTC+1, so there the person counts as gone from 11 March. A missing or invalid end
    // date means still employed.
    return end && end->isValid() && end->toLocalTime().date() < today;
}

QString BulkConnectInstructionsScreen::subtitleFor(const EmployeeModel &employee) const
{
    // Having left is tested first and wins over the address, since a leaver cannot be chosen with
    // or without one. A true hasDeparted() also means that the end date is present, so it can be
    // dereferenced here.
    if (hasDeparted(employee, m_today))
        return u"Left on "_s + DateText::format(employee.serviceEndDate()->toLocalTime().date(), DateText::Day)
               + u" — cannot be sent a code"_s;
    if (hasEmail(employee))
        return employee.email()->trimmed();
    return u"No email on file — will be skipped"_s;
}

QCoro::Task<void> BulkConnectInstructionsScreen::reload()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    Partial<QList<EmployeeModel>> staff =
        co_await attempt(OrgDirectory::instance().fetchEmployees(), u"Could not load staff for connect instructions"_s);
    // A ticket that is no longer current ends this run before it touches the staff, the model or
    // the page, so an outdated answer does not overwrite newer state.
    if (!ticket.current())
        co_return;
    if (!staff) {
        m_load->fail(ticket, u"Could not load staff: "_s + staff.error());
        co_return;
    }
    // Set before setRecords(), because the role callbacks compare against m_today as soon as the
    // view asks for the new rows. It stays fixed until the next reload, so the rows and the
    // toggles agree on who has left.
    m_today = m_source.today();
    m_staff = std::move(*staff.get());
    m_model->setRecords(m_staff);
    refresh();
    // The flag says whether there are staff to show; an empty list is a finished load, not a
    // failed one.
    m_load->finish(ticket, !m_staff.isEmpty());
}

void BulkConnectInstructionsScreen::refresh()
{
    // Counts over the whole list, leavers included, and does not depend on what is ticked.
    const qsizetype withoutEmail =
        std::count_if(m_staff.cbegin(), m_staff.cend(), [](const EmployeeModel &e) { return !hasEmail(e); });
    QString note =
        u"Select the staff to email. They will each receive your organisation code and their own link code for connecting the Ostrail app."_s;
    if (withoutEmail > 0)
        note += u" "_s + QString::number(withoutEmail)
                + u" of your staff have no email address on file and cannot be emailed."_s;
    m_note->setText(note);

    // Leavers are passed over because they cannot be ticked and would keep the box from ever
    // reading "Clear all". With 5 staff of whom 1 has left, ticking the other 4 is enough.
    int stillHere = 0;
    bool allTicked = true;
    for (const EmployeeModel &e : std::as_const(m_staff)) {
        if (hasDeparted(e, m_today))
            continue;
        ++stillHere;
        allTicked = allTicked && m_selection.contains(e.id());
    }
    // allTicked starts true and stays so when nobody is counted, so without the first test an
    // empty list would show a ticked "Clear all".
    const bool clear = stillHere > 0 && allTicked;
    m_selectAll->setText(clear ? u"Clear all"_s : u"Select all"_s);
    m_selectAll->setChecked(clear);
    m_selectAll->setEnabled(!m_sending);
    m_count->setText(QString::number(m_selection.size()) + u" selected"_s);
    m_send->setText(m_sending ? u"Sending…"_s : u"Send instructions ("_s + QString::number(m_selection.size()) + u')');
    // The icon goes while sending, leaving the left side of the button to the spinner.
    m_send->setIcon(m_sending ? QIcon() : ShellIcons::icon(u"outbox"_s, ShellTheme::current().inkOnStrong, 18));
    m_send->setEnabled(!m_sending && !m_selection.isEmpty());
    if (auto *spinner = m_send->findChild<BusySpinner *>())
        spinner->setVisible(m_sending);
    // Ticks, tones and the disabled look follow the selection and the sending flag.
    if (m_model->rowCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1));
}

void BulkConnectInstructionsScreen::toggleAll(bool select)
{
    if (m_sending)
        return;
    // Cleared for both directions, so selecting all builds the set anew instead of adding to what
    // was ticked.
    m_selection.clear();
    if (select)
        for (const EmployeeModel &e : std::as_const(m_staff))
            if (!hasDeparted(e, m_today))
                m_selection.insert(e.id());
    refresh();
}

void BulkConnectInstructionsScreen::toggleRow(int row)
{
    // The row number comes from the list view but is used on m_staff; the two match because
    // reload() fills the model from that same list. A change that sorts or filters one has to do
    // the same to the other.
    if (m_sending || row < 0 || row >= int(m_staff.size()))
        return;
    const EmployeeModel &e = m_staff.at(row);
    if (hasDeparted(e, m_today))
        return;
    // QSet::remove() tells whether the id was there, so a ticked id is removed and an unticked one
    // falls through to the insert.
    if (!m_selection.remove(e.id()))
        m_selection.insert(e.id());
    refresh();
}

QList<EmployeeModel> BulkConnectInstructionsScreen::selected() const
{
    QList<EmployeeModel> out;
    // Walks the staff instead of the set, because a QSet has no useful order and the dialogs
    // should list the names as the page does.
    for (const EmployeeModel &e : m_staff)
        if (m_selection.contains(e.id()))
            out << e;
    return out;
}

QCoro::Task<void> BulkConnectInstructionsScreen::confirmAndSend()
{
    if (m_sending || m_selection.isEmpty())
        co_return;
    QList<EmployeeModel> sendable, skipped;
    for (const EmployeeModel &e : selected())
        (hasEmail(e) ? sendable : skipped) << e;
    // The screen can be destroyed while the dialog is open, so this pointer is tested before any
    // member is used again.
    QPointer<BulkConnectInstructionsScreen> self(this);
    // The option is read as the dialog answers: it is deleted once it has. The dialog's own type stays out
    // of the coroutine's frame (it is private to this file).
    auto skip = std::make_shared<bool>(false);
    QDialog *const dialog = [&]() -> QDialog * {
        auto *confirm = new ConnectInstructionsConfirmDialog(sendable, skipped, window());
        connect(confirm, &QDialog::finished, confirm, [confirm, skip] { *skip = confirm->skipAlreadyLinked(); });
        return confirm;
    }();
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    // The order matters: self is tested first, since the rest only makes sense while the screen
    // lives. The skipped staff end here; with 5 ticked and 2 lacking an address, 3 go on to
    // send().
    if (!self || answer != QDialog::Accepted || sendable.isEmpty())
        co_return;
    co_await send(sendable, *skip);
}

QCoro::Task<void> BulkConnectInstructionsScreen::send(QList<EmployeeModel> recipients, bool skipAlreadyLinked)
{
    QPointer<BulkConnectInstructionsScreen> self(this);
    // Set before the first await, so rows, Select all and a second confirmAndSend() are refused
    // until the answer is in.
    m_sending = true;
    refresh();
    const BulkConnectInstructionsRun run =
        co_await settleConnectInstructions(connectSending(&m_source, recipients, skipAlreadyLinked));
    if (!self)
        co_return;
    // These references point into run, which the coroutine's frame keeps until the end, the later
    // awaits included.
    const std::optional<BulkConnectInstructionsResult> &result = run.result;
    const std::optional<BulkConnectInstructionsResult> &partial = run.sentBeforeStop;
    const QString &failure = run.failure;
    // Released before the results open, so the page is usable again once that dialog closes, after
    // a failure as well as a success. The ticks are left as they were.
    m_sending = false;
    refresh();
    // No result means the send stopped. The message appears in any case; the dialog follows only
    // if some groups had been answered, with the failure as its reason.
    if (!result) {
        SnackBar::show(this,
                       u"Could not finish sending connect instructions: "_s + failure
                           + u" — some staff may already have received theirs."_s,
                       SnackBar::Kind::error, 8000);
        // The groups that went out before the failure: the user sees who got new codes.
        if (partial)
            co_await showResults(*partial, recipients, failure);
        co_return;
    }
    co_await showResults(*result, recipients, std::nullopt);
}

QCoro::Task<void> BulkConnectInstructionsScreen::showResults(BulkConnectInstructionsResult result,
                                                             QList<EmployeeModel> sentTo,
                                                             std::optional<QString> stoppedBy)
{
    // The parameters are by value, so they belong to this coroutine. The dialog reads them only
    // while it is being built and keeps no reference to them.
    co_await DialogAwait::openAndAwait(new ConnectInstructionsResultDialog(result, sentTo, stoppedBy, window()));
}
