// The travel-time minimum-wage check under "Optional Features" on the admin settings page: the switch,
// the default travel time between any two clients, and the travel times of particular pairs of clients
// (added, edited and removed here; the server keeps them by its own site ids). An edit that changes the
// clients of a pair removes the old pair once the new one is stored.
#pragma once

#include "app/models/organisation/organisation_settings.h"
#include "app/ui/widgets/screen_action.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class AdminSettingsSource;
class FormField;
class QCheckBox;
class QListView;
class QPushButton;
class ScreenLoad;
class ServiceUserModel;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

class TravelTimePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TravelTimePanel)

public:
    explicit TravelTimePanel(AdminSettingsSource &source, QWidget *parent = nullptr);
    ~TravelTimePanel() override;

    const std::optional<TravelTimeSettings> &settings() const { return m_settings; }
    const QList<SiteTravelTime> &pairs() const { return m_pairs; }
    bool isBusy() const { return m_busy; }
    /// "Client A ↔ Client B", with "Unknown client" for a site id no loaded client has.
    QString pairTitle(const SiteTravelTime &pair) const;

    /// A server site id and the client's name, in the clients' order.
    struct ClientChoice
    {
        QString siteId;
        QString name;
    };
    /// What the pair dialog's "Save" would store: none, with the message it shows instead.
    struct PairInput
    {
        std::optional<QString> siteA, siteB;
        QString minutesText;
    };
    static std::variant<SiteTravelTime, QString> checkPair(const PairInput &input);

private:
    QCoro::Task<void> load();
    void render();
    void setBusy(bool busy);
    QCoro::Task<void> saveSettings(std::optional<bool> enabled, std::optional<qint64> minutes, bool clearDefault);
    void commitDefaultMinutes();
    QCoro::Task<void> showPairDialog(std::optional<SiteTravelTime> existing);
    /// How a change of the pairs runs: busy meanwhile, then the pair list read again; a failure said as
    /// "<failure>: <why>".
    ScreenAction::Report pairsReport(const QString &failure);
    QCoro::Task<void> reloadPairs();

    AdminSettingsSource &m_source;
    ScreenLoad *m_load;
    QCheckBox *m_enabled;
    FormField *m_defaultMinutes;
    QPushButton *m_addPair;
    QWidget *m_noPairs;
    QListView *m_pairList;
    RecordTableModel<SiteTravelTime> *m_model;
    std::optional<TravelTimeSettings> m_settings;
    QList<SiteTravelTime> m_pairs;
    QList<ClientChoice> m_clients;
    QHash<QString, QString> m_names;
    bool m_busy = false;
};
