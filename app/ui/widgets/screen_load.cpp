/*
 * Switches one stack between its loading, content, empty and failed pages, and lets only the
 * newest load do so. `begin` and `beginQuiet` raise the shared generation counter and hand out a
 * ticket; `finish`, `fail` and `failWith` do nothing for a ticket that is out of date. Apart from
 * the widget, `attempt` and `failedPart` turn the failure of one part into a logged result instead
 * of a throw.
 */
#include "app/ui/widgets/screen_load.h"

#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/error_retry_view.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ScreenLoad::ScreenLoad(QWidget *content, const Texts &texts, QWidget *parent)
    : QStackedWidget(parent)
    , m_texts(texts)
    , m_loading(new QWidget(this))
    , m_content(content)
    , m_empty(new EmptyState(texts.emptyIcon, texts.emptyTitle, texts.emptyMessage, {}, {}, this))
    , m_error(new ErrorRetryView(
          texts.errorMessage,
          [this] {
              // Read at the press, so `setRetry` may come after construction; until then Retry
              // does nothing.
              if (m_retry)
                  m_retry();
          },
          this))
{
    setObjectName(u"screenLoad"_s);
    m_loading->setObjectName(u"screenLoadLoading"_s);
    auto *column = new QVBoxLayout(m_loading);
    column->setContentsMargins(32, 32, 32, 32);
    // With stretch 1 above and 2 below, 300 spare pixels split into about 100 over the spinner and
    // 200 under it.
    column->addStretch(1);
    auto *spinner = new BusySpinner(m_loading, 32);
    spinner->setObjectName(u"screenLoadSpinner"_s);
    // The spinner's own default is white (it is made for filled buttons): here it turns in the theme's colour.
    const auto colourSpinner = [spinner] { spinner->setColor(ShellTheme::current().primary); };
    // The signal only reports later changes, so the first colour is set by hand.
    colourSpinner();
    connect(&ThemeService::instance(), &ThemeService::changed, spinner, colourSpinner);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_error->setTitle(texts.errorTitle);

    addWidget(m_loading);
    addWidget(m_content);
    addWidget(m_empty);
    addWidget(m_error);
    setCurrentWidget(m_loading);
}

ScreenLoad::~ScreenLoad() = default;

void ScreenLoad::setRetry(std::function<void()> retry)
{
    m_retry = std::move(retry);
}

ScreenLoad::Ticket ScreenLoad::begin()
{
    setCurrentWidget(m_loading);
    // A second `begin` moves the counter from 1 to 2, and the ticket holding 1 stops being
    // current.
    return Ticket(this, ++m_generation);
}

ScreenLoad::Ticket ScreenLoad::beginQuiet()
{
    return Ticket(this, ++m_generation);
}

bool ScreenLoad::finish(const Ticket &ticket, bool hasContent)
{
    // Finishing does not use the ticket up: `follow` finishes with the same one for each new
    // value.
    if (!ticket.current())
        return false;
    setCurrentWidget(hasContent ? m_content : static_cast<QWidget *>(m_empty));
    return true;
}

bool ScreenLoad::fail(const Ticket &ticket, const QString &error)
{
    if (!ticket.current())
        return false;
    m_error->setMessage(m_texts.errorMessage.isEmpty() ? error : m_texts.errorMessage);
    setCurrentWidget(m_error);
    return true;
}

void ScreenLoad::failWith(const Ticket &ticket, const Wording &wording, const std::exception_ptr &error)
{
    if (!ticket.current())
        return; // an older load's failure: the newer one decides what shows
    LoggerService::error(wording.logText, error);
    // Needs the check above: `current()` is false once the ScreenLoad is gone, so `m_load` is not
    // null here.
    ticket.m_load->fail(ticket, rotaapi::userText(error, wording.words));
}

std::pair<QString, std::optional<int>> screenload::failedPart(const QString &logText, const std::exception_ptr &failure,
                                                              const rotaapi::FailureWords &words)
{
    LoggerService::error(logText, failure);
    std::optional<int> status;
    try {
        // Rethrowing a null exception_ptr is undefined, so a null failure just leaves the status
        // empty.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RotaApiException &refusal) {
        status = refusal.statusCode();
    } catch (...) {
        // Not a refusal: no status to act on.
    }
    return {rotaapi::userText(failure, words), status};
}

QCoro::Task<Partial<void>> attempt(QCoro::Task<void> task, QString logText, rotaapi::FailureWords words)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
        co_return Partial<void>();
    } catch (...) {
        failure = std::current_exception();
    }
    co_return screenload::partFailed<void>(logText, failure, words);
}

ScreenLoad::State ScreenLoad::state() const
{
    // Read from the page itself, so there is no second record to keep in step; a page that matches
    // none of the three counts as loading.
    const QWidget *page = currentWidget();
    if (page == m_content)
        return State::content;
    if (page == m_empty)
        return State::empty;
    if (page == m_error)
        return State::failed;
    return State::loading;
}
