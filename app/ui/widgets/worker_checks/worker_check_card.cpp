/*
 * Runs the load and write cycle that worker-check cards share, and builds their dialogs and
 * windows. A reload takes a ticket, awaits the derived card's fetch, and applies the step it
 * answers only if that ticket is still current. A write goes through the report made here, which
 * holds the busy flag and reloads on success. Both tell failures through the one error line and
 * redraw through the derived card's refresh().
 */
#include "app/ui/widgets/worker_checks/worker_check_card.h"

#include "app/base/app_clock.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

WorkerCheckCard::WorkerCheckCard(QString employeeId, QString employeeName, std::optional<QDate> today, QWidget *parent)
    : QWidget(parent)
    , m_employeeId(std::move(employeeId))
    , m_employeeName(std::move(employeeName))
    , m_today(today)
{
}

WorkerCheckCard::~WorkerCheckCard() = default;

QString WorkerCheckCard::errorText() const
{
    // Asks isHidden() rather than isVisible(), so the text is also given while the card's window
    // is not on screen.
    return m_error && !m_error->isHidden() ? m_error->text() : QString();
}

TileRowDelegate *WorkerCheckCard::delegateOf(QListView *view)
{
    // Null when the view uses another kind of delegate.
    return qobject_cast<TileRowDelegate *>(view->itemDelegate());
}

QDate WorkerCheckCard::today() const
{
    // With no fixed day, a card left open past midnight judges by the new date at its next call.
    return m_today.value_or(AppClock::today());
}

void WorkerCheckCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void WorkerCheckCard::setError(const QString &text)
{
    // Until makeErrorLine has run there is nowhere to show the text, and it is dropped.
    if (!m_error)
        return;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QLabel *WorkerCheckCard::makeErrorLine(const QString &objectName, const QString &role, QWidget *parent)
{
    m_error = roleLabel(QString(), role, parent);
    m_error->setObjectName(objectName);
    m_error->hide();
    return m_error;
}

// Must run before the first reload(), which uses m_load without a null check.
ScreenLoad *WorkerCheckCard::makeLoad(QWidget *content, QWidget *parent)
{
    // A failed load is said on the error line over the lists it keeps, so the failed and empty pages never show.
    m_load = new ScreenLoad(content, {}, parent);
    return m_load;
}

QCoro::Task<void> WorkerCheckCard::reload()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    setError(QString());
    refresh();
    std::function<bool()> current = [ticket] { return ticket.current(); };
    // A read that throws comes back as the error in `take`, so the lines below still run and the
    // spinner ends.
    const Partial<std::function<void()>> take =
        co_await attempt(fetch(std::move(current)), u"A worker check could not be read"_s);
    // Tested before any member is touched, since the card may have gone during the await. If
    // reload B starts while A waits, A stops here and leaves m_loading set; B clears it when it
    // finishes.
    if (!ticket.current())
        co_return;
    if (!take)
        setError(take.error()); // the lists keep what the last good load gave
    else if (*take.get())
        (*take.get())();
    m_loading = false;
    // Finished as a success even after a failed read, so that the kept lists come back into view
    // under the error.
    m_load->finish(ticket, true);
    refresh();
}

ScreenAction::Report WorkerCheckCard::writeReport()
{
    return {.logText = u"A worker check's write failed"_s,
            .shown = [this](const QString &text) { setError(text); },
            .inBar = false,
            .then = [this] { return reload(); },
            .busy = {.held = [this] { return m_busy; },
                     .set =
                         [this](bool busy) {
                             // The old error is cleared only when a write starts. Clearing it on
                             // release as well could wipe the message that write has just
                             // reported.
                             if (busy)
                                 setError(QString());
                             setBusy(busy);
                         }}};
}

QDialog *workerCheckDialog(QWidget *parent, const WorkerCheckDialogSpec &spec, QPushButton *confirm)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(spec.objectName);
    dialog->setWindowTitle(spec.title);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(roleLabel(spec.title, u"dialogTitle"_s, dialog));
    for (const QString &paragraph : spec.paragraphs)
        column->addWidget(roleLabel(paragraph, QString(), dialog));
    for (QWidget *field : spec.fields) {
        field->setParent(dialog);
        column->addWidget(field);
    }
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(spec.cancelText, dialog);
    cancel->setProperty("variant", u"text"_s);
    // A push button in a dialog is auto-default unless told otherwise, so Enter in a field could
    // press it. Both buttons turn this off, and a choice takes a deliberate press.
    cancel->setAutoDefault(false);
    confirm->setParent(dialog);
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Sized last, so that the height hint counts all the rows added above.
    dialog->resize(spec.width, dialog->sizeHint().height());
    return dialog;
}

QPushButton *workerCheckButton(const QString &text, const QString &objectName, const QString &variant)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("variant", variant);
    return button;
}

QCoro::Task<std::optional<QString>> awaitDialogText(QDialog *dialog, std::function<QString()> read)
{
    // Shared with the connection, which may outlive this frame when the caller is gone.
    auto typed = std::make_shared<std::optional<QString>>();
    // The fields are read at the moment of acceptance, not after the await, so the answer does not
    // depend on the dialog outliving its close. Text left blank comes back as whatever `read`
    // gives, distinct from the none of a cancel.
    QObject::connect(dialog, &QDialog::accepted, dialog, [typed, read = std::move(read)] { *typed = read(); });
    const int code = co_await DialogAwait::openAndAwait(dialog);
    if (code != QDialog::Accepted)
        co_return std::optional<QString>();
    co_return std::optional<QString>(*typed);
}

QDialog *openWorkerCheckWindow(QWidget *parent, const QString &objectName, const QString &title, QSize size,
                               const std::function<WorkerCheckCard *(QWidget *window)> &makeCard)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    // The card is deleted along with its window, so the pointer returned below is good only until
    // the close; a caller that keeps it needs a guard such as QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(makeCard(dialog));
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setProperty("variant", u"text"_s);
    close->setAutoDefault(false);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->resize(size);
    dialog->open();
    return dialog;
}
