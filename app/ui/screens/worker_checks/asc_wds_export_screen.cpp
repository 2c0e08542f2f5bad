/*
 * Shows how complete the workforce records are for an ASC-WDS upload, has the server generate
 * export files, and downloads or prints the results. The screen reaches the server, share sheet
 * and printer through one AscWdsExportSource, whose default implementation forwards to the app's
 * services. load() reads the report and then the exports into m_report and m_exports, and
 * rebuild() turns those into widgets and model rows. Generating, downloading and printing run
 * through ScreenAction and share m_busy by way of busyHook(), while m_loading covers reads.
 * refreshActions() must follow a change to either flag, because the buttons and painted rows take
 * their enabled state from them.
 */
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/worker_check_adjustment_rows.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_workforce.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/regulator_scope_notice.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Makes a wrapping label. The dynamic "role" property and the object name are set only when given,
// so an empty role leaves the label with its default look.
QLabel *exportText(const QString &text, const QString &role, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    // Several of these texts come from the server. QLabel's default is to guess the format, so
    // text that looks like markup would be rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

/// A full-width notice in one of three tones: info (neutral surface), warning, error.
QLabel *exportNotice(const QString &text, const QString &tone, QWidget *parent, const QString &name = QString())
{
    // A tone other than "error" or "warning" falls through to the neutral box, so a misspelt tone
    // still gives a visible notice.
    const QString role = tone == u"error"_s ? u"errorBox"_s : tone == u"warning"_s ? u"warningBox"_s : u"noticeBox"_s;
    return exportText(text, role, parent, name);
}

/// Reads one file of an export and hands it to the share sheet, unless the screen went away meanwhile.
QCoro::Task<void> ascWdsDownloadAndShare(AscWdsExportSource *source, QPointer<QWidget> self, QString exportId,
                                         AscWdsExportFile file, QString name)
{
    // The parameters are taken by value so that the coroutine frame owns them across this
    // suspension. The source is a bare pointer and has to outlive the download.
    QByteArray bytes = co_await source->download(exportId, file);
    if (!self)
        co_return;
    // The file name also serves as the share subject.
    co_await source->share(std::move(bytes), name, name);
}

QString exportAsAt(const QDate &day)
{
    return DateText::format(day, DateText::Day);
}

// The help repeats rules that the readiness text and the incomplete card also state, such as
// incomplete workers still being exported. A change to one of these wordings needs the same change
// in the others.
HelpTopic exportHelp()
{
    return HelpTopic{
        u"ASC-WDS Export"_s,
        {
            {u"What this screen does"_s,
             u"Builds the two files Skills for Care asks for \u2014 a workplace file and a staff file \u2014 in the "
             u"format "
             u"their bulk upload expects, so you can upload them to ASC-WDS instead of retyping your workforce."_s},
            {u"Workforce readiness"_s,
             u"Shows how much of what the file layout asks for you actually hold, per worker. An incomplete worker "
             u"never stops the export: everybody currently employed is always included, because leaving somebody out "
             u"of an upload deletes them at the other end. Blank fields are exported blank."_s},
            {u"Filling the gaps"_s,
             u"Open a staff member from Employees, choose \"Skills for Care record\" from their \u22ee menu, and pick "
             u"from the lists there \u2014 nothing is typed by hand, so a code Skills for Care would reject cannot be "
             u"entered. To do many people at once, use Bulk Data Operations: the Staff sheet carries the same fields "
             u"and the workbook ships a \"Skills for Care Codes\" sheet listing every accepted value."_s},
            {u"Main job role"_s,
             u"This is the one field Skills for Care require for every worker, so a blank there is what this screen "
             u"reports first. Everything else is optional and can be filled in over time."_s},
        }};
}

// Stateless forwarder to the app's services. Most calls hand back the service's own task, so a
// failure reaches whoever awaits it without being handled here.
class ServerAscWdsExportSource final : public AscWdsExportSource
{
public:
    QCoro::Task<AscWdsCompleteness> completeness() override
    {
        return RotaApiWorkforce::instance().getAscWdsCompleteness();
    }
    QCoro::Task<QList<AscWdsExport>> exports() override { return RotaApiWorkforce::instance().getAscWdsExports(); }
    QCoro::Task<void> createExport(QString workplaceId, QString periodLabel, QString uploadType) override
    {
        // Awaited here instead of returned, so the caller gets a plain completion or the
        // exception. The new export itself is picked up by the reload that follows.
        co_await RotaApiWorkforce::instance().createAscWdsExport(std::move(workplaceId), std::move(periodLabel),
                                                                 std::move(uploadType));
    }
    QCoro::Task<QByteArray> download(QString exportId, AscWdsExportFile file) override
    {
        return RotaApiWorkforce::instance().downloadAscWdsExport(std::move(exportId), file);
    }
    QCoro::Task<void> share(QByteArray bytes, QString fileName, QString subject) override
    {
        return CsvExportService::shareRawFile(std::move(bytes), std::move(fileName), std::move(subject));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<AscWdsExportSource> &AscWdsExportSource::holder()
{
    // The function-local static is built on the first call, which avoids any dependence on static
    // initialisation order between source files. instance() goes through this same holder, so both
    // give access to one source.
    static ServiceHolder<AscWdsExportSource> h(AppServices::Tier::screens,
                                               [] { return std::make_unique<ServerAscWdsExportSource>(); });
    return h;
}

AscWdsExportSource &AscWdsExportSource::instance()
{
    return holder().instance();
}

// Reconciles the server's totals with the workers it lists. With 50 workers, 45 complete and 3
// listed, n is max(5, 3) = 5 and unnamed is 2. With 50 of 50 complete but 2 listed for warnings, n
// is max(0, 2) = 2 and unnamed is 0.
ascwdsexport::IncompleteCounts ascwdsexport::incompleteCounts(const AscWdsCompleteness &report)
{
    const qint64 listed = std::count_if(report.workers.cbegin(), report.workers.cend(),
                                        [](const AscWdsWorkerCompleteness &w) { return !w.isComplete(); });
    // Workers with warnings only are listed but not counted by the server's two totals.
    const qint64 n = std::max(report.workerCount - report.completeCount, listed);
    return {n, std::max<qint64>(0, n - listed)};
}

// Joins the parts with a middle dot, for example "As at ...", "45 of 50 records complete", "5
// still missing information", then the layout label. It uses the server's totals directly, so
// workers listed for warnings alone are not counted here and the figure can be lower than the one
// on the incomplete card.
QString ascwdsexport::printSubtitle(const AscWdsCompleteness &report)
{
    QStringList parts{u"As at "_s + exportAsAt(report.asAt), QString::number(report.completeCount) + u" of "_s
                                                                 + QString::number(report.workerCount)
                                                                 + u" records complete"_s};
    // Left out when nothing is missing, so a full workforce does not print "0 still missing
    // information".
    if (report.workerCount - report.completeCount >= 1)
        parts << QString::number(report.workerCount - report.completeCount) + u" still missing information"_s;
    parts << report.specLabel;
    if (!report.notCqcAccreditedNotice.trimmed().isEmpty())
        parts << report.notCqcAccreditedNotice.trimmed();
    return parts.join(u" \u00b7 "_s);
}

QString ascwdsexport::generatedText(const QString &generatedAt)
{
    const QString text = generatedAt.trimmed();
    // In yyyy-MM-dd the date takes indexes 0 to 9, so a date-time has its T at index 10. The size
    // test comes first to keep at(10) in range. A bare date is exactly 10 characters long and
    // fails it, so it is returned as written, as is text that has the T but does not parse.
    if (text.size() > 10 && text.at(10) == u'T')
        if (const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs); at.isValid())
            return DateText::format(at.toLocalTime(), DateText::DateTime, DateText::British);
    return generatedAt;
}

// The ranges are spelt out in ASCII on purpose: QChar's own letter test would also accept accented
// and non-Latin letters. Dots and slashes are refused, so "../x" fails at its first character. An
// id of 128 characters passes and one of 129 does not.
bool ascwdsexport::isSafeExportId(const QString &id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
               || c == u'-';
    });
}

// Builds the rows for m_workerModel. A worker with no missing fields can still be here, since the
// row also shows warnings.
QList<ascwdsexport::ListedWorker> ascwdsexport::listedWorkers(const AscWdsCompleteness &report)
{
    QList<ListedWorker> out;
    QHash<QString, int> seen;
    for (const AscWdsWorkerCompleteness &w : report.workers) {
        if (w.isComplete())
            continue;
        // A staff id not met before starts at 0 in the hash, and the post-increment gives this
        // worker's position among those sharing the id.
        const int n = seen[w.staffId]++;
        // The first "A" keeps the key "A" and a second becomes "A#1". Workers without an id are
        // numbered from the start, "#0" then "#1", so the key is never empty.
        out << ListedWorker{n == 0 && !w.staffId.isEmpty() ? w.staffId : w.staffId + u'#' + QString::number(n), w};
    }
    return out;
}

// Builds everything that lives as long as the screen: actions, models, painted lists and the form.
// The parts that depend on the report are left to rebuild(). The source is bound once here and
// used for the screen's whole life.
AscWdsExportScreen::AscWdsExportScreen(QWidget *parent) : ShellScreen(parent), m_source(AscWdsExportSource::instance())
{
    setObjectName(u"ascWdsExportScreen"_s);
    setScreenTitle(u"ASC-WDS Export"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20), u"Print completeness"_s, this);
    m_print->setObjectName(u"print-asc-wds-completeness"_s);
    m_print->setToolTip(u"Print completeness"_s);
    connect(m_print, &QAction::triggered, this, [this] { printCompleteness(); });
    m_refresh = new QAction(ShellIcons::icon(u"refresh"_s, ShellTheme::current().text, 20), u"Refresh"_s, this);
    m_refresh->setObjectName(u"refresh-asc-wds"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    // F5 reloads, as a drag down past the top does on a touch screen.
    m_refresh->setShortcut(Qt::Key_F5);
    // With this context F5 works only while the focus is in a widget the action was added to or in
    // one of its children. That is why addAction() below is needed, and why F5 on another screen
    // does not reload this one.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, [this] {
        if (!m_loading && !m_busy)
            load();
    });
    setScreenActions({m_print, m_refresh, new HelpButton(exportHelp(), this)});

    auto *scroll = new QScrollArea();
    // Lets the content follow the viewport's width, so the wrapped labels reflow instead of
    // forcing a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(scroll);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(24, 16, 24, 24);
    m_column->setSpacing(10);
    scroll->setWidget(m_content);
    m_load = new ScreenLoad(scroll, {}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);

    // The workers listed as not complete: one painted row each, however many the server lists.
    using Listed = ascwdsexport::ListedWorker;
    m_workerModel = new RecordTableModel<Listed>(
        [](const Listed &l) { return l.key; },
        {{u"Worker"_s, [](const Listed &l) { return QVariant(l.worker.fullName); }}}, this);
    // One line for the missing fields, if there are any, then one for each warning. The tones role
    // below must yield one entry per line in the same order: missing fields plus two warnings give
    // three lines with the tones text, subdued, subdued.
    m_workerModel->setRoleData(TileRoles::accent, [](const Listed &l) {
        QStringList lines;
        if (!l.worker.missingFields.isEmpty())
            lines << u"Missing: "_s + ascWdsFieldLabels(l.worker.missingFields).join(u", "_s);
        return QVariant((lines + l.worker.warnings).join(u'\n'));
    });
    m_workerModel->setRoleData(TileRoles::accentTones, [](const Listed &l) {
        const AscWdsWorkerCompleteness &w = l.worker;
        QStringList tones;
        if (!w.missingFields.isEmpty())
            tones << u"text"_s;
        for (qsizetype i = 0; i < w.warnings.size(); ++i)
            tones << u"subdued"_s;
        return QVariant(tones);
    });
    m_workerList = tileListView(u"asc-wds-incomplete-workers"_s, m_workerModel, m_content);
    m_workerList->setUniformItemSizes(false); // a warning makes a row taller
    m_workerList->setResizeMode(QListView::Adjust);
    m_workerList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_workerList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workerList->setMaximumHeight(420); // a long list scrolls inside the card
    // The list is in no layout until rebuild() moves it into an incomplete card. Left visible, it
    // would sit loose over the content.
    m_workerList->hide();

    m_column->addWidget(exportText(u"Previous exports"_s, u"heading"_s, m_content));
    m_noExports = exportText(u"No files generated yet."_s, u"subdued"_s, m_content);
    m_column->addWidget(m_noExports);
    m_exportModel = new RecordTableModel<AscWdsExport>(
        [](const AscWdsExport &e) { return e.id; },
        {{u"Export"_s,
          [](const AscWdsExport &e) {
              // The label is optional, and one that is present but empty is treated like an absent
              // one, so a card always has a title.
              return QVariant(e.periodLabel && !e.periodLabel->isEmpty() ? *e.periodLabel : u"Export"_s);
          }}},
        this);
    m_exportModel->setRoleData(TileRoles::subtitle, [](const AscWdsExport &e) {
        QStringList sub{QString::number(e.rowCount) + u" workers"_s};
        if (!e.generatedAt.isEmpty())
            sub << ascwdsexport::generatedText(e.generatedAt);
        if (!e.specVersion.isEmpty())
            sub << e.specVersion;
        return QVariant(sub.join(u" \u00b7 "_s));
    });
    // The accreditation notice comes first, then a heading and the validation warnings under it.
    // The tones below mirror this: a notice and two warnings make four lines toned subdued,
    // primary, text, text. Adding a line here needs a tone there.
    m_exportModel->setRoleData(TileRoles::accent, [](const AscWdsExport &e) {
        QStringList lines;
        if (!e.notCqcAccreditedNotice.isEmpty())
            lines << e.notCqcAccreditedNotice;
        if (!e.validationWarnings.isEmpty())
            lines << u"Before you upload"_s << e.validationWarnings;
        return QVariant(lines.join(u'\n'));
    });
    m_exportModel->setRoleData(TileRoles::accentTones, [](const AscWdsExport &e) {
        QStringList tones;
        if (!e.notCqcAccreditedNotice.isEmpty())
            tones << u"subdued"_s;
        if (!e.validationWarnings.isEmpty())
            tones << u"primary"_s << QStringList(e.validationWarnings.size(), u"text"_s);
        return QVariant(tones);
    });
    // Two buttons, staff file first and workplace file second. The tips, colours and button names
    // below follow this order, and the click handler reads button 0 as staff, so all of them have
    // to change together.
    m_exportModel->setRoleData(TileRoles::buttons, [](const AscWdsExport &) {
        return QVariant(QStringList{u"save"_s, u"save"_s});
    });
    m_exportModel->setRoleData(TileRoles::buttonTips, [](const AscWdsExport &) {
        return QVariant(QStringList{ascWdsExportFileLabel(AscWdsExportFile::staff),
                                    ascWdsExportFileLabel(AscWdsExportFile::workplace)});
    });
    m_exportModel->setRoleData(TileRoles::buttonColors, [](const AscWdsExport &) {
        return QVariant(QStringList{u"primary"_s, u"primary"_s});
    });
    // Reads m_busy when the view asks, not when the records are set. The model therefore sends no
    // change signal when the flag flips, and refreshActions() has to repaint the list itself.
    m_exportModel->setRoleData(TileRoles::disabled, [this](const AscWdsExport &) { return QVariant(m_busy); });
    m_exportModel->setRoleData(AscWdsRoles::cardName,
                               [](const AscWdsExport &e) { return QVariant(u"asc-wds-export-"_s + e.id); });
    m_exportModel->setRoleData(AscWdsRoles::buttonNames, [](const AscWdsExport &e) {
        return QVariant(
            QStringList{u"asc-wds-download-"_s + e.id + u'-' + ascWdsExportFileWire(AscWdsExportFile::staff),
                        u"asc-wds-download-"_s + e.id + u'-' + ascWdsExportFileWire(AscWdsExportFile::workplace)});
    });
    m_exportList = tileListView(u"asc-wds-exports"_s, m_exportModel, m_content);
    m_exportList->setProperty("role", u"cards"_s);
    // Card heights differ with the number of notice and warning lines, so one measured size cannot
    // stand for all rows.
    m_exportList->setUniformItemSizes(false);
    m_exportList->setResizeMode(QListView::Adjust);
    // Without tracking, the view receives mouse moves only while a mouse button is held down.
    m_exportList->setMouseTracking(true);
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_exportList->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            // The painted buttons are not widgets that can be disabled, so the busy state is
            // checked again here. The row is checked against the model before at() is called with
            // it.
            if (m_busy || !index.isValid() || index.row() >= m_exportModel->rowCount())
                return;
            download(m_exportModel->at(index.row()).id,
                     button == 0 ? AscWdsExportFile::staff : AscWdsExportFile::workplace);
        });
    m_column->addWidget(m_exportList);
    // The stretch takes up spare height so the column stays at the top. rebuild() inserts its body
    // at index 0, which puts it above the "Previous exports" heading added earlier.
    m_column->addStretch(1);

    // The form is created once but put in no layout here. It stays hidden until rebuild() has a
    // report to place it under, so there is no generating before a first successful load.
    m_generateCard = new QFrame(m_content);
    m_generateCard->setProperty("role", u"card"_s);
    auto *form = new QVBoxLayout(m_generateCard);
    form->addWidget(exportText(u"Generate a file"_s, u"heading"_s, m_generateCard));
    form->addWidget(exportText(u"ASC-WDS workplace ID"_s, u"semibold"_s, m_generateCard));
    m_estId = new QLineEdit(m_generateCard);
    m_estId->setObjectName(u"asc-wds-est-id"_s);
    m_estId->setMaxLength(64);
    form->addWidget(m_estId);
    form->addWidget(exportText(u"From your own ASC-WDS account. Asked each time rather than saved, so a file can never "
                               u"be sent to the wrong workplace."_s,
                               u"subdued"_s, m_generateCard));
    form->addWidget(exportText(u"Period label (optional)"_s, u"semibold"_s, m_generateCard));
    m_period = new QLineEdit(m_generateCard);
    m_period->setObjectName(u"asc-wds-period"_s);
    m_period->setMaxLength(200);
    form->addWidget(m_period);
    form->addWidget(exportText(u"Upload type"_s, u"semibold"_s, m_generateCard));
    m_status = new QComboBox(m_generateCard);
    m_status->setObjectName(u"asc-wds-status"_s);
    // The item data carries the value sent to the server, and generate() reads that, so the
    // visible wording can change freely. The first item is the default choice.
    m_status->addItem(u"UPDATE \u2014 this workplace has uploaded before"_s, u"UPDATE"_s);
    m_status->addItem(u"NEW \u2014 first bulk upload for this workplace"_s, u"NEW"_s);
    form->addWidget(m_status);
    m_generate = new QPushButton(u"Generate file"_s, m_generateCard);
    m_generate->setObjectName(u"asc-wds-generate"_s);
    m_generate->setProperty("variant", u"filled"_s);
    form->addWidget(m_generate, 0, Qt::AlignLeft);
    connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
    m_generateCard->hide();

    // Both calls come last because refreshActions() touches the actions, the form controls and the
    // export list, which must all exist by now. The task from load() can be dropped: a QCoro task
    // starts at once and runs on without its handle.
    refreshActions();
    load();
}

AscWdsExportScreen::~AscWdsExportScreen() = default;

void AscWdsExportScreen::registerForAscWdsExport()
{
    ScreenRegistry::registerScreen(AppScreen::ascWdsExport, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new AscWdsExportScreen(parent);
    });
}

// Derives every enabled state from m_loading, m_busy and m_report. Printing needs a report, but an
// older one will do, so it comes back after a failed reload. The form rests only during an action,
// so typing can go on during a refresh.
void AscWdsExportScreen::refreshActions()
{
    m_print->setEnabled(!m_loading && !m_busy && m_report.has_value());
    for (QWidget *w : std::initializer_list<QWidget *>{m_estId, m_period, m_status, m_generate})
        w->setEnabled(!m_busy);
    m_generate->setText(m_busy ? u"Generating\u2026"_s : u"Generate file"_s);
    m_refresh->setEnabled(!m_loading && !m_busy);
    m_exportList->viewport()->update(); // the download buttons rest while busy
}

// Reads the report and then the exports, one after the other. A failure in either fails the whole
// read, so load() never stores a new report beside old exports.
QCoro::Task<AscWdsExportScreen::Read> AscWdsExportScreen::readAll(ScreenLoad::Ticket ticket)
{
    // Fetched from the member before the first suspension. After it the screen may be gone, so the
    // rest uses only this local reference and the ticket.
    AscWdsExportSource &source = m_source;
    Read read;
    read.report = co_await source.completeness();
    // Spares the second request when the result is no longer wanted. The half-filled Read does no
    // harm because load() tests the same ticket before using it.
    if (!ticket.current())
        co_return read;
    read.exports = co_await source.exports();
    co_return read;
}

// Gives ScreenAction access to m_busy. Both functions work on the live member, and setting it
// refreshes the controls in the same step, so the flag and the buttons cannot drift apart.
ScreenAction::BusyHook AscWdsExportScreen::busyHook()
{
    return {.held = [this] { return m_busy; },
            .set =
                [this](bool busy) {
                    m_busy = busy;
                    refreshActions();
                }};
}

// Used for the first load, refresh, retry and the reload after generating. The existing widgets
// are left standing until the read has ended, and rebuild() then replaces them in one go.
QCoro::Task<void> AscWdsExportScreen::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_error.reset();
    refreshActions();
    Partial<Read> read = co_await attempt(readAll(ticket), u"AscWdsExportScreen: could not load"_s);
    // Tested before any member is touched after the wait. A stale load leaves m_loading as it is,
    // since a newer load that took over the ticket will clear it.
    if (!ticket.current())
        co_return;
    if (!read) {
        // Only the error is stored. m_report and m_exports keep their last good values, so a
        // failed refresh shows the error above the earlier data.
        m_error = read.error();
    } else {
        m_report = std::move(read.get()->report);
        m_exports = std::move(read.get()->exports);
    }
    // Cleared before refreshActions(), which would otherwise leave print and refresh disabled.
    m_loading = false;
    rebuild();
    refreshActions();
    m_load->finish(ticket, true);
}

// Replaces the report-dependent body with a new one. The form card and the workers' list are
// children of the old body, so they are first moved back to m_content: deleting the body would
// delete them too, along with whatever was typed.
void AscWdsExportScreen::rebuild()
{
    m_column->removeWidget(m_generateCard);
    m_generateCard->setParent(m_content);
    m_generateCard->hide();
    m_workerList->setParent(m_content);
    m_workerList->hide();
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // Detaching at once means a search by object name finds only the new body's widgets. The
        // deletion itself waits for the event loop, so a signal still being delivered in an old
        // child can finish.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    // Set before the card is built, because the list's visibility below depends on the row count.
    // Without a report the model is emptied.
    m_workerModel->setRecords(m_report ? ascwdsexport::listedWorkers(*m_report) : QList<ascwdsexport::ListedWorker>());
    m_body = new QWidget(m_content);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The error and the report are shown independently: a failed first load gives the error alone,
    // a failed refresh gives both.
    if (m_error)
        column->addWidget(exportNotice(*m_error, u"error"_s, m_body, u"asc-wds-error"_s));
    if (m_report) {
        const AscWdsCompleteness &r = *m_report;
        if (!r.deleteWarning.isEmpty())
            column->addWidget(exportNotice(r.deleteWarning, u"warning"_s, m_body, u"asc-wds-delete-warning"_s));
        column->addWidget(new RegulatorScopeNotice(r.regulatorScopeNotice, {}, m_body));
        column->addWidget(exportText(u"Workforce readiness"_s, u"heading"_s, m_body));
        QString line = QString::number(r.completeCount) + u" of "_s + QString::number(r.workerCount)
                       + u" workers have every field the "_s + r.specLabel + u" layout asks for"_s;
        if (!r.specVersion.isEmpty())
            line += u" ("_s + r.specVersion + u')';
        column->addWidget(exportText(line + u'.', QString(), m_body, u"asc-wds-readiness"_s));
        column->addWidget(exportText(u"As at "_s + exportAsAt(r.asAt)
                                         + u". An incomplete worker does not stop the export \u2014 every current "
                                           u"worker is always included, because leaving one out would delete them."_s,
                                     u"subdued"_s, m_body));
        const ascwdsexport::IncompleteCounts counts = ascwdsexport::incompleteCounts(r);
        // The card is left out when nobody is incomplete or listed. The workers' list then stays
        // hidden under m_content.
        if (counts.n > 0) {
            auto *card = new QFrame(m_body);
            card->setObjectName(u"asc-wds-incomplete"_s);
            card->setProperty("role", u"card"_s);
            auto *inner = new QVBoxLayout(card);
            auto *toggle = new QToolButton(card);
            toggle->setObjectName(u"asc-wds-incomplete-toggle"_s);
            toggle->setText(QString::number(counts.n) + (counts.n == 1 ? u" worker"_s : u" workers"_s)
                            + u" with missing information"_s);
            toggle->setCheckable(true);
            // The chevron says the tile opens, and which way it goes next.
            toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            const auto chevron = [toggle](bool open) {
                toggle->setIcon(
                    ShellIcons::icon(open ? u"expand_less"_s : u"expand_more"_s, ShellTheme::current().subdued, 20));
            };
            // Called once by hand because toggled fires only on a change, so the closed state
            // would otherwise have no icon. The connection below uses the toggle as its context
            // and ends with it.
            chevron(false);
            connect(toggle, &QToolButton::toggled, toggle, chevron);
            inner->addWidget(toggle);
            inner->addWidget(exportText(u"They are still included in the file."_s, u"subdued"_s, card));
            auto *details = new QWidget(card);
            details->setObjectName(u"asc-wds-incomplete-list"_s);
            auto *list = new QVBoxLayout(details);
            list->setContentsMargins(8, 0, 0, 0);
            // Covers workers that are in the server's totals but not in its list, so the number on
            // the toggle still adds up with the rows shown.
            if (counts.unnamed > 0) {
                auto *unnamed = new QWidget(details);
                unnamed->setObjectName(u"asc-wds-incomplete-unnamed"_s);
                auto *u = new QVBoxLayout(unnamed);
                u->setContentsMargins(0, 0, 0, 0);
                u->addWidget(exportText(counts.unnamed == 1
                                            ? u"1 more worker is incomplete and is not named here."_s
                                            : QString::number(counts.unnamed)
                                                  + u" more workers are incomplete and are not named here."_s,
                                        u"semibold"_s, unnamed));
                u->addWidget(exportText(
                    u"Check the full record in ASC-WDS after uploading. They are still included in the file."_s,
                    u"subdued"_s, unnamed));
                list->addWidget(unnamed);
            }
            m_workerList->setParent(details);
            // Changing the parent hides a widget, so visibility has to be set again after the
            // move. With no rows, as when all the incomplete workers are unnamed, the list stays
            // hidden and takes no space.
            m_workerList->setVisible(m_workerModel->rowCount() > 0);
            list->addWidget(m_workerList);
            // Matches the unchecked toggle. Since the card is new on each rebuild, an opened list
            // closes again after a refresh.
            details->hide();
            connect(toggle, &QToolButton::toggled, details, &QWidget::setVisible);
            inner->addWidget(details);
            column->addWidget(card);
        }
        m_generateCard->setParent(m_body);
        column->addWidget(m_generateCard);
        // Needed because the change of parent above hid the card.
        m_generateCard->show();
        if (!r.ascWdsNotice.isEmpty())
            column->addWidget(exportNotice(r.ascWdsNotice, u"info"_s, m_body));
        if (!r.notCqcAccreditedNotice.isEmpty())
            column->addWidget(exportNotice(r.notCqcAccreditedNotice, u"info"_s, m_body, u"asc-wds-not-accredited"_s));
    }

    m_column->insertWidget(0, m_body);
    m_exportModel->setRecords(m_exports);
    m_noExports->setVisible(m_exports.isEmpty());
    m_exportList->setVisible(!m_exports.isEmpty());
}

// Checks the form and starts the generation. The field values are read before the wait, so later
// edits cannot alter a request already under way.
QCoro::Task<void> AscWdsExportScreen::generate()
{
    if (m_busy)
        co_return;
    const QString workplaceId = m_estId->text().trimmed();
    // Tested after trimming, so an ID made only of spaces is refused here and no request is sent.
    if (workplaceId.isEmpty()) {
        SnackBar::show(this, u"Enter your ASC-WDS workplace ID before generating a file."_s);
        co_return;
    }
    co_await ScreenAction::run(this,
                               generation(workplaceId, m_period->text().trimmed(), m_status->currentData().toString()),
                               generationReport());
}

// On success the screen reloads, which is how the new export and its warnings appear in the list.
// Nothing is inserted locally.
ScreenAction::Report AscWdsExportScreen::generationReport()
{
    return {.logText = u"AscWdsExportScreen: could not generate a file"_s,
            .kind = SnackBar::Kind::neutral,
            .words = {.fallback = u"Something went wrong. Please try again."_s},
            .successText = u"Export generated \u2014 read \"Before you upload\" below."_s,
            .then = [this] { return load(); },
            .busy = busyHook()};
}

// The closure holds the source and copies of the strings but not the screen, so the request does
// not depend on the screen still existing. The strings are copied into the call, not moved, so the
// function stays usable if it is called again.
std::function<QCoro::Task<void>()> AscWdsExportScreen::generation(QString workplaceId, QString period, QString status)
{
    AscWdsExportSource *source = &m_source;
    return [source, workplaceId, period, status] { return source->createExport(workplaceId, period, status); };
}

std::function<QCoro::Task<void>()> AscWdsExportScreen::downloading(QString exportId, AscWdsExportFile file)
{
    AscWdsExportSource *source = &m_source;
    // For the id "ab12" this gives "asc-wds-", the file's wire name, then "-ab12.csv". The id goes
    // in unchanged, so download() must have checked it first.
    const QString name = u"asc-wds-"_s + ascWdsExportFileWire(file) + u'-' + exportId + u".csv"_s;
    const QPointer<QWidget> self(this);
    // This lambda is deliberately not a coroutine. A coroutine lambda's captures live in the
    // closure and would dangle if that were destroyed during the wait, so they are passed by value
    // to a free coroutine that keeps its own copies.
    return [source, self, exportId, file, name]() -> QCoro::Task<void> {
        return ascWdsDownloadAndShare(source, self, exportId, file, name);
    };
}

QCoro::Task<void> AscWdsExportScreen::download(QString exportId, AscWdsExportFile file)
{
    if (m_busy)
        co_return;
    // The id becomes part of a file name on this machine: nothing that could reach another folder.
    if (!ascwdsexport::isSafeExportId(exportId)) {
        SnackBar::show(this, u"Could not download that file: "_s
                                 + u"the server sent an export id that cannot be used in a file name."_s);
        co_return;
    }
    // Has no follow-up step: a download changes nothing that the screen lists, so no reload is
    // needed.
    co_await ScreenAction::run(this, downloading(exportId, file),
                               {.logText = u"AscWdsExportScreen: could not download a file"_s,
                                .messagePrefix = u"Could not download that file: "_s,
                                .kind = SnackBar::Kind::neutral,
                                .busy = busyHook()});
}

// Prints the whole report, complete workers included, and not just those on the incomplete card.
// It uses the report already loaded and makes no new request for it.
QCoro::Task<void> AscWdsExportScreen::printCompleteness()
{
    if (!m_report || m_busy || m_loading)
        co_return;
    // A reference into m_report, which a later load can replace. It is used only to fill the
    // request before the wait below, and must not be read after it.
    const AscWdsCompleteness &report = *m_report;
    PdfReportRequest request;
    request.title = u"ASC-WDS Record Completeness"_s;
    request.subtitle = ascwdsexport::printSubtitle(report);
    request.headers = {u"Staff"_s, u"Complete"_s, u"Missing fields"_s, u"Warnings"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildAscWdsCompletenessRows(report.workers)}};
    request.landscape = false;
    request.emptyMessage = u"No workers to report on."_s;
    // The file name carries today's date, while the subtitle carries the report's own as-at date,
    // so the two can differ when an older report is printed.
    co_await ScreenAction::printReport(this, std::move(request),
                                       u"asc-wds-completeness-"_s
                                           + DateText::format(AppClock::today(), DateText::IsoDay) + u".pdf"_s,
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"AscWdsExportScreen: could not print the list"_s,
                                        .messagePrefix = u"Could not print the list - "_s,
                                        .kind = SnackBar::Kind::neutral,
                                        .busy = busyHook()});
}
