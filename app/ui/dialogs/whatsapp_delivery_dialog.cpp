/*
 * Turns a WhatsApp delivery log into a scrolling dialog, and provides the button that loads the
 * log and opens it. A click runs a coroutine that marks the button as loading, awaits the loader
 * and then picks one of two dialog constructors, for the log's content or for an error text. Both
 * constructors make a content widget without a parent and hand it to one shared build step, which
 * gives it to the scroll area. The button's enabled state comes from two separate flags, its own
 * load and the screen's busy mark, so clearing one cannot enable it while the other is set.
 */
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"

#include "app/services/core/date_text.h"

#include "app/ui/widgets/dialog_await.h"

#include "app/services/core/sector_vocabulary.h"
#include "app/services/logger_service.h"
#include "app/models/staff_client_results.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_load.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QLabel *deliveryParagraph(const QString &text, QWidget *parent, const QString &objectName = {})
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // QLabel guesses the format by default, so a staff name, event detail or error text that
    // contains tags would be rendered as markup without this.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel *deliveryWarning(const QString &text, const QString &objectName, QWidget *parent)
{
    QLabel *label = deliveryParagraph(text, parent, objectName);
    label->setProperty("role", u"error"_s);
    return label;
}

QString deliveryMessages(qint64 count)
{
    // Only a count of exactly 1 takes the singular.
    return count == 1 ? u"message"_s : u"messages"_s;
}

} // namespace

// The counts choose one of three shapes: a fault notice when messages were skipped and none
// attempted, a single plain line when there is nothing at all, or else a summary, the totals and
// one block per entry. Each early return adds its own stretch, because the one at the end is not
// reached.
QWidget *whatsAppDeliveryBody(const WhatsAppDeliveryLog &log, QWidget *parent)
{
    const QString days = QString::number(log.windowDays);
    const qint64 attempted = log.attempted();
    const qint64 skipped = log.skippedNoContext();

    auto *body = new QWidget(parent);
    body->setObjectName(u"whatsappDeliveryBody"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // This has to be tested before the plain zero case, which would otherwise report "no messages"
    // and hide the skipped ones. With 3 skipped, 0 attempted and a window of 7 days it reads "3
    // WhatsApp messages could not be sent in the last 7 days".
    if (skipped >= 1 && attempted == 0) {
        layout->addWidget(deliveryWarning(
            QString::number(skipped) + u" WhatsApp "_s + deliveryMessages(skipped)
                + u" could not be sent in the last "_s + days
                + u" days because the system did not supply the details the message needed. This is a fault on "
                  u"the provider's side, not your organisation's configuration. Please contact support and quote "
                  u"this screen."_s,
            u"whatsappSkippedNoContext"_s, body));
        layout->addStretch();
        return body;
    }
    if (attempted == 0) {
        layout->addWidget(
            deliveryParagraph(u"No WhatsApp messages have been attempted in the last "_s + days + u" days."_s, body,
                              u"whatsappNoAttempts"_s));
        layout->addStretch();
        return body;
    }

    if (log.neverConfigured()) {
        // Wrapping both arms in QString gives the conditional a single type, even where string
        // concatenation yields builder expressions. With 1 attempt in 30 days the text reads "The
        // 1 message sent in the last 30 days did not reach WhatsApp", and the next statement ends
        // it with "it was dropped".
        const QString opening =
            attempted == 1 ? QString(u"The 1 message sent in the last "_s + days + u" days did not reach WhatsApp"_s)
                           : QString(u"None of the "_s + QString::number(attempted) + u" messages sent in the last "_s
                                     + days + u" days reached WhatsApp"_s);
        layout->addWidget(deliveryWarning(opening + u": your organisation has no WhatsApp service configured, so "_s
                                              + (attempted == 1 ? u"it was"_s : u"every one of them was"_s)
                                              + u" dropped. Please contact support."_s,
                                          u"whatsappNeverConfigured"_s, body));
    } else {
        layout->addWidget(
            deliveryParagraph(QString::number(attempted) + u" attempted in the last "_s + days + u" days."_s, body,
                              u"whatsappAttempted"_s));
    }
    layout->addSpacing(8);
    // The totals and the entries follow the warning as well as the plain summary, so an
    // unconfigured organisation still sees its attempts.
    for (const auto &[outcome, count] : log.totals)
        layout->addWidget(deliveryParagraph(whatsAppOutcomeLabel(outcome) + u": "_s + QString::number(count), body,
                                            u"whatsappTotal"_s));
    auto *divider = dividerLine(body);
    divider->setObjectName(u"divider"_s);
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addSpacing(4);

    for (const WhatsAppDeliveryEntry &entry : log.entries) {
        auto *block = new QWidget(body);
        block->setObjectName(u"whatsappEntry"_s);
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 4, 0, 4);
        blockLayout->setSpacing(2);
        QLabel *heading = deliveryParagraph(entry.staffName + u" — "_s + whatsAppOutcomeLabel(entry.outcome), block,
                                            u"whatsappEntryHeading"_s);
        heading->setProperty("role", u"semibold"_s);
        blockLayout->addWidget(heading);
        QString line =
            DateText::format(entry.createdAt.toLocalTime(), DateText::DayMonthTime) + u" · "_s + entry.eventType;
        // A detail that is absent and one that is present but empty are treated alike, so the line
        // never ends in a dangling separator.
        if (entry.detail && !entry.detail->isEmpty())
            line += u" · "_s + *entry.detail;
        QLabel *details = deliveryParagraph(line, block, u"whatsappEntryDetails"_s);
        details->setProperty("role", u"note"_s);
        blockLayout->addWidget(details);
        layout->addWidget(block);
    }
    // Takes up the spare height when the content is shorter than the scroll area, so the blocks
    // stay together at the top.
    layout->addStretch();
    return body;
}

WhatsAppDeliveryDialog::WhatsAppDeliveryDialog(const WhatsAppDeliveryLog &log, QWidget *parent) : QDialog(parent)
{
    // The body can start without a parent because the scroll area takes ownership of it in
    // build().
    build(whatsAppDeliveryBody(log, nullptr));
}

WhatsAppDeliveryDialog::WhatsAppDeliveryDialog(const QString &errorText, QWidget *parent) : QDialog(parent)
{
    QLabel *label = deliveryParagraph(errorText, nullptr, u"whatsappDeliveryError"_s);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The scroll area may stretch the label beyond its text, and a QLabel centres vertically by
    // default.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    build(label);
}

// Takes ownership of `content`, which must not be null. It installs the dialog's top-level layout,
// so it runs once per dialog, from the constructor.
void WhatsAppDeliveryDialog::build(QWidget *content)
{
    setObjectName(u"whatsappDeliveryDialog"_s);
    setWindowTitle(u"WhatsApp delivery"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(u"WhatsApp delivery"_s, this);
    title->setObjectName(u"whatsappDeliveryTitle"_s);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"whatsappDeliveryScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false); // the dialog's surface shows through
    // The width is fixed first because the height of word-wrapped labels depends on it, and the
    // minimum height below is taken from that.
    content->setFixedWidth(520);
    scroll->setWidget(content);
    // QScrollArea::setWidget() switches the widget's background filling on, so this only works
    // after that call.
    content->setAutoFillBackground(false);
    // Room for the vertical bar is added to the 520 of the content; otherwise the bar would cover
    // the text's right edge, with no horizontal scrolling to reach it.
    scroll->setFixedWidth(520 + scroll->verticalScrollBar()->sizeHint().width());
    content->adjustSize();
    // Short content sets its own minimum height and long content is capped: a hint of 300 gives
    // 300, a hint of 900 gives 480 and scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 480));
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"whatsappDeliveryClose"_s);
    close->setProperty("variant", u"text"_s);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

WhatsAppDeliveryButton::WhatsAppDeliveryButton(QWidget *parent, WhatsAppDeliveryLoader loader)
    : QPushButton(u"Delivery"_s, parent)
    , m_loader(std::move(loader))
{
    setObjectName(u"whatsappDeliveryButton"_s);
    setProperty("variant", u"text"_s);
    if (!m_loader)
        m_loader = [] { return RotaApiStaffClients::instance().getWhatsAppDeliveryLog(); };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(this, &QPushButton::clicked, this, [this] { showDelivery(); });
}

void WhatsAppDeliveryButton::setScreenBusy(bool busy)
{
    m_screenBusy = busy;
    updateEnabled();
}

void WhatsAppDeliveryButton::updateEnabled()
{
    setEnabled(!m_loading && !m_screenBusy);
}

QCoro::Task<void> WhatsAppDeliveryButton::showDelivery()
{
    // The disabled button already blocks clicks, but showDelivery() is public and can be called
    // directly during a load.
    if (m_loading)
        co_return;
    const QPointer<WhatsAppDeliveryButton> self(this);
    m_loading = true;
    updateEnabled();
    Q_EMIT loadingChanged(true);

    // The copy lives in the coroutine's frame, so the function object and its captures outlast the
    // button if it is destroyed during the load.
    const WhatsAppDeliveryLoader loader = m_loader;
    const Partial<WhatsAppDeliveryLog> log = co_await attempt(loader(), u"Could not read the WhatsApp delivery log"_s);
    // A refusal says why in its own words; any other failure after the sentence.
    const QString errorText =
        log.refusalStatus() ? log.error() : u"Could not read the WhatsApp delivery log: "_s + log.error();
    // The button may have been destroyed during the await, so no member is touched before this
    // check; the error text above uses locals only.
    if (!self)
        co_return;
    m_loading = false;
    updateEnabled();
    Q_EMIT loadingChanged(false);
    // Checked again because a slot connected to loadingChanged may have deleted the button.
    if (!self)
        co_return;

    QWidget *owner = window();
    auto *dialog = log ? new WhatsAppDeliveryDialog(*log.get(), owner) : new WhatsAppDeliveryDialog(errorText, owner);
    // Nothing of the button is used after this await, so it may go away while the dialog is open.
    co_await DialogAwait::openAndAwait(dialog);
}
