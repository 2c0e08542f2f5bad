// Decides when the address lookup asks: after a quiet time following the last keystroke, for at least
// three characters, one session token per lookup session (shared by its details request), and only the
// newest request's reply may change what is shown. Listeners read `suggestions`, `loading` and
// `unavailable` when `changed` fires; a failure never reaches them as an exception.
//
//     auto controller = new AddressAutocompleteController(api, this);
//     connect(controller, &AddressAutocompleteController::changed, this, &Field::showSuggestions);
//     controller->onQueryChanged(edit->text());          // on every user edit
//     const auto picked = co_await controller->select(s); // none on failure
#pragma once

#include "app/services/places_autocomplete_service/google_places_api.h"

#include <QObject>

#include <functional>
#include <memory>

/// The one-shot timer of the quiet time; tests hand in one they fire themselves.
class DebounceTimer
{
public:
    virtual ~DebounceTimer() = default;
    /// Replaces any pending shot.
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class AddressAutocompleteController : public QObject
{
    Q_OBJECT

public:
    static constexpr int debounceMs = 300;
    static constexpr int minChars = 3;

    using TokenMaker = std::function<QString()>;

    /// `timer` and `newSessionToken` default to a QTimer and random version-4 UUID texts.
    explicit AddressAutocompleteController(std::shared_ptr<GooglePlacesApi> api, QObject *parent = nullptr,
                                           std::unique_ptr<DebounceTimer> timer = nullptr,
                                           TokenMaker newSessionToken = {});
    ~AddressAutocompleteController() override;

    /// Call on every user edit of the text.
    void onQueryChanged(const QString &text);
    /// Ends the session with a pick and asks for the place's details; none on failure (never throws).
    QCoro::Task<std::optional<PlaceDetails>> select(PlaceSuggestion suggestion);
    /// Call when the input loses focus.
    void endSession();
    /// After this, late replies change nothing and nothing is announced.
    void dispose();

    const QList<PlaceSuggestion> &suggestions() const { return m_suggestions; }
    bool loading() const { return m_loading; }
    bool unavailable() const { return m_unavailable; }
    const QString &query() const { return m_query; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(QString query, QString token, quint64 generation);
    void notify();

    std::shared_ptr<GooglePlacesApi> m_api;
    std::unique_ptr<DebounceTimer> m_timer;
    TokenMaker m_newSessionToken;
    QString m_query;
    std::optional<QString> m_sessionToken;
    quint64 m_generation = 0;
    QList<PlaceSuggestion> m_suggestions;
    bool m_loading = false;
    bool m_unavailable = false;
    bool m_disposed = false;
};
