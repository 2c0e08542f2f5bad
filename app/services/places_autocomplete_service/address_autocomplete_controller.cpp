/*
 * Turns keystrokes into delayed address lookups and keeps the result for listeners.
 * onQueryChanged() starts the timer, the timer calls fetch(), and fetch() stores the reply and
 * announces it. m_generation links them: edits, picks and the end of a session raise it, and a
 * reply carrying an older number is dropped. The session token is made at the first long enough
 * text and lasts until select() or endSession().
 */
#include "app/services/places_autocomplete_service/address_autocomplete_controller.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace {

class QtDebounceTimer final : public DebounceTimer
{
public:
    QtDebounceTimer() { m_timer.setSingleShot(true); }
    void start(int milliseconds, std::function<void()> fire) override
    {
        m_timer.stop();
        m_fire = std::move(fire);
        // Without this each start() would add one more connection to the same timer, and a single
        // timeout would run the handler several times.
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The callback is moved out before it runs, so it may call start() again without the
            // new callback being cleared afterwards.
            const auto shot = std::move(m_fire);
            m_fire = {};
            if (shot)
                shot();
        });
        m_timer.start(milliseconds);
    }
    void stop() override
    {
        m_timer.stop();
        // Dropping the callback also releases whatever it captured.
        m_fire = {};
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
    std::function<void()> m_fire;
};

QString addressRandomToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

AddressAutocompleteController::AddressAutocompleteController(std::shared_ptr<GooglePlacesApi> api, QObject *parent,
                                                             std::unique_ptr<DebounceTimer> timer,
                                                             TokenMaker newSessionToken)
    : QObject(parent)
    , m_api(std::move(api))
    , m_timer(timer ? std::move(timer) : std::make_unique<QtDebounceTimer>())
    , m_newSessionToken(newSessionToken ? std::move(newSessionToken) : TokenMaker(addressRandomToken))
{
}

AddressAutocompleteController::~AddressAutocompleteController()
{
    dispose();
}

void AddressAutocompleteController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void AddressAutocompleteController::onQueryChanged(const QString &text)
{
    if (m_disposed)
        return;
    m_query = text.trimmed();
    // Stopped before the length test, so shortening the text cancels a pending lookup too.
    m_timer->stop();
    // The length is taken after trimming: " ab " counts as 2 and clears the list, while "abc"
    // counts as 3 and starts a lookup.
    if (m_query.size() >= minChars) {
        if (!m_sessionToken)
            m_sessionToken = m_newSessionToken();
        // Raised at the keystroke, not when the timer fires. If "abc" took number 1 and "abcd"
        // takes 2, a reply for "abc" arriving during the quiet time is already out of date.
        const quint64 generation = ++m_generation;
        const QString token = *m_sessionToken;
        m_loading = true;
        m_unavailable = false;
        notify();
        // m_query is read when the timer fires, and still matches `generation` because each edit
        // stops the timer first.
        m_timer->start(debounceMs, [this, token, generation] { fetch(m_query, token, generation); });
        return;
    }
    ++m_generation; // a reply still on its way is dropped
    if (!m_suggestions.isEmpty() || m_loading || m_unavailable) {
        m_suggestions.clear();
        m_loading = false;
        m_unavailable = false;
        notify();
    }
}

QCoro::Task<void> AddressAutocompleteController::fetch(QString query, QString token, quint64 generation)
{
    const std::shared_ptr<GooglePlacesApi> api = m_api; // lives as long as this request
    QPointer<AddressAutocompleteController> self(this);
    QList<PlaceSuggestion> found;
    bool failed = false;
    try {
        found = co_await api->autocomplete(query, token);
    } catch (...) {
        failed = true; // status, time-out, network or a body that is not JSON: all the same to the user
    }
    // `self` has to be tested first: if the controller was destroyed during the wait, reading its
    // members would be invalid.
    if (!self || m_disposed || m_generation != generation)
        co_return;
    m_suggestions = failed ? QList<PlaceSuggestion>() : found;
    m_loading = false;
    m_unavailable = failed;
    notify();
}

QCoro::Task<std::optional<PlaceDetails>> AddressAutocompleteController::select(PlaceSuggestion suggestion)
{
    m_timer->stop();
    // A pick made after endSession() finds no token, so a new one is made for this request alone.
    const QString token = m_sessionToken ? *m_sessionToken : m_newSessionToken();
    ++m_generation;
    m_sessionToken.reset();
    m_suggestions.clear();
    m_loading = false;
    notify();
    const std::shared_ptr<GooglePlacesApi> api = m_api;
    QPointer<AddressAutocompleteController> self(this);
    try {
        // A reply ends the coroutine here, so the lines after the handler run only on failure.
        co_return co_await api->placeDetails(suggestion.placeId, token);
    } catch (...) {
    }
    if (self && !m_disposed) {
        m_unavailable = true;
        notify();
    }
    co_return std::nullopt;
}

void AddressAutocompleteController::endSession()
{
    m_timer->stop();
    ++m_generation;
    // Worked out before the lines below clear the fields it reads.
    const bool inProgress = m_sessionToken || !m_suggestions.isEmpty() || m_loading;
    m_sessionToken.reset();
    m_suggestions.clear();
    m_loading = false;
    m_unavailable = false;
    if (inProgress)
        notify();
}

// May be called more than once; the destructor calls it again.
void AddressAutocompleteController::dispose()
{
    m_disposed = true;
    if (m_timer)
        m_timer->stop();
}
