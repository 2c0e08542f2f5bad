// The body of a screen that loads data: one stacked page each for loading (a spinner), the content,
// empty (an EmptyState) and failed (an ErrorRetryView whose Retry calls the screen back). It carries the
// screen's load generation: only the newest load may change the page or the content, and nothing of an
// older load, or of a screen that went away meanwhile, is ever applied.
//
// A one-shot load (a coroutine that awaits a service):
//
//     m_load = new ScreenLoad(m_table, {.emptyIcon = u"people"_s, .emptyTitle = u"No staff yet."_s}, this);
//     m_load->setRetry([this] { reload(); });
//     bodyLayout()->addWidget(m_load, 1);
//
//     void StaffScreen::reload()
//     {
//         m_load->load<QList<StaffModel>>([this] { return m_staff.list(); },          // the service call
//                                        [this](QList<StaffModel> rows) {            // runs only if current
//                                            m_model->setRecords(rows);
//                                            return !rows.isEmpty();                 // false: the empty page
//                                        });
//     }
//
// A live value (see app/services/live/live_value.h): `m_load->follow(live, apply)` with the same `apply`.
// A screen that awaits by hand takes a ticket and checks it after EVERY co_await:
//
//     const ScreenLoad::Ticket ticket = m_load->begin();
//     auto rows = co_await m_staff.list();
//     if (!ticket.current())
//         co_return;            // the screen is gone or a newer load started: touch nothing
//     ...
//     m_load->finish(ticket, !rows.isEmpty());
//
// The failed page says what `rotaapi::userText` makes of the failure with the load's `Wording` (never a
// developer's text); the log keeps the developer's.
//
// A screen whose load gathers parts that may fail alone (a list and a summary beside it) keeps them in a
// state, each part a `Partial<T>`: the value, or what the user reads about its failure. `attempt` awaits
// one part, logs its failure and never throws, so one missing part costs its own card only:
//
//     struct VisitsState { Partial<QList<ClientVisit>> visits; Partial<VisitSummary> summary; };
//
//     QCoro::Task<VisitsState> VisitsScreen::gather()
//     {
//         VisitsState state;
//         state.visits = co_await attempt<QList<ClientVisit>>(visitsTask(), u"Could not load the visits"_s);
//         state.summary = co_await attempt<VisitSummary>(summaryTask(), u"Could not load the summary"_s);
//         co_return state;
//     }
//
// and each card reads its part: `if (const VisitSummary *s = state.summary.get()) ... else
// showError(state.summary.error())`. A part with a fallback (log it and carry on without it) reads
// `state.part.valueOr({})`.
#pragma once

#include "app/services/live/live_value.h"
#include "app/services/rota_api/rota_api_error_texts.h"

#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

class EmptyState;
class ErrorRetryView;

/// One part of a screen's state that may fail alone: its value, or what the user reads about its failure.
/// A part not yet attempted is failed with an empty text.
template<typename T>
class Partial
{
public:
    Partial() : m_part(Failure{}) {}
    Partial(T value) : m_part(std::move(value)) {}

    static Partial failed(QString userText, std::optional<int> refusalStatus = std::nullopt,
                          std::exception_ptr cause = nullptr)
    {
        Partial part;
        part.m_part = Failure{std::move(userText), refusalStatus, std::move(cause)};
        return part;
    }

    bool ok() const { return std::holds_alternative<T>(m_part); }
    explicit operator bool() const { return ok(); }
    /// The value, or null when the part failed.
    const T *get() const { return std::get_if<T>(&m_part); }
    T *get() { return std::get_if<T>(&m_part); }
    /// The value, or `fallback` when the part failed.
    T valueOr(T fallback) const { return ok() ? std::get<T>(m_part) : std::move(fallback); }
    std::optional<T> value() const { return ok() ? std::optional<T>(std::get<T>(m_part)) : std::nullopt; }
    /// What the user reads about the failure; empty when the part holds a value.
    QString error() const { return ok() ? QString() : std::get<Failure>(m_part).text; }
    /// The status of the server's refusal when the part failed as one (a 403: nothing to show), else none.
    std::optional<int> refusalStatus() const { return ok() ? std::nullopt : std::get<Failure>(m_part).status; }
    /// Throws the part's failure again: for a read that fails as a whole when this part does.
    void rethrowIfFailed() const
    {
        if (ok())
            return;
        if (const std::exception_ptr cause = std::get<Failure>(m_part).cause)
            std::rethrow_exception(cause);
        throw std::logic_error("a part of the state was never read");
    }

private:
    struct Failure
    {
        QString text;
        std::optional<int> status;
        std::exception_ptr cause;
    };
    std::variant<T, Failure> m_part;
};

/// A part with no value: whether it was done, or what the user reads about its failure. A default one is done.
template<>
class Partial<void>
{
public:
    Partial() = default;
    static Partial failed(QString userText, std::optional<int> refusalStatus = std::nullopt)
    {
        Partial part;
        part.m_failure = std::move(userText);
        part.m_status = refusalStatus;
        return part;
    }
    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_failure.value_or(QString()); }
    std::optional<int> refusalStatus() const { return m_status; }

private:
    std::optional<QString> m_failure;
    std::optional<int> m_status;
};

namespace screenload {
/// Logs a part's failure as `logText`; answers what the user reads about it and a refusal's status.
std::pair<QString, std::optional<int>> failedPart(const QString &logText, const std::exception_ptr &failure,
                                                  const rotaapi::FailureWords &words);
/// The failed part for `failure`, logged as `logText`.
template<typename T>
Partial<T> partFailed(const QString &logText, const std::exception_ptr &failure, const rotaapi::FailureWords &words)
{
    auto [text, status] = failedPart(logText, failure, words);
    if constexpr (std::is_void_v<T>)
        return Partial<T>::failed(std::move(text), status);
    else
        return Partial<T>::failed(std::move(text), status, failure);
}
} // namespace screenload

/// Awaits one part of a screen's state: its value, or (logged as `logText` with the developer's text) what
/// the user reads about its failure, as `rotaapi::userText` words it with `words`. Never throws.
template<typename T>
QCoro::Task<Partial<T>> attempt(std::function<QCoro::Task<T>()> task, QString logText, rotaapi::FailureWords words = {})
{
    std::exception_ptr failure;
    try {
        if (task)
            co_return Partial<T>(co_await task());
        throw std::logic_error("no task given");
    } catch (...) {
        failure = std::current_exception();
    }
    co_return screenload::partFailed<T>(logText, failure, words);
}

/// The same for work done at once (a subscription set up, a file read): its answer, or (logged) what the
/// user reads about its failure.
template<typename T>
Partial<T> attemptNow(const std::function<T()> &work, const QString &logText, const rotaapi::FailureWords &words = {})
{
    try {
        return Partial<T>(work());
    } catch (...) {
        return screenload::partFailed<T>(logText, std::current_exception(), words);
    }
}

/// A task with no answer: whether it was done, or (logged) what the user reads about its failure.
QCoro::Task<Partial<void>> attempt(QCoro::Task<void> task, QString logText, rotaapi::FailureWords words = {});

/// The same for a task already started (`co_await attempt(m_source.sites(), u"..."_s)`): a call that
/// fails before its first wait fails the part too.
template<typename T>
QCoro::Task<Partial<T>> attempt(QCoro::Task<T> task, QString logText, rotaapi::FailureWords words = {})
{
    std::exception_ptr failure;
    try {
        co_return Partial<T>(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return screenload::partFailed<T>(logText, failure, words);
}

class ScreenLoad final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenLoad)

public:
    enum class State { loading, content, empty, failed };

    /// The texts of the empty and failed pages. With no `errorMessage` the failure's own text is shown.
    struct Texts
    {
        QString emptyIcon = QStringLiteral("inbox");
        QString emptyTitle = {};
        QString emptyMessage = {};
        QString errorTitle = {};
        QString errorMessage = {};
    };

    /// One load's pass: true while the ScreenLoad lives and no newer load has begun.
    class Ticket
    {
    public:
        bool current() const { return m_load && m_load->m_generation == m_generation; }

    private:
        friend class ScreenLoad;
        Ticket(ScreenLoad *load, quint64 generation) : m_load(load), m_generation(generation) {}
        QPointer<ScreenLoad> m_load;
        quint64 m_generation;
    };

    /// `content` becomes the content page (reparented). The loading page shows until a load finishes.
    ScreenLoad(QWidget *content, const Texts &texts, QWidget *parent = nullptr);
    ~ScreenLoad() override;

    /// What the Retry button of the failed page does (usually the screen's reload).
    void setRetry(std::function<void()> retry);

    /// Starts a new load: every older ticket stops being current, the loading page shows.
    Ticket begin();
    /// The same, leaving the page as it is: a refresh of what is already shown keeps it in view.
    Ticket beginQuiet();
    /// Shows the content (`hasContent`) or the empty page, if `ticket` is current. Answers whether it was.
    bool finish(const Ticket &ticket, bool hasContent);
    /// Shows the failed page with `error` (or the fixed error text), if `ticket` is current.
    bool fail(const Ticket &ticket, const QString &error);

    /// How a failed load is reported: `logText` is the log's reason, `words` the screen's words for the
    /// failed page (unless the page has a fixed `errorMessage`).
    struct Wording
    {
        QString logText = QStringLiteral("Could not load the screen");
        rotaapi::FailureWords words = {};
    };

    /// Awaits `fetch`; when its answer arrives and the load is still current, runs `apply` with it, which
    /// answers whether there is anything to show. A throw of `fetch` shows the failed page (and is logged
    /// as `wording` says); a throw of `apply` too. A late answer is dropped without a trace.
    template<typename T>
    QCoro::Task<void> load(std::function<QCoro::Task<T>()> fetch, std::function<bool(T)> apply, Wording wording)
    {
        const Ticket ticket = begin();
        try {
            T value = co_await fetch();
            if (!ticket.current())
                co_return;
            finish(ticket, apply(std::move(value)));
        } catch (...) {
            failWith(ticket, wording, std::current_exception());
        }
    }
    /// The same, logged with `what` as the reason.
    template<typename T>
    QCoro::Task<void> load(std::function<QCoro::Task<T>()> fetch, std::function<bool(T)> apply,
                           QString what = QStringLiteral("Could not load the screen"))
    {
        return load<T>(std::move(fetch), std::move(apply), Wording{.logText = std::move(what)});
    }

    /// Follows a live value (which stays owned by its owner): every new value goes through `apply` (as
    /// for `load`), a failure shows the failed page. Values of a live value followed before are ignored.
    template<typename T>
    void follow(LiveValue<T> *live, std::function<bool(const T &)> apply)
    {
        const Ticket ticket = begin();
        const QPointer<LiveValue<T>> source(live);
        const auto take = [this, ticket, source, apply] {
            if (!ticket.current() || !source)
                return;
            try {
                finish(ticket, apply(source->value()));
            } catch (...) {
                failWith(ticket, {.logText = QStringLiteral("Could not show the screen")}, std::current_exception());
            }
        };
        connect(live, &LiveValueSignals::changed, this, take);
        connect(live, &LiveValueSignals::failed, this, [this, ticket](const QString &error) { fail(ticket, error); });
        if (live->hasFailed())
            fail(ticket, live->error());
        else if (live->hasValue())
            take();
    }

    State state() const;
    QWidget *content() const { return m_content; }
    EmptyState *emptyPage() const { return m_empty; }
    ErrorRetryView *errorPage() const { return m_error; }

private:
    /// Static: the ScreenLoad may be gone by the time a load fails.
    static void failWith(const Ticket &ticket, const Wording &wording, const std::exception_ptr &error);

    quint64 m_generation = 0;
    Texts m_texts;
    std::function<void()> m_retry;
    QWidget *m_loading;
    QWidget *m_content;
    EmptyState *m_empty;
    ErrorRetryView *m_error;
};
