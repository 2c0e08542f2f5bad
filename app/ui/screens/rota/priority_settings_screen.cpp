/*
 * Lets a manager switch the scheduler's rules on and off, reorder the scoring rules by drag and
 * set the rest-period limits, storing each change as it is made. A load splits the stored configs
 * into a block list and a score list and builds one card per config; refreshCards then writes the
 * state of those lists onto the cards without rebuilding them. Edits go through applyAndPersist,
 * which changes the lists first, shows the result, stores it and puts the old lists back when the
 * store fails. Reset stores the defaults and loads again. One flag admits a single edit at a time,
 * and the coroutines check that the screen still exists after they resume.
 */
#include "app/ui/screens/rota/priority_settings_screen.h"

#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/rota/priority_settings_rules.h"
#include "app/ui/screens/rota/priority_settings_source.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/services/org_directory/org_directory.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalBlocker>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;
using namespace prioritysettings;

namespace {

// These two keys tie special handling to catalogue rules: this one is mirrored to the server's
// feature toggles, the next one gets the two number fields. If a key changes in the catalogue it
// has to change here too, or the rule silently becomes an ordinary switch.
const QString complianceCheckKey = u"compliance_check"_s;
const QString restPeriodKey = u"rest_period"_s;
// The drag carries its own data type, so the score list can tell a dragged rule card from text or
// files dragged in from elsewhere.
const QString scoreRuleMime = u"application/x-tavrin-score-rule"_s;
constexpr int restFieldWidth = 170;

// The number of rules that cannot be switched off is written out in this text, while the locked
// cards on the screen are read from the catalogue. A change to the catalogue's always-on rules
// therefore needs this wording changed by hand.
HelpTopic prioritiesHelp()
{
    return {
        u"Auto-Scheduler Priorities"_s,
        {{u"How the scheduler decides"_s,
          u"For every empty slot, staff are first filtered by the BLOCKING rules (anyone failing one is excluded), "
          "then everyone remaining is scored by the SCORING priorities. The highest scorer wins; ties go to whoever "
          "has the fewest hours that week."_s},
         {u"Blocking rules"_s,
          u"Switch a rule off and the scheduler stops enforcing it (manual drag-drop stops rejecting it too). Six "
          "rules cannot be switched off at all, because the law does not let an employer opt out of them: "
          "double-booking, approved holiday, right to work, sponsorship, reasonable adjustments and the "
          "young-worker limits."_s},
         {u"Reordering priorities"_s,
          u"Drag the cards: the rule nearer the top carries more points (its weight is shown on each card). The top "
          "position is not a rule, though \u2014 a high-scoring rule can still be out-voted by several lower ones "
          "together. And where the top rule is one Auto-Fill treats as an outright block, such as maximum hours, it "
          "scores nothing at all: it has already excluded anyone it applies to."_s},
         {u"Rest periods"_s,
          u"The WTR rule blocks assignments leaving too little rest between shifts on different days, and too long "
          "a run of consecutive working days. Both figures are yours to set on this screen \u2014 they start at 11 "
          "hours and 7 days, which are the Working Time Regulations minimums. Same-day AM+PM double shifts are "
          "allowed."_s},
         {u"Same site (branch)"_s,
          u"This one is listed with the scoring rules but behaves as both. While it is switched on, Auto-Fill NEVER "
          "rosters a staff member who belongs to a site onto a {client} at a different site, wherever you rank it "
          "\u2014 and staff who are in no site stay available to every {client}, because the rule only ever "
          "excludes on a mismatch, never on an absence. Its position decides something much narrower: which of two "
          "otherwise equal candidates wins when one is the site's own and the other belongs to no site. Switch it "
          "off to let Auto-Fill roster across sites freely. Manual drag-drop is never restricted by it either "
          "way."_s}}};
}

// The catalogue's title wins over the text stored with the config, so a reworded rule shows its
// new title without rewriting stored data. The stored category is the fallback for a key the
// catalogue does not know.
QString ruleTitle(const PriorityConfig &config)
{
    const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
    return rule ? rule->title : config.category();
}

QString ruleDescription(const PriorityConfig &config)
{
    const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
    return rule ? rule->description : config.description();
}

bool isRetired(const PriorityConfig &config)
{
    const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
    return rule && rule->retired;
}

// None means that the list holds no compliance_check config, which is different from a rule that
// is present and switched off. The sync below relies on that difference.
std::optional<bool> complianceSwitch(const QList<PriorityConfig> &blocks)
{
    for (const PriorityConfig &c : blocks)
        if (c.ruleKey() == complianceCheckKey)
            return c.isEnabled();
    return std::nullopt;
}

// Works on a copy and changes one field, so the other toggles go back to the server exactly as
// they were read.
OrgFeatureToggles withCredentialBlock(OrgFeatureToggles toggles, bool blocks)
{
    toggles.credentialExpiryBlocksRota = blocks;
    return toggles;
}

/// Mirrors a changed compliance_check switch to the server's toggles. Answers the toggles as they were when
/// this changed them (so a failed store write can put them back), none when nothing was sent.
QCoro::Task<std::optional<OrgFeatureToggles>> syncCredentialBlockToBroker(PrioritySettingsSource &source,
                                                                          QList<PriorityConfig> previous,
                                                                          QList<PriorityConfig> current)
{
    // Comparing the optionals also covers a missing earlier state. After a failed first load the
    // previous list is empty, so a reset compares none with false, finds them different and asks
    // the server; going from false to false stops here without a request.
    const std::optional<bool> now = complianceSwitch(current);
    if (!now || complianceSwitch(previous) == now)
        co_return std::optional<OrgFeatureToggles>();
    const OrgFeatureToggles toggles = co_await source.getOrgFeatureToggles();
    // The server may already hold the wanted value. Answering none then matters as much as
    // skipping the write: persistRules must not "put back" a toggle that it did not change.
    if (toggles.credentialExpiryBlocksRota == *now)
        co_return std::optional<OrgFeatureToggles>();
    co_await source.updateOrgFeatureToggles(withCredentialBlock(toggles, *now));
    co_return std::optional<OrgFeatureToggles>(toggles);
}

// Gives the store's write a value, so that persistRules can keep its outcome as a Partial<bool>.
// The answer is true whenever there is one; a failure arrives as an exception.
QCoro::Task<bool> ruleOrderStored(PrioritySettingsSource &source, QList<PriorityConfig> configs)
{
    co_await source.saveRuleOrder(std::move(configs));
    co_return true;
}

QCoro::Task<void> togglesPutBack(PrioritySettingsSource &source, OrgFeatureToggles toggles)
{
    co_await source.updateOrgFeatureToggles(std::move(toggles));
}

/// Syncs the toggle, then stores `configs` in their order. When the store write fails after the toggle was
/// changed, the toggle is set back first (a failure of that is logged), so the server agrees with the screen
/// that is about to undo the change; then the store's failure is raised.
QCoro::Task<void> persistRules(PrioritySettingsSource &source, QList<PriorityConfig> previousBlocks,
                               QList<PriorityConfig> blocks, QList<PriorityConfig> configs)
{
    // The toggle goes first, and an exception from it leaves this function before anything is
    // stored, so a failed sync leaves the rule order untouched.
    const std::optional<OrgFeatureToggles> before =
        co_await syncCredentialBlockToBroker(source, std::move(previousBlocks), std::move(blocks));
    // The failure is held here instead of being raised at once, because the toggle has to be set
    // back before the caller hears about it.
    const Partial<bool> stored =
        co_await attempt(ruleOrderStored(source, std::move(configs)), u"PrioritySettingsScreen: could not store the "
                                                                      u"rule order"_s);
    if (stored)
        co_return;
    if (before)
        co_await attempt(togglesPutBack(source, *before),
                         u"PrioritySettingsScreen: could not set the credential toggle back"_s);
    stored.rethrowIfFailed();
}

/// Runs persistRules where the user sees it (not a coroutine itself, so no closure lives in a frame).
QCoro::Task<bool> persistVisibly(QWidget *context, PrioritySettingsSource &source, QList<PriorityConfig> previousBlocks,
                                 QList<PriorityConfig> blocks, QList<PriorityConfig> configs, QString action)
{
    // The lists are captured by value, so the write does not depend on the screen's lists, which
    // can change meanwhile. The source is captured by reference and has to outlive the write.
    return ScreenAction::run(
        context,
        [&source, previousBlocks, blocks, configs] { return persistRules(source, previousBlocks, blocks, configs); },
        ScreenAction::covered(context, std::move(action)));
}

// Gives the order in which rules are stored: block rules first, then the ladder from top to
// bottom, as in the catalogue defaults. The position of a score rule in this list is what carries
// its rank, so the scores must not be sorted or mixed with the blocks. Configs that splitConfigs
// left out of both lists are not part of it.
QList<PriorityConfig> joined(const QList<PriorityConfig> &a, const QList<PriorityConfig> &b)
{
    QList<PriorityConfig> out = a;
    out.append(b);
    return out;
}

// Block rules pass false for `numbered` because their order means nothing; score rules pass true
// because their place is their rank.
PdfReportSection reportSection(const QString &title, const QList<PriorityConfig> &configs, bool numbered)
{
    PdfReportSection section;
    section.title = title;
    section.rows = reportrows::buildPriorityRuleReportRows(configs, numbered);
    return section;
}

PdfReportRequest prioritiesReport(const QList<PriorityConfig> &blocks, const QList<PriorityConfig> &scores,
                                  const OrganizationModel &organization)
{
    PdfReportRequest request;
    request.title = u"Rota Priorities"_s;
    request.subtitle = u"The rules this organisation's rota is built against, as they stand today. Block rules refuse "
                       "an assignment outright and have no order; score rules are listed in the order that IS their "
                       "weight."_s;
    request.headers = QStringList{u"#"_s, u"Rule"_s, u"What it does"_s, u"Status"_s, u"Settings"_s};
    request.sections = {reportSection(u"Block rules"_s, blocks, false),
                        reportSection(u"Score rules, most important first"_s, scores, true)};
    request.organization = organization;
    request.landscape = true;
    request.emptyMessage = u"No rules configured."_s;
    return request;
}

// The tone is set only when there is one, so an ordinary card does not have the property at all.
QFrame *card(const QString &objectName, const QString &tone, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("role", u"card"_s);
    if (!tone.isEmpty())
        frame->setProperty("tone", tone);
    return frame;
}

/// A locked or informational card: icon, bold title, text, an optional chip.
QFrame *fixedCard(const QString &objectName, const QString &tone, const QString &icon, const QString &title,
                  const QString &text, const QString &chipText, QWidget *parent)
{
    // The card gets no switch, handle, badge or weight. refreshCards looks those up by object name
    // and skips what it does not find, so such a card can stand among the score cards without
    // special treatment there.
    QFrame *frame = card(objectName, tone, parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new ShellIconLabel(icon, &ShellColors::subdued, 22, frame), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(roleLabel(title, u"bold"_s, frame));
    texts->addWidget(roleLabel(text, u"note"_s, frame));
    row->addLayout(texts, 1);
    if (!chipText.isEmpty())
        row->addWidget(chip(chipText, u"secondary"_s, frame), 0, Qt::AlignTop);
    return frame;
}

QWidget *sectionHeader(const QString &title, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    column->addWidget(roleLabel(title, u"strong"_s, box));
    column->addWidget(roleLabel(text, u"note"_s, box));
    return box;
}

/// The grip of a score card: pressing and moving it starts a drag of the card's rule key.
class DragHandle final : public QLabel
{
public:
    // The handle keeps the rule's key and not its position, because cards change places after the
    // handle was made.
    DragHandle(QString ruleKey, QWidget *parent) : QLabel(parent), m_key(std::move(ruleKey))
    {
        setPixmap(ShellIcons::pixmap(u"menu"_s, ShellTheme::current().subdued, 20, devicePixelRatioF()));
        setObjectName(u"ruleHandle"_s);
        setCursor(Qt::OpenHandCursor);
        setToolTip(u"Drag to reorder"_s);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembered so that the move handler can measure how far the pointer has gone since the
        // press.
        m_pressed = event->position().toPoint();
        QLabel::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag starts only with the left button held, on an enabled handle (refreshCards
        // disables it during a save) and after the platform's drag distance, so that a slightly
        // shaky click is not taken for a drag. With a distance of 10, a press at (5, 5) moved to
        // (9, 8) gives 4 + 3 = 7 and does nothing; at (11, 9) it gives 6 + 4 = 10 and starts.
        if (!(event->buttons() & Qt::LeftButton) || !isEnabled()
            || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *mime = new QMimeData();
        mime->setData(scoreRuleMime, m_key.toUtf8());
        // The drag takes ownership of the mime data, so nothing deletes it here.
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        // The handle's parent is the card frame, so the picture under the pointer shows the whole
        // card and not just the grip.
        if (QWidget *cardWidget = parentWidget())
            drag->setPixmap(cardWidget->grab());
        // The call returns when the drag has ended, and the drop is handled before that. The
        // resulting move therefore runs while this handler is still on the stack; refreshCards
        // moves the existing cards and does not delete them, which keeps this handle alive
        // meanwhile.
        drag->exec(Qt::MoveAction);
    }

private:
    QString m_key;
    QPoint m_pressed;
};

/// The score list's area: a dropped card goes to the place between the cards nearest the drop.
class ScoreDropArea final : public QWidget
{
public:
    using Dropped = std::function<void(const QString &ruleKey, int insertion)>;

    // The area only finds the key and the gap it was dropped in; what that means for the order is
    // left to the callback.
    ScoreDropArea(Dropped dropped, QWidget *parent) : QWidget(parent), m_dropped(std::move(dropped))
    {
        setObjectName(u"scoreRules"_s);
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Qt sends no move or drop events to a widget that did not accept the enter event, so the
        // check has to be made here as well as in the two handlers below.
        if (event->mimeData()->hasFormat(scoreRuleMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasFormat(scoreRuleMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        if (!event->mimeData()->hasFormat(scoreRuleMime))
            return;
        const QString key = QString::fromUtf8(event->mimeData()->data(scoreRuleMime));
        // The place is a gap between cards, counted with the dragged card still in the list: 0 is
        // above the first card, and the number of cards is below the last. With card centres at
        // 30, 90 and 150, a drop at y = 100 passes the first two and gives 2; a drop at 20 gives 0
        // and one at 200 gives 3. moveScoreRule corrects for the dragged card's own place.
        const int y = event->position().toPoint().y();
        int insertion = 0;
        if (QLayout *lay = layout())
            for (int i = 0; i < lay->count(); ++i)
                if (QWidget *w = lay->itemAt(i)->widget(); w && y > w->geometry().center().y())
                    insertion = i + 1;
        event->acceptProposedAction();
        m_dropped(key, insertion);
    }

private:
    Dropped m_dropped;
};

} // namespace

// Without a source the shared one is used. It is kept as a reference, so a source passed in must
// outlive the screen.
PrioritySettingsScreen::PrioritySettingsScreen(QWidget *parent, PrioritySettingsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : PrioritySettingsSource::instance())
    , m_content(new QWidget())
    , m_print(new BusyAction(u"print"_s, u"Print the rules in force"_s, this))
    , m_reset(new QAction(u"Reset to defaults"_s, this))
{
    setObjectName(u"prioritySettingsScreen"_s);
    setScreenTitle(u"Priorities"_s);
    m_print->setObjectName(u"print-priorities"_s);
    m_reset->setObjectName(u"resetPriorities"_s);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The screen may therefore be gone when the coroutine resumes, which is why the
    // coroutines hold a QPointer to it.
    connect(m_print, &QAction::triggered, this, [this] { printPriorities(); });
    connect(m_reset, &QAction::triggered, this, [this] { resetToDefaults(); });
    setScreenActions({m_print, new HelpButton(prioritiesHelp(), this), m_reset});

    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"prioritiesScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(m_content);
    // Has to exist before the first reload, which runs through it.
    m_load = new ScreenLoad(scroll, {}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    setLoading(true);
    reload();
}

PrioritySettingsScreen::~PrioritySettingsScreen() = default;

void PrioritySettingsScreen::registerForPriorities()
{
    ScreenRegistry::registerScreen(AppScreen::priorities, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new PrioritySettingsScreen(parent);
    });
}

// Reset is locked while a load runs, so defaults are not written over a list that is still being
// read. printPriorities reads the same flag and refuses with a message instead.
void PrioritySettingsScreen::setLoading(bool loading)
{
    m_isLoading = loading;
    m_reset->setEnabled(!loading);
}

void PrioritySettingsScreen::resizeEvent(QResizeEvent *event)
{
    applyScreenSize();
    ShellScreen::resizeEvent(event);
}

// Called on each resize and again after a rebuild, because a new rest-period tile starts with its
// fields side by side whatever the width. Before the first load there is no such card, hence the
// null checks; the Reset text is set in either case.
void PrioritySettingsScreen::applyScreenSize()
{
    const bool expanded = ScreenSizeOf::of(this) == ScreenSize::expanded;
    m_reset->setText(expanded ? u"Reset to defaults"_s : u"Reset"_s);
    if (QWidget *row = m_cards.value(restPeriodKey)
                           ? m_cards.value(restPeriodKey)->findChild<QWidget *>(u"restParams"_s)
                           : nullptr)
        if (auto *box = qobject_cast<QBoxLayout *>(row->layout()))
            box->setDirection(expanded ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Reads the stored rules and rebuilds the cards from them. It serves the first load, the retry and
// the load after a reset.
QCoro::Task<void> PrioritySettingsScreen::reload()
{
    QPointer<PrioritySettingsScreen> self(this);
    setLoading(true);
    // `fetch` and `show` are named locals, so they live in this coroutine's frame for as long as
    // the load is awaited.
    const std::function<QCoro::Task<QList<PriorityConfig>>()> fetch = [this] {
        return m_source.fetchPriorityConfigs();
    };
    const std::function<bool(QList<PriorityConfig>)> show = [this](QList<PriorityConfig> configs) {
        // The lists are filled before the cards are rebuilt, since rebuildCards reads nothing else
        // of the loaded data.
        const SplitConfigs split = splitConfigs(configs);
        m_blockConfigs = split.blocks;
        m_scoreConfigs = split.scores;
        m_loadFailed = false;
        setLoading(false);
        rebuildCards();
        return true;
    };
    co_await m_load->load<QList<PriorityConfig>>(
        fetch, show,
        ScreenLoad::Wording{.logText = u"PrioritySettingsScreen: could not load the priorities"_s,
                            .words = {.fallback = u"Couldn't load the scheduler priorities."_s}});
    // `self` is tested first, because m_load belongs to the screen and must not be read once the
    // screen is gone. On success `show` has already ended the loading state, so only a failure is
    // left to handle.
    if (!self || m_load->state() != ScreenLoad::State::failed)
        co_return;
    m_loadFailed = true;
    setLoading(false);
}

// Each field is made once per parameter name and reused by later tiles, so its text and its
// connection survive a rebuild. The QPointer turns null if the field was deleted, and a new one is
// then made.
QLineEdit *PrioritySettingsScreen::restField(const QString &name)
{
    QPointer<QLineEdit> &field = m_restFields[name];
    if (!field) {
        field = new QLineEdit();
        field->setObjectName(u"restParam_"_s + name);
        field->setFixedWidth(restFieldWidth);
        // This only suggests a numeric on-screen keyboard; a physical keyboard can still type
        // anything, so the real check is parseRestParam in saveRestParam.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        QLineEdit *edit = field;
        connect(edit, &QLineEdit::editingFinished, this,
                [this, edit, name] { saveRestParam(restPeriodKey, name, edit->text()); });
    }
    return field;
}

// Builds the frame of a block rule without its current state: the switch position, field values
// and notes are filled in by refreshCards. The tile has no parent yet; rebuildCards gives it one.
QWidget *PrioritySettingsScreen::blockTile(const PriorityConfig &config)
{
    const QString key = config.ruleKey();
    QFrame *frame = card(u"rule_"_s + key, {}, nullptr);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new ShellIconLabel(u"error_outline"_s, &ShellColors::error, 22, frame);
    icon->setObjectName(u"ruleIcon"_s);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(roleLabel(ruleTitle(config), u"bold"_s, frame));
    texts->addWidget(roleLabel(ruleDescription(config), u"note"_s, frame));
    if (key == restPeriodKey) {
        auto *fields = new QWidget(frame);
        fields->setObjectName(u"restParams"_s);
        auto *box = new QBoxLayout(QBoxLayout::LeftToRight, fields);
        box->setContentsMargins(0, 8, 0, 0);
        box->setSpacing(12);
        const struct
        {
            QString name;
            QString caption;
        } params[] = {{u"minRestHours"_s, u"Min rest (hours)"_s}, {u"maxConsecutiveDays"_s, u"Max consecutive days"_s}};
        for (const auto &p : params) {
            auto *column = new QVBoxLayout();
            column->setSpacing(2);
            column->addWidget(roleLabel(p.caption, u"note"_s, fields));
            QLineEdit *edit = restField(p.name);
            // Takes the long-lived field over from wherever it was parked, so it now belongs to
            // this tile until rebuildCards takes it out again.
            edit->setParent(fields);
            column->addWidget(edit);
            QLabel *helper = roleLabel(u"Not in use while this rule is off"_s, u"note"_s, fields);
            helper->setObjectName(u"restHelper_"_s + p.name);
            helper->setMaximumWidth(restFieldWidth);
            column->addWidget(helper);
            box->addLayout(column);
        }
        box->addStretch(1);
        texts->addWidget(fields);
        // A fresh label for each tile; the member always has to point at the one in the current
        // tile, because refreshCards writes to it.
        m_lowRestNote = roleLabel({}, u"warningNote"_s, frame);
        m_lowRestNote->setObjectName(u"lowRestNote"_s);
        texts->addWidget(m_lowRestNote);
    }
    row->addLayout(texts, 1);
    auto *toggle = new QCheckBox(frame);
    toggle->setObjectName(u"ruleSwitch"_s);
    toggle->setAccessibleName(ruleTitle(config));
    // The signal also fires when code changes the box, not just on a click, so refreshCards has to
    // block it while it sets the state.
    connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) { setRuleEnabled(key, on); });
    row->addWidget(toggle, 0, Qt::AlignTop);
    return frame;
}

QWidget *PrioritySettingsScreen::scoreCard(const PriorityConfig &config)
{
    const QString key = config.ruleKey();
    // A retired rule keeps its place in the ladder, so list positions and cards still match one to
    // one, but it cannot be dragged or switched. It can still shift when another card is moved
    // past it.
    if (isRetired(config))
        return fixedCard(u"rule_"_s + key, u"locked"_s, u"lock"_s, ruleTitle(config), ruleDescription(config),
                         u"Retired"_s, nullptr);
    QFrame *frame = card(u"rule_"_s + key, {}, nullptr);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new DragHandle(key, frame), 0, Qt::AlignVCenter);
    auto *badge = new QLabel(frame);
    badge->setObjectName(u"ruleBadge"_s);
    badge->setProperty("role", u"rank"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(roleLabel(ruleTitle(config), u"bold"_s, frame));
    texts->addWidget(roleLabel(ruleDescription(config), u"note"_s, frame));
    row->addLayout(texts, 1);
    QLabel *weight = chip({}, u"success"_s, frame);
    weight->setObjectName(u"ruleWeight"_s);
    row->addWidget(weight, 0, Qt::AlignVCenter);
    auto *toggle = new QCheckBox(frame);
    toggle->setObjectName(u"ruleSwitch"_s);
    toggle->setAccessibleName(ruleTitle(config));
    connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) { setRuleEnabled(key, on); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return frame;
}

void PrioritySettingsScreen::rebuildCards()
{
    // The rest-period fields live across rebuilds: take them out of the old tile first.
    for (const QPointer<QLineEdit> &field : std::as_const(m_restFields))
        if (field)
            field->setParent(this);
    // The direct children are listed first and deleted after the layout, since deleting a layout
    // leaves its widgets alive. The layout has to go before the new one is made, because a widget
    // holds only one. On the first load there is none and this is skipped.
    if (QLayout *old = m_content->layout()) {
        const QList<QWidget *> children = m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        delete old;
        qDeleteAll(children);
    }
    // The old cards are deleted by now, so their pointers must not stay in the map.
    m_cards.clear();

    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(20, 16, 20, 24);
    page->setSpacing(8);
    page->addWidget(sectionHeader(u"Blocking rules"_s,
                                  u"These conditions disqualify staff outright. Switch one off to stop the scheduler "
                                  "(and manual drag-drop checks) from enforcing it."_s,
                                  m_content));
    // These cards come from the catalogue and not from the stored configs, because splitConfigs
    // leaves always-on rules out of both lists. They are not entered in m_cards, so refreshCards
    // does not touch them.
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all())
        if (rule.alwaysOn)
            page->addWidget(fixedCard(u"locked_"_s + rule.key, u"locked"_s, u"lock"_s, rule.title, rule.description,
                                      u"Always on"_s, m_content));
    auto *blocks = new QWidget(m_content);
    m_blockLayout = new QVBoxLayout(blocks);
    m_blockLayout->setContentsMargins(0, 0, 0, 0);
    m_blockLayout->setSpacing(8);
    for (const PriorityConfig &config : std::as_const(m_blockConfigs)) {
        QWidget *tile = blockTile(config);
        tile->setParent(blocks);
        m_blockLayout->addWidget(tile);
        m_cards.insert(config.ruleKey(), tile);
    }
    page->addWidget(blocks);
    page->addSpacing(24);
    page->addWidget(sectionHeader(u"Scoring priorities"_s,
                                  u"Drag to reorder. The rule at the top carries the most weight when choosing between "
                                  "eligible staff \u2014 its position sets its points. Points are added together, so "
                                  "several lower rules can outweigh a single higher one."_s,
                                  m_content));
    page->addWidget(fixedCard(
        u"importantDateOffsetTile"_s, u"locked"_s, u"event"_s, u"Important dates are filled first"_s,
        u"Every shift on a client's important date is given a fixed head start, so Auto-Fill will fill it even when "
        u"the "
        "only available staff are a poor match. It applies equally to everyone considered for that shift, so it never "
        "changes WHO is chosen \u2014 only whether the shift gets filled at all. That is why it is not in the list "
        "below and cannot be reordered. To change who is preferred on an important date, use \"Important-date "
        "nominated staff\" and \"Required role on important dates\"."_s,
        u"Always applied"_s, m_content));
    auto *scores = new ScoreDropArea(
        [this](const QString &ruleKey, int insertion) {
            // The key is turned into a position at the moment of the drop, so it fits the current
            // order. A key that is not in the ladder does nothing.
            for (int i = 0; i < m_scoreConfigs.size(); ++i)
                if (m_scoreConfigs[i].ruleKey() == ruleKey) {
                    moveScoreRule(i, insertion);
                    return;
                }
        },
        m_content);
    m_scoreLayout = new QVBoxLayout(scores);
    m_scoreLayout->setContentsMargins(0, 0, 0, 0);
    m_scoreLayout->setSpacing(8);
    for (const PriorityConfig &config : std::as_const(m_scoreConfigs)) {
        QWidget *scoreWidget = scoreCard(config);
        scoreWidget->setParent(scores);
        m_scoreLayout->addWidget(scoreWidget);
        m_cards.insert(config.ruleKey(), scoreWidget);
    }
    page->addWidget(scores);
    page->addSpacing(12);
    page->addWidget(fixedCard(u"fairnessTile"_s, u"info"_s, u"people"_s, u"Fair distribution (always on)"_s,
                              u"When two staff members score the same for a slot, the one with fewer hours already "
                              "scheduled that week gets it."_s,
                              {}, m_content));
    page->addStretch(1);
    // The cards were built without state, so this fills in switches, badges, weights and field
    // values before they are seen.
    refreshCards();
    applyScreenSize();
}

// Makes the existing cards show the two lists, including their order. It can be called at any time
// and changes no data, which is why applyAndPersist uses it to show an edit, to undo one and to
// reject one.
void PrioritySettingsScreen::refreshCards()
{
    const auto syncSwitch = [this](QWidget *tile, bool on) {
        if (auto *toggle = tile->findChild<QCheckBox *>(u"ruleSwitch"_s)) {
            // Without the blocker, setting the box would call setRuleEnabled and start a save of
            // its own.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(on);
            toggle->setEnabled(!m_isSaving);
        }
    };
    for (const PriorityConfig &config : std::as_const(m_blockConfigs)) {
        QWidget *tile = m_cards.value(config.ruleKey());
        if (!tile)
            continue;
        syncSwitch(tile, config.isEnabled());
        if (auto *icon = tile->findChild<QLabel *>(u"ruleIcon"_s))
            icon->setEnabled(config.isEnabled());
        if (config.ruleKey() != restPeriodKey)
            continue;
        // The fallbacks are shown when the stored config has no usable number for the parameter.
        const struct
        {
            QString name;
            int fallback;
        } params[] = {{u"minRestHours"_s, 11}, {u"maxConsecutiveDays"_s, 6}};
        for (const auto &p : params) {
            QLineEdit *edit = m_restFields.value(p.name);
            if (!edit)
                continue;
            const QString value = QString::number(storedParam(config, p.name, p.fallback));
            edit->setEnabled(config.isEnabled());
            // A field that has the focus is left alone, so a refresh caused by another change does
            // not wipe out what is being typed.
            if (!edit->hasFocus() && edit->text() != value)
                edit->setText(value);
            if (auto *helper = tile->findChild<QLabel *>(u"restHelper_"_s + p.name))
                helper->setVisible(!config.isEnabled());
        }
        if (m_lowRestNote) {
            // The fallback of 11 lies above the 10-hour limit of the note, so a config without a
            // stored figure shows no warning; a stored 10 does.
            const QString note = lowRestNote(storedParam(config, u"minRestHours"_s, 11));
            m_lowRestNote->setText(note);
            m_lowRestNote->setVisible(!note.isEmpty());
        }
    }
    for (int i = 0; i < m_scoreConfigs.size(); ++i) {
        const PriorityConfig &config = m_scoreConfigs[i];
        QWidget *scoreWidget = m_cards.value(config.ruleKey());
        if (!scoreWidget)
            continue;
        // Moves a card only when it is out of place, and after step i the places 0 to i are right.
        // From A, B, C to the order B, C, A: B moves to 0 giving B, A, C; C moves to 1 giving B,
        // C, A; A is already at 2. Removing a widget from the layout does not delete it.
        if (m_scoreLayout->indexOf(scoreWidget) != i) {
            m_scoreLayout->removeWidget(scoreWidget);
            m_scoreLayout->insertWidget(i, scoreWidget);
        }
        syncSwitch(scoreWidget, config.isEnabled());
        if (auto *handle = scoreWidget->findChild<QLabel *>(u"ruleHandle"_s))
            handle->setEnabled(!m_isSaving);
        if (auto *badge = scoreWidget->findChild<QLabel *>(u"ruleBadge"_s)) {
            // The badge counts all cards above, while the weight counts only those switched on.
            // With A on, B off and C on, C shows badge 3 but carries the second weight of the
            // ladder. This is why one switch can change the points on other cards, and why the
            // loop goes over the whole ladder each time.
            badge->setText(QString::number(i + 1));
            ShellTheme::setStyleProperty(badge, "off", !config.isEnabled());
        }
        if (auto *weight = scoreWidget->findChild<QLabel *>(u"ruleWeight"_s)) {
            const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
            weight->setText(weightChipText(config.ruleKey(), weightAt(m_scoreConfigs, i)));
            ShellTheme::setStyleProperty(weight, "tone", rule && rule->neverScored ? u"danger"_s : u"success"_s);
            weight->setVisible(config.isEnabled());
        }
    }
}

// Takes a key from either list, since both kinds of card share this handler. The title is looked
// up first because the message about a failed save names the rule.
void PrioritySettingsScreen::setRuleEnabled(const QString &ruleKey, bool enabled)
{
    QString title;
    for (const QList<PriorityConfig> *list : {&m_blockConfigs, &m_scoreConfigs})
        for (const PriorityConfig &c : *list)
            if (c.ruleKey() == ruleKey)
                title = ruleTitle(c);
    applyAndPersist(u"save the \""_s + title + u"\" rule"_s,
                    [ruleKey, enabled](QList<PriorityConfig> &blocks, QList<PriorityConfig> &scores) {
                        for (QList<PriorityConfig> *list : {&blocks, &scores})
                            for (PriorityConfig &c : *list)
                                if (c.ruleKey() == ruleKey) {
                                    PriorityConfig::Changes changes;
                                    changes.isEnabled = enabled;
                                    c = c.copyWith(changes);
                                }
                    });
}

// `to` is a gap counted with the moved card still in place, as the drop area gives it. Taking the
// card out shifts the later ones up by one, so a downward move needs one less: from 0 to gap 2 of
// A, B, C becomes position 1 and gives B, A, C. Dropping a card into the gap just above or just
// below itself ends with from equal to to, and nothing is stored.
void PrioritySettingsScreen::moveScoreRule(int from, int to)
{
    if (from < 0 || from >= m_scoreConfigs.size())
        return;
    if (from < to)
        --to;
    to = std::clamp(to, 0, int(m_scoreConfigs.size()) - 1);
    if (from == to)
        return;
    applyAndPersist(u"save the new priority order"_s,
                    [from, to](QList<PriorityConfig> &, QList<PriorityConfig> &scores) { scores.move(from, to); });
}

// Checks the typed text before anything changes. A refused text stays in the field with the reason
// shown, so it can be corrected there.
void PrioritySettingsScreen::saveRestParam(const QString &ruleKey, const QString &name, const QString &text)
{
    const ParsedParam parsed = parseRestParam(name, text);
    if (!parsed.value) {
        SnackBar::show(this, parsed.refusal, SnackBar::Kind::error);
        return;
    }
    for (const PriorityConfig &config : std::as_const(m_blockConfigs)) {
        if (config.ruleKey() != ruleKey)
            continue;
        // The field can report that editing has finished when the number is the same as before;
        // stopping here avoids a needless write and the "still saving" message.
        if (config.numberParam(name) == double(*parsed.value))
            return;
        const int value = *parsed.value;
        applyAndPersist(u"save the rest-period limits"_s,
                        [ruleKey, name, value](QList<PriorityConfig> &blocks, QList<PriorityConfig> &) {
                            for (PriorityConfig &c : blocks)
                                if (c.ruleKey() == ruleKey)
                                    c = c.withWholeParam(name, value);
                        });
        return;
    }
}

// The one path for edits to the lists on screen. `change` gets both lists and alters them in
// place; `action` completes the message shown if the save fails.
QCoro::Task<void> PrioritySettingsScreen::applyAndPersist(QString action, Change change)
{
    if (m_isSaving) {
        SnackBar::show(this, u"Still saving the previous change \u2014 try that again in a moment."_s,
                       SnackBar::Kind::neutral, 4000);
        // The checkbox has already flipped by the time the edit is refused, so the cards are set
        // back to what the lists say.
        refreshCards();
        co_return;
    }
    QPointer<PrioritySettingsScreen> self(this);
    // Copies of both lists, taken before the change, serve twice: the block list tells the sync
    // whether the compliance switch changed, and both are restored if the save fails.
    const QList<PriorityConfig> previousBlocks = m_blockConfigs;
    const QList<PriorityConfig> previousScores = m_scoreConfigs;
    // Set before the refresh, so that the same refresh that shows the new state also locks the
    // switches and drag handles until the save is over.
    m_isSaving = true;
    change(m_blockConfigs, m_scoreConfigs);
    refreshCards();
    const bool saved = co_await persistVisibly(this, m_source, previousBlocks, m_blockConfigs,
                                               joined(m_blockConfigs, m_scoreConfigs), action);
    if (!self)
        co_return;
    m_isSaving = false;
    if (!saved) {
        m_blockConfigs = previousBlocks;
        m_scoreConfigs = previousScores;
    }
    // Needed after success too, since it unlocks the switches and handles again.
    refreshCards();
}

QCoro::Task<void> PrioritySettingsScreen::resetToDefaults()
{
    QPointer<PrioritySettingsScreen> self(this);
    ConfirmDialogOptions options;
    options.title = u"Reset priorities?"_s;
    options.text = u"This restores the default ordering, the default rest-period limits, and each rule's own default "
                   "on/off state. Rules that ship switched off (compliance checks, key worker and the retired location "
                   "match) stay off."_s;
    options.confirmLabel = u"Reset"_s;
    const bool confirmed = co_await ConfirmDialog::ask(this, options);
    if (!self || !confirmed)
        co_return;
    // Taken after the question is answered, so cancelling leaves the load state alone. The ticket
    // shows afterwards whether a newer load has taken over, in which case this reset leaves the
    // screen to it.
    const ScreenLoad::Ticket ticket = m_load->begin();
    setLoading(true);
    const QList<PriorityConfig> defaults = buildDefaultPriorityConfigs();
    // The defaults are not put into the screen's lists here, so a failed reset has nothing to
    // undo. The blocks on screen are passed as the earlier state, so a compliance check that was
    // on is switched off on the server as well when the default is off.
    const bool saved = co_await persistVisibly(this, m_source, m_blockConfigs, splitConfigs(defaults).blocks, defaults,
                                               u"reset the scheduler priorities"_s);
    if (!self || !ticket.current())
        co_return;
    if (saved) {
        // Reading the rules back shows what was really stored, and the reload ends the loading
        // state itself.
        co_await reload();
        co_return;
    }
    setLoading(false);
    m_load->finish(ticket, true);
}

// Prints the lists the screen holds, without reading them again. A second request during a running
// print is dropped without a message, as the first is still being handled.
QCoro::Task<void> PrioritySettingsScreen::printPriorities()
{
    if (m_print->isBusy())
        co_return;
    if (m_isLoading) {
        SnackBar::show(this, u"Still loading the priorities."_s);
        co_return;
    }
    // After a failed load the lists are empty or left from an earlier load, and a printout would
    // present them as the rules in force.
    if (m_loadFailed) {
        SnackBar::show(this, u"The priorities could not be read, so there is nothing to print. Try again first."_s);
        co_return;
    }
    co_await ScreenAction::printReport(
        this, prioritiesReport(m_blockConfigs, m_scoreConfigs, OrganizationModel(OrganizationModel::Fields{})),
        ScreenAction::datedFileName(u"rota-priorities"_s), ScreenAction::printerOf(m_source),
        ScreenAction::Report{.logText = u"Could not print the priorities"_s,
                             .messagePrefix = u"Could not print the priorities - "_s},
        m_print);
}
