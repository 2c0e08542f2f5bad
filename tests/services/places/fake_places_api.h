// A lookup client for controller and field tests: every request waits until the test answers it, so
// tests decide the order in which replies arrive.
#pragma once

#include "app/services/places_autocomplete_service/address_autocomplete_controller.h"
#include "app/services/places_autocomplete_service/google_places_api.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace placestest {

/// Opens once the test answers (a timer that is started only then, so no moc is needed here).
class PlacesGate
{
public:
    PlacesGate() { timer.setSingleShot(true); }
    void open() { timer.start(0); }
    QTimer timer;
};

struct PendingPlacesCall
{
    QString kind; ///< "autocomplete" or "details"
    QString text; ///< the query or the place id
    QString token;
    std::shared_ptr<PlacesGate> gate = std::make_shared<PlacesGate>();
    QList<PlaceSuggestion> suggestions;
    std::optional<PlaceDetails> details;
    bool fail = false;
};

class FakePlacesApi final : public GooglePlacesApi
{
public:
    QList<std::shared_ptr<PendingPlacesCall>> calls;

    /// Answers call `index` with suggestions (or details), or as a failure.
    void answer(qsizetype index, QList<PlaceSuggestion> suggestions)
    {
        calls[index]->suggestions = std::move(suggestions);
        calls[index]->gate->open();
    }
    void answerDetails(qsizetype index, std::optional<PlaceDetails> details)
    {
        calls[index]->details = std::move(details);
        calls[index]->gate->open();
    }
    void fail(qsizetype index)
    {
        calls[index]->fail = true;
        calls[index]->gate->open();
    }

    QCoro::Task<QList<PlaceSuggestion>> autocomplete(QString input, QString sessionToken) override
    {
        auto call = std::make_shared<PendingPlacesCall>();
        call->kind = QStringLiteral("autocomplete");
        call->text = input;
        call->token = sessionToken;
        calls << call;
        co_await qCoro(&call->gate->timer, &QTimer::timeout);
        if (call->fail)
            throw PlacesApiException(403, QStringLiteral("{\"error\":\"denied\"}"));
        co_return call->suggestions;
    }

    QCoro::Task<std::optional<PlaceDetails>> placeDetails(QString placeId, QString sessionToken) override
    {
        auto call = std::make_shared<PendingPlacesCall>();
        call->kind = QStringLiteral("details");
        call->text = placeId;
        call->token = sessionToken;
        calls << call;
        co_await qCoro(&call->gate->timer, &QTimer::timeout);
        if (call->fail)
            throw PlacesTimeoutError();
        co_return call->details;
    }
};

/// A quiet-time timer the test fires by hand.
class ManualDebounceTimer final : public DebounceTimer
{
public:
    struct State
    {
        std::function<void()> fire;
        int lastMs = -1;
        int starts = 0;
    };
    explicit ManualDebounceTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    void start(int milliseconds, std::function<void()> fire) override
    {
        m_state->fire = std::move(fire);
        m_state->lastMs = milliseconds;
        ++m_state->starts;
    }
    void stop() override { m_state->fire = {}; }
    bool isActive() const override { return bool(m_state->fire); }

private:
    std::shared_ptr<State> m_state;
};

inline PlaceSuggestion suggestion(const QString &id, const QString &main,
                                  const QString &secondary = QStringLiteral("London, UK"))
{
    return PlaceSuggestion{id, main + QStringLiteral(", ") + secondary, main, secondary};
}

} // namespace placestest
