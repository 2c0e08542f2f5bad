/*
 * Shows and edits the travel-time settings and the client pairs held by an AdminSettingsSource.
 * The constructor builds the widgets and starts load(), which fills m_settings, m_pairs, m_clients
 * and m_names; render() then copies that state to the controls. A change of the switch or the
 * default goes through saveSettings(), which adopts the settings the source returns. Adding,
 * editing or deleting a pair runs as a ScreenAction with pairsReport(), which has the list read
 * again by reloadPairs(). Both paths set m_busy, and render() disables the controls while it is
 * set.
 */
#include "app/ui/screens/admin/travel_time_panel.h"

#include "app/models/service_user_model.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/screens/admin/admin_settings_support.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Pairs shown without scrolling the list.
constexpr int shownPairRows = 10;

/// The organisation's clients, with the server id of each resolved (the pairs name clients by those ids).
QCoro::Task<QList<ServiceUserModel>> travelTimeClients()
{
    co_return co_await OrgDirectory::instance().fetchResolvedClients();
}

// Gives none for blank, fractional, non-numeric or overflowing text. A sign is accepted, so
// callers check the range themselves: " 15 " gives 15, "-3" gives -3 and "1.5" gives none.
std::optional<qint64> travelWholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

/// The pair dialog: two client choices and the minutes; "Save" closes it only on a complete pair.
class TravelPairDialog final : public QDialog
{
public:
    // With an existing pair the dialog opens filled in under the edit title; without one, both
    // boxes and the minutes start empty. It stores nothing itself: the caller reads result() once
    // the dialog is accepted.
    TravelPairDialog(const QList<TravelTimePanel::ClientChoice> &clients, const std::optional<SiteTravelTime> &existing,
                     QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(u"travelTimePairDialog"_s);
        const QString title = existing ? u"Edit travel time"_s : u"Add travel time"_s;
        setWindowTitle(title);
        setMinimumWidth(420);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        auto *heading = new QLabel(title, this);
        heading->setProperty("role", u"dialogTitle"_s);
        layout->addWidget(heading);
        m_siteA = new QComboBox();
        m_siteB = new QComboBox();
        for (QComboBox *box : {m_siteA, m_siteB}) {
            for (const auto &c : clients)
                box->addItem(c.name, c.siteId);
            // A combo box selects its first item as soon as one is added. Clearing the selection
            // makes the user choose; otherwise an untouched box would count as the first client.
            box->setCurrentIndex(-1);
        }
        if (existing) {
            // findData gives -1 for an id not among the choices, so a pair whose client is not in
            // the list opens with that box empty, and "Save" then asks for a client.
            m_siteA->setCurrentIndex(m_siteA->findData(existing->siteAId));
            m_siteB->setCurrentIndex(m_siteB->findData(existing->siteBId));
        }
        layout->addWidget(new FormField(m_siteA, {.label = u"From client"_s, .name = u"travel-time-site-a"_s}, this));
        layout->addWidget(new FormField(m_siteB, {.label = u"To client"_s, .name = u"travel-time-site-b"_s}, this));
        m_minutes =
            FormField::add(layout, {.label = u"Travel time (minutes)"_s, .name = u"travel-time-minutes"_s}, this);
        m_minutes->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        if (existing)
            m_minutes->edit()->setText(QString::number(existing->travelMinutes));
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setObjectName(u"travelTimePairCancel"_s);
        cancel->setProperty("variant", u"text"_s);
        auto *save = new QPushButton(u"Save"_s, this);
        save->setObjectName(u"travelTimePairSave"_s);
        save->setProperty("variant", u"filled"_s);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(save, &QPushButton::clicked, this, [this] {
            // The check runs while the dialog is still open, so a rejected entry keeps what the
            // user typed and can be corrected.
            const auto checked = TravelTimePanel::checkPair(input());
            if (const auto *message = std::get_if<QString>(&checked)) {
                SnackBar::show(this, *message);
                return;
            }
            // Set before accept(), because the accepted signal runs the handler in travelAskPair,
            // which copies result() at that moment.
            m_result = std::get<SiteTravelTime>(checked);
            accept();
        });
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        layout->addLayout(buttons);
    }

    TravelTimePanel::PairInput input() const
    {
        TravelTimePanel::PairInput in;
        // The index is tested because an empty selection would otherwise become an empty string,
        // which counts as a given site; left unset, it is caught by checkPair().
        if (m_siteA->currentIndex() >= 0)
            in.siteA = m_siteA->currentData().toString();
        if (m_siteB->currentIndex() >= 0)
            in.siteB = m_siteB->currentData().toString();
        in.minutesText = m_minutes->edit()->text();
        return in;
    }
    const std::optional<SiteTravelTime> &result() const { return m_result; }

private:
    QComboBox *m_siteA;
    QComboBox *m_siteB;
    FormField *m_minutes;
    // Stays empty until "Save" passes the check, so a cancelled dialog has no result.
    std::optional<SiteTravelTime> m_result;
};

// Gives the saved pair, or none when the dialog is closed without saving. The answer is copied out
// while the accepted signal is being handled, so the dialog is not read again after the wait.
QCoro::Task<std::optional<SiteTravelTime>> travelAskPair(QWidget *parent, QList<TravelTimePanel::ClientChoice> clients,
                                                         std::optional<SiteTravelTime> existing)
{
    auto *dialog = new TravelPairDialog(clients, existing, parent);
    QPointer<TravelPairDialog> guard(dialog);
    std::optional<SiteTravelTime> chosen;
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->result(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return chosen;
}

/// Stores the new pair, then removes the old one when the edit changed its clients.
QCoro::Task<void> travelUpsertPair(AdminSettingsSource *source, SiteTravelTime pair,
                                   std::optional<SiteTravelTime> replaced)
{
    // The new pair goes first: if this throws, the delete below is not reached and the old pair is
    // still there.
    co_await source->upsertSiteTravelTime(pair.siteAId, pair.siteBId, pair.travelMinutes);
    // An edit of the minutes alone keeps the same clients and needs only the upsert. Changing A
    // and B to A and C stores the new pair and then deletes the old one by its id. A new pair has
    // nothing to replace, and a pair without an id cannot be deleted.
    if (replaced && !replaced->id.isEmpty() && (replaced->siteAId != pair.siteAId || replaced->siteBId != pair.siteBId))
        co_await source->deleteSiteTravelTime(replaced->id);
}

} // namespace

// The model identifies records by pair id and asks pairTitle() for the text, so titles depend on
// m_names. load() comes last because it needs m_load, and its result is written to the widgets
// built before it.
TravelTimePanel::TravelTimePanel(AdminSettingsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_model(new RecordTableModel<SiteTravelTime>(
          [](const SiteTravelTime &p) { return p.id; },
          {{u"Pair"_s, [this](const SiteTravelTime &p) { return QVariant(pairTitle(p)); }}}, this))
{
    setObjectName(u"travelTimePanel"_s);
    auto *card = new QFrame();
    card->setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    m_enabled = new QCheckBox(u"Travel-time NMW check"_s, card);
    m_enabled->setObjectName(u"travel-time-enabled"_s);
    column->addWidget(m_enabled);
    auto *line = new QLabel(u"Work out each staff member's average hourly rate over a pay period INCLUDING travel time "
                            u"between different clients on the same day, and flag anyone under the National Minimum "
                            u"Wage. Reports only \u2014 it never changes what anyone is paid. Switching it on with no "
                            u"travel times set is harmless: every period simply shows zero travel time until you "
                            u"configure at least one."_s,
                            card);
    line->setWordWrap(true);
    line->setProperty("role", u"subdued"_s);
    line->setContentsMargins(28, 0, 0, 8);
    column->addWidget(line);
    m_defaultMinutes = FormField::add(column,
                                      {.label = u"Default travel time between clients (minutes)"_s,
                                       .name = u"travel-time-default-minutes"_s,
                                       .help = u"Used for any pair of clients you have not set a specific time for. "
                                               u"Leave blank for no default \u2014 those pairs then add no travel time "
                                               u"at all."_s},
                                      card);
    m_defaultMinutes->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // editingFinished comes on Enter and also when the field loses focus. Disabling the field at
    // the start of a save can itself take the focus away, and the busy test keeps that from
    // starting a second save.
    connect(m_defaultMinutes->edit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_busy)
            commitDefaultMinutes();
    });
    auto *divider = dividerLine(card);
    column->addWidget(divider);
    auto *header = new QHBoxLayout();
    auto *heading = new QLabel(u"Travel time between clients"_s, card);
    heading->setProperty("role", u"bold"_s);
    m_addPair = new QPushButton(u"Add pair"_s, card);
    m_addPair->setObjectName(u"travel-time-add-pair"_s);
    m_addPair->setProperty("variant", u"text"_s);
    connect(m_addPair, &QPushButton::clicked, this, [this] { showPairDialog(std::nullopt); });
    header->addWidget(heading, 1);
    header->addWidget(m_addPair);
    column->addLayout(header);
    auto *none = new QLabel(u"No travel times set yet. Add the pairs of clients your staff actually travel between "
                            u"\u2014 you do not need to fill in every combination."_s,
                            card);
    none->setObjectName(u"travel-time-no-pairs"_s);
    none->setWordWrap(true);
    none->setProperty("role", u"subdued"_s);
    m_noPairs = none;
    column->addWidget(none);

    m_model->setRoleData(TileRoles::subtitle, [](const SiteTravelTime &p) {
        return QVariant(QString::number(p.travelMinutes) + u" minutes"_s);
    });
    // The positions in this list are the button numbers that buttonClicked reports: 0 is edit, 1
    // is delete. The tips and colours below follow the same order, so the three lists and the
    // click handler must change together.
    m_model->setRoleData(TileRoles::buttons, [](const SiteTravelTime &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const SiteTravelTime &) {
        return QVariant(QStringList{u"Edit travel time"_s, u"Remove travel time"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const SiteTravelTime &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    // Captures the panel rather than a copy of the flag, so the answer follows m_busy.
    m_model->setRoleData(TileRoles::disabled, [this](const SiteTravelTime &) { return QVariant(m_busy); });
    m_pairList = teamscreens::makeTileList(u"travel-time-pairs"_s, card);
    m_pairList->setModel(m_model);
    // Up to ten pairs show in full on the page; a longer list scrolls inside its own frame, so only
    // the rows in view are ever laid out.
    m_pairList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *delegate = new TileRowDelegate(m_pairList);
    m_pairList->setItemDelegate(delegate);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        // Ignores clicks while a change is running, and an index that no longer points at a row of
        // the current list.
        if (m_busy || !index.isValid() || index.row() >= m_pairs.size())
            return;
        const SiteTravelTime pair = m_model->at(index.row());
        if (button == 0) {
            showPairDialog(pair);
            return;
        }
        // The work gets its own copies of the source pointer and the pair id, so it reads neither
        // the panel nor the row.
        AdminSettingsSource *from = &m_source;
        ScreenAction::run(
            this, [from, id = pair.id] { return from->deleteSiteTravelTime(id); }, pairsReport(u"Failed to remove"_s));
    });
    column->addWidget(m_pairList);

    // Uses clicked, which setChecked() does not emit, so render() can set the box without starting
    // a save. The box has already flipped when this runs; during another change render() puts the
    // stored state back.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        if (m_busy) {
            render();
            return;
        }
        // Passes only the switch: no minutes and no request to clear the default.
        saveSettings(on, std::nullopt, false);
    });

    m_load = new ScreenLoad(card, {}, this);
    m_load->setRetry([this] { load(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_load);
    load();
}

TravelTimePanel::~TravelTimePanel() = default;

QString TravelTimePanel::pairTitle(const SiteTravelTime &pair) const
{
    return m_names.value(pair.siteAId, u"Unknown client"_s) + u" \u2194 "_s
           + m_names.value(pair.siteBId, u"Unknown client"_s);
}

// Completeness is tested before the two clients are compared, so an unfinished form gets the first
// message even when both boxes agree. Clients A and B with "15" give a pair of 15 minutes; "0" or
// "abc" gives the first message; A and A with "15" gives the second.
std::variant<SiteTravelTime, QString> TravelTimePanel::checkPair(const PairInput &input)
{
    const std::optional<qint64> minutes = travelWholeNumber(input.minutesText);
    if (!input.siteA || !input.siteB || !minutes || *minutes <= 0)
        return u"Pick two clients and enter a travel time above zero."_s;
    if (*input.siteA == *input.siteB)
        return u"Pick two different clients."_s;
    // The id is left at its default: travelUpsertPair() sends only the two sites and the minutes,
    // and takes the id to delete from the pair being replaced.
    SiteTravelTime pair;
    pair.siteAId = *input.siteA;
    pair.siteBId = *input.siteB;
    pair.travelMinutes = *minutes;
    return pair;
}

// Runs once from the constructor and again on each retry. The members are replaced only after all
// the reads and the building of the choices have succeeded, so a failed run leaves the earlier
// state untouched.
QCoro::Task<void> TravelTimePanel::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    AdminSettingsSource *source = &m_source;
    // The three reads do not depend on each other: they run at once, and each is awaited to its end (none
    // is left running when another fails); the first failure fails the page.
    QCoro::Task<TravelTimeSettings> settingsRead = source->getTravelTimeSettings();
    QCoro::Task<QList<SiteTravelTime>> pairsRead = source->getSiteTravelTimes();
    QCoro::Task<QList<ServiceUserModel>> clientsRead = travelTimeClients();
    const QString logText = u"Could not load the travel-time NMW check"_s;
    // attempt() turns a failure into a value instead of letting it leave the coroutine, so the
    // awaits after it are still reached.
    const Partial<TravelTimeSettings> settings = co_await attempt(std::move(settingsRead), logText);
    const Partial<QList<SiteTravelTime>> pairs = co_await attempt(std::move(pairsRead), logText);
    const Partial<QList<ServiceUserModel>> clients = co_await attempt(std::move(clientsRead), logText);
    // Tested before any member is touched, so a run whose ticket is no longer current drops its
    // results.
    if (!ticket.current())
        co_return;
    // Looking up the site ids is wrapped as well, so a failure there is reported like a failed
    // read. If the clients could not be read, this works on an empty list and the clients' own
    // error is the one reported below.
    const Partial<QList<ClientChoice>> choices = attemptNow<QList<ClientChoice>>(
        [&clients] {
            QList<ClientChoice> out;
            for (const ServiceUserModel &client : clients.valueOr({}))
                out.append({OrgDirectory::instance().brokerClientId(client.id()), client.name()});
            return out;
        },
        logText);
    // Picks the first error in a fixed order: settings, pairs, clients, choices. If pairs and
    // clients both failed, the message gives the reason for the pairs.
    const QString failure = !settings  ? settings.error()
                            : !pairs   ? pairs.error()
                            : !clients ? clients.error()
                                       : choices.error();
    if (!settings || !pairs || !clients || !choices) {
        m_load->fail(ticket, u"Failed to load the travel-time NMW check: "_s + failure);
        co_return;
    }
    m_settings = *settings.get();
    m_pairs = *pairs.get();
    m_clients = *choices.get();
    // Rebuilt from nothing, so that after a retry no name stays behind for a client no longer in
    // the list.
    m_names.clear();
    for (const ClientChoice &c : std::as_const(m_clients))
        m_names.insert(c.siteId, c.name);
    // Setting the text from code does not emit editingFinished, so filling the field starts no
    // save. No default shows as an empty field, which differs from a default of 0.
    m_defaultMinutes->edit()->setText(
        m_settings->defaultTravelTimeMinutes ? QString::number(*m_settings->defaultTravelTimeMinutes) : QString());
    render();
    m_load->finish(ticket, true);
}

// Copies m_settings, m_pairs and m_busy to the controls and can be called at any time; until the
// first load succeeds there are no settings and it does nothing. The text of the default field is
// not handled here but where the settings are replaced.
void TravelTimePanel::render()
{
    if (!m_settings)
        return;
    {
        const QSignalBlocker block(m_enabled);
        m_enabled->setChecked(m_settings->travelTimeNmwCheckEnabled);
    }
    m_enabled->setEnabled(!m_busy);
    m_defaultMinutes->edit()->setEnabled(!m_busy);
    m_addPair->setEnabled(!m_busy);
    // Must come before the height is worked out, which takes the row count and row heights from
    // the model.
    m_model->setRecords(m_pairs);
    m_noPairs->setVisible(m_pairs.isEmpty());
    m_pairList->setVisible(!m_pairs.isEmpty());
    // Adds up the real heights of at most shownPairRows rows. With rows of 50 pixels, three pairs
    // give 150 + 2 = 152, while 25 pairs give 500 + 2 = 502 and the rest is reached by scrolling.
    int height = 0;
    for (int row = 0; row < std::min(m_model->rowCount(), shownPairRows); ++row)
        height += m_pairList->sizeHintForRow(row);
    m_pairList->setFixedHeight(height + 2);
}

// The flag is set before render(), which reads it to enable or disable the controls.
void TravelTimePanel::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

// Sends one change: the switch, a new default, or clearDefault to remove it. An argument left at
// none means that setting is not part of the change.
QCoro::Task<void> TravelTimePanel::saveSettings(std::optional<bool> enabled, std::optional<qint64> minutes,
                                                bool clearDefault)
{
    QPointer<TravelTimePanel> self(this);
    setBusy(true);
    // Shared between this coroutine and the work, so the work has somewhere to put its result
    // without referring to the panel.
    auto stored = std::make_shared<std::optional<TravelTimeSettings>>();
    AdminSettingsSource *source = &m_source;
    const adminsettings::Work work = [source, enabled, minutes, clearDefault, stored]() -> QCoro::Task<void> {
        return adminsettings::assignFrom(source->updateTravelTimeSettings(enabled, minutes, clearDefault), stored);
    };
    co_await ScreenAction::run(this, work, u"Failed to update"_s);
    // The panel may have been destroyed during the wait; no member may be used before this test.
    if (!self)
        co_return;
    // Still empty when the update gave no result; m_settings then keeps its earlier values.
    if (*stored) {
        m_settings = **stored;
        m_defaultMinutes->edit()->setText(
            m_settings->defaultTravelTimeMinutes ? QString::number(*m_settings->defaultTravelTimeMinutes) : QString());
    }
    // Needed after success and failure alike. Its render() sets the box from m_settings, so a
    // click that could not be saved is undone on screen.
    setBusy(false);
}

// Compares the typed text with the stored default and saves only a real difference, so leaving the
// field unchanged sends nothing.
void TravelTimePanel::commitDefaultMinutes()
{
    if (!m_settings)
        return;
    const QString text = m_defaultMinutes->edit()->text().trimmed();
    const std::optional<qint64> current = m_settings->defaultTravelTimeMinutes;
    // Blank means no default. It needs the clear flag, because minutes left at none would only say
    // that they are not being changed. If there was no default before, nothing is sent.
    if (text.isEmpty()) {
        if (current)
            saveSettings(std::nullopt, std::nullopt, true);
        return;
    }
    const std::optional<qint64> minutes = travelWholeNumber(text);
    // Both ends are allowed: "0" and "1440" pass, while "-1", "1441" and "ten" show the message
    // and put the stored value back.
    if (!minutes || *minutes < 0 || *minutes > 1440) {
        SnackBar::show(this, u"Enter a whole number of minutes between 0 and 1440."_s);
        m_defaultMinutes->edit()->setText(current ? QString::number(*current) : QString());
        return;
    }
    // An unset default differs from every number, so typing 0 where there was none is saved as a
    // change.
    if (minutes != current)
        saveSettings(std::nullopt, minutes, false);
}

// Without an existing pair this adds one; otherwise it edits that pair and hands it on as the one
// to be replaced.
QCoro::Task<void> TravelTimePanel::showPairDialog(std::optional<SiteTravelTime> existing)
{
    QPointer<TravelTimePanel> self(this);
    const std::optional<SiteTravelTime> chosen = co_await travelAskPair(this, m_clients, existing);
    // Either the user cancelled or the panel was destroyed while the dialog was open; in both
    // cases nothing is stored.
    if (!chosen || !self)
        co_return;
    AdminSettingsSource *source = &m_source;
    const SiteTravelTime pair = *chosen;
    const std::function<QCoro::Task<void>()> upsert = [source, pair, existing] {
        return travelUpsertPair(source, pair, existing);
    };
    co_await ScreenAction::run(this, upsert, pairsReport(u"Failed to save"_s));
}

ScreenAction::Report TravelTimePanel::pairsReport(const QString &failure)
{
    // Shared by adding, editing and deleting, so the list shown after a change comes from the
    // source and m_pairs is not patched by hand.
    return {.logText = failure,
            .messagePrefix = failure + u": "_s,
            .then = [this] { return reloadPairs(); },
            .busy = {.set = [this](bool busy) { setBusy(busy); }}};
}

// Replaces m_pairs but does not draw it; the list on screen changes at the next render(), such as
// the one in setBusy(). The result waits in a local variable until the panel is known to exist
// still.
QCoro::Task<void> TravelTimePanel::reloadPairs()
{
    QPointer<TravelTimePanel> self(this);
    QList<SiteTravelTime> pairs = co_await m_source.getSiteTravelTimes();
    if (self)
        m_pairs = std::move(pairs);
}
