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
#pragma once

#include "app/services/live/live_value.h"

#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <utility>

class EmptyState;
class ErrorRetryView;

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

    /// Awaits `fetch`; when its answer arrives and the load is still current, runs `apply` with it, which
    /// answers whether there is anything to show. A throw of `fetch` shows the failed page (and is logged
    /// with `what` as the reason); a throw of `apply` too. A late answer is dropped without a trace.
    template<typename T>
    QCoro::Task<void> load(std::function<QCoro::Task<T>()> fetch, std::function<bool(T)> apply,
                           QString what = QStringLiteral("Could not load the screen"))
    {
        const Ticket ticket = begin();
        try {
            T value = co_await fetch();
            if (!ticket.current())
                co_return;
            finish(ticket, apply(std::move(value)));
        } catch (...) {
            failWith(ticket, what, std::current_exception());
        }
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
                failWith(ticket, QStringLiteral("Could not show the screen"), std::current_exception());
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
    static void failWith(const Ticket &ticket, const QString &what, const std::exception_ptr &error);

    quint64 m_generation = 0;
    Texts m_texts;
    std::function<void()> m_retry;
    QWidget *m_loading;
    QWidget *m_content;
    EmptyState *m_empty;
    ErrorRetryView *m_error;
};
