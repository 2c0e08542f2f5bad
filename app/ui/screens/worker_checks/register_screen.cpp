/*
 * Runs the shared life of a register screen: the constructor builds bar, notice, chips and section
 * stack, the derived class adds its pages, and `start` creates the load wrapper and begins the
 * first read. `load`, `printRegister` and the writes then work through three flags, `m_loading`,
 * `m_printing` and `m_busy`, with the bar's actions following the first two. The derived class
 * supplies the data through `gather`, `showRegister` and `fillPrint`. `m_load` is null until
 * `start`, and `m_add` until `addHeading`, so both must run before anything loads or writes.
 */
#include "app/ui/screens/worker_checks/register_screen.h"

#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

RegisterScreen::RegisterScreen(RegisterTexts texts, QWidget *parent) : ShellScreen(parent), m_texts(std::move(texts))
{
    setObjectName(m_texts.objectName);
    setScreenTitle(m_texts.title);
    m_bar = RegisterBar(
        this, m_texts.printText, m_texts.barName, [this] { printRegister(); }, [this] { load(); });

    m_content = new QWidget();
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, 8);
    m_column->setSpacing(10);
    m_noticeText = addRegisterNotice(m_column, m_texts.noticeName, m_content);
    m_chips = addSectionChips(m_column, m_texts.chipPrefix, m_texts.chips, this, [this](int i) { showSection(i); });
    m_sections = new QStackedWidget(m_content);
    m_column->addWidget(m_sections, 1);
}

RegisterScreen::~RegisterScreen() = default;

// The stack numbers pages in the order they are added, and chip i opens page i, so pages must be
// added in the order of `m_texts.chips`.
void RegisterScreen::addSection(QWidget *page)
{
    m_sections->addWidget(page);
}

// `load` uses `m_load` at once and calls the virtual `gather`, so the wrapper comes first and the
// call belongs in the derived constructor, not in this class's. Checking chip 0 from code emits no
// `clicked`, so `sectionShown` is not called for the opening section. At least one chip must
// exist.
void RegisterScreen::start(QList<QListView *> busyViews)
{
    m_busyViews = std::move(busyViews);
    m_load = addRegisterLoad(this, m_content, [this] { load(); });
    m_chips->button(0)->setChecked(true);
    refreshActions();
    load();
}

// Checking the chip from code does not emit `clicked`, so this does not call itself again.
// `sectionShown` runs even when `index` was already current.
void RegisterScreen::showSection(int index)
{
    m_chips->button(index)->setChecked(true);
    m_sections->setCurrentIndex(index);
    sectionShown(index);
}

int RegisterScreen::currentSection() const
{
    return m_sections->currentIndex();
}

QVBoxLayout *RegisterScreen::sectionPage(QWidget *&page, QWidget *parent)
{
    page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Remembers the button in `m_add`, which `setBusy` switches off during a write. A second call
// would leave only the later button under that control.
QPushButton *RegisterScreen::addHeading(QVBoxLayout *layout, QLabel *heading, const QString &text, const QString &name,
                                        bool filled)
{
    auto *row = new QHBoxLayout;
    row->addWidget(heading, 1);
    const ShellColors &colors = ShellTheme::current();
    m_add = new QPushButton(ShellIcons::icon(u"add"_s, filled ? colors.onPrimary : colors.primary, 18), text,
                            heading->parentWidget());
    m_add->setObjectName(name);
    if (filled)
        m_add->setProperty("variant", u"filled"_s);
    m_add->setAutoDefault(false);
    row->addWidget(m_add);
    layout->addLayout(row);
    return m_add;
}

// Searches the whole subtree in object-tree order and does not check visibility, so hidden labels
// count too. A null `root` gives an empty list.
QStringList RegisterScreen::labelTexts(const QWidget *root)
{
    QStringList texts;
    if (root)
        for (const QLabel *label : root->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
    return texts;
}

// `shown` is asked before the text is read, so a predicate that rejects null also keeps a null
// label from being dereferenced.
QStringList RegisterScreen::shownTexts(std::initializer_list<const QLabel *> labels,
                                       const std::function<bool(const QLabel *)> &shown)
{
    QStringList texts;
    for (const QLabel *label : labels)
        if (shown(label) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

RegisterDetailCard RegisterScreen::detailCard(const QString &name, int spacing, int minimumWidth, QLabel *title,
                                              std::initializer_list<QPushButton *> buttons, bool loading,
                                              const QString &progressName)
{
    const RegisterDetailCard card = registerDetailCard(name, spacing, minimumWidth);
    card.header->addWidget(title, 1);
    for (QPushButton *button : buttons)
        card.header->addWidget(button);
    if (loading) {
        auto *spinner = new BusySpinner(card.lines->parentWidget(), 28);
        spinner->setObjectName(progressName);
        card.lines->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    return card;
}

// The stretch has to come after the caller's last line: it takes up the spare height and keeps the
// lines at the top.
void RegisterScreen::showDetailCard(RecordListPaneBase *pane, const RegisterDetailCard &card)
{
    card.lines->addStretch(1);
    pane->showDetail(card.frame);
}

void RegisterScreen::resizeEvent(QResizeEvent *event)
{
    m_bar.fit(this);
    ShellScreen::resizeEvent(event);
}

void RegisterScreen::refreshActions()
{
    m_bar.refresh(m_loading, m_printing);
}

// The views' cards read the busy flag while painting, so the flag is set before the repaints are
// requested.
void RegisterScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    for (QListView *view : std::as_const(m_busyViews))
        view->viewport()->update();
    busyChanged(busy);
}

rotaapi::FailureWords RegisterScreen::words()
{
    return {.fallback = u"Something went wrong."_s};
}

QString RegisterScreen::logText(const QString &what) const
{
    return m_texts.logName + u": "_s + what;
}

QCoro::Task<void> RegisterScreen::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_loadFailure.reset();
    refreshActions();
    // Named first: GCC destroys a temporary of an awaited call's arguments twice.
    const QString log = logText(m_texts.loadFailed);
    const Partial<void> read = co_await attempt(gather(ticket), log, words());
    // A newer load has taken over, and the flags and page are now its to settle. If load A is
    // overtaken by B, A leaves here with `m_loading` still true, and B clears it when it ends.
    if (!ticket.current())
        co_return;
    // Cleared before the outcome is looked at, so a failed read also frees Refresh, and
    // `showRegister` already sees the screen as loaded.
    m_loading = false;
    refreshActions();
    if (!read) {
        m_loadFailure = read.error();
        m_load->fail(ticket, *m_loadFailure);
        co_return;
    }
    showRegister();
    m_load->finish(ticket, true);
}

QCoro::Task<void> RegisterScreen::reloadAfterWrite()
{
    return load();
}

// The closures read `m_busy` when they are called, not when the report is made, so a report
// prepared early still sees a write begun since.
ScreenAction::Report RegisterScreen::writeReport(QString successText)
{
    return {.logText = logText(m_texts.writeFailed),
            .kind = SnackBar::Kind::neutral,
            .words = words(),
            .successText = std::move(successText),
            .then = [this] { return reloadAfterWrite(); },
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

QCoro::Task<void> RegisterScreen::printRegister()
{
    if (m_loading) {
        if (!m_texts.notLoadedPrint.isEmpty())
            SnackBar::show(this, m_texts.notLoadedPrint);
        co_return;
    }
    if (m_printing)
        co_return;
    // A failed load leaves Print enabled, so the press arrives here and is answered with a
    // message. Loading is tested first because a running reload has already cleared the old
    // failure.
    if (m_loadFailure) {
        SnackBar::show(this, m_texts.failedPrint);
        co_return;
    }
    // The screen may be deleted while the print is awaited; the guarded pointer then turns null,
    // and the members below must not be touched.
    QPointer<RegisterScreen> self(this);
    m_printing = true;
    refreshActions();
    // The rows are those held now: a reload meanwhile does not change what is being printed.
    PdfReportRequest request;
    request.title = m_texts.printTitle;
    // Called after the title is set, so the derived screen can replace it; `landscape` and
    // `emptyMessage` are set afterwards and override whatever it puts there.
    fillPrint(request);
    request.landscape = true;
    request.emptyMessage = m_texts.printEmpty;
    // Named first: GCC destroys a temporary of an awaited call's arguments twice.
    const QString fileName = ScreenAction::datedFileName(m_texts.printStem);
    const ScreenAction::Report report{
        .logText = logText(m_texts.printFailed), .messagePrefix = m_texts.printPrefix, .kind = SnackBar::Kind::neutral};
    co_await ScreenAction::printReport(this, std::move(request), fileName, printer(), report);
    if (!self)
        co_return;
    m_printing = false;
    refreshActions();
}
