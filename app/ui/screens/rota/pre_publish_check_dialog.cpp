/*
 * Builds the confirmation shown before a publish and decides whether it has to be shown. Control
 * starts in confirm, which hands over to the confirmOver coroutine; that awaits the server checks,
 * answers true by itself when neither they nor the planner report anything, and otherwise opens
 * the dialog and turns its result into a bool. The dialog's constructor does all its work once: it
 * lays out one section per kind of finding in a scroll area, then wires the two buttons to reject
 * and accept. The wording and the tests for showing most sections come from PrePublishLines, so
 * this code only arranges them.
 */
#include "app/ui/screens/rota/pre_publish_check_dialog.h"

#include "app/models/service_user_model.h"
#include "app/services/core/rota/pre_publish_lines.h"
#include "app/services/rota_publish/rota_publish_coordinator.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/theme/shell_icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Leaves the role property unset when role is empty, so body text differs from notes and headings
// by having no role at all.
QLabel *prePublishText(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    // Names are data: with Qt's automatic format detection, a name containing markup could be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText); // client and worker names
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// A small line takes the note role and a 12 pixel left indent, which sets it under the full-size
// line before it.
void prePublishLine(QVBoxLayout *layout, QWidget *parent, const PrePublishLines::Line &line)
{
    QLabel *label = prePublishText(line.text, parent, line.small ? u"note"_s : QString());
    if (line.small)
        label->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(label);
}

} // namespace

// Passes empty findings, so the "Rota rules" section is left out.
PrePublishCheckDialog::PrePublishCheckDialog(const PrePublishCheckReport &report, QWidget *parent)
    : PrePublishCheckDialog(report, PrePublishLines::PlannerFindings{}, parent)
{
}

PrePublishCheckDialog::PrePublishCheckDialog(const PrePublishCheckReport &report,
                                             const PrePublishLines::PlannerFindings &planner, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"prePublishCheckDialog"_s);
    setWindowTitle(u"Before you publish"_s);
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto *head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new ShellIconLabel(u"gavel"_s, &ShellColors::warning, 24, this));
    auto *title = new QLabel(u"Before you publish"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    head->addWidget(title, 1);
    layout->addLayout(head);

    // Horizontal scrolling is off and the dialog's width is fixed, so long lines have to wrap; the
    // labels' word wrap is what keeps them readable.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 8, 0);
    lines->setSpacing(4);

    // Each section brings its own heading and trailing gap, so a skipped one leaves no empty space
    // behind.
    if (!planner.blockingLines.isEmpty()) {
        lines->addWidget(prePublishText(u"Rota rules"_s, body, u"bold"_s));
        QLabel *summary = prePublishText(PrePublishLines::plannerFindingsSummary(planner), body);
        summary->setObjectName(u"prePublishPlannerSummary"_s);
        lines->addWidget(summary);
        for (const QString &line : planner.blockingLines)
            prePublishLine(lines, body, PrePublishLines::Line{line, true});
        lines->addSpacing(12);
    }
    if (PrePublishLines::showsNotice(report)) {
        lines->addWidget(prePublishText(u"Short notice"_s, body, u"bold"_s));
        for (const auto &entry : report.noticeChecks())
            for (const PrePublishLines::Line &line : PrePublishLines::noticeLines(entry.clientName, entry.result))
                prePublishLine(lines, body, line);
        lines->addSpacing(12);
    }
    // Walks the same notice checks as the section above, but takes other lines from each entry;
    // one client can therefore appear under both headings.
    if (PrePublishLines::showsTakenOff(report)) {
        QLabel *heading = prePublishText(u"Taken off the rota"_s, body, u"bold"_s);
        heading->setObjectName(u"prePublishTakenOff"_s);
        lines->addWidget(heading);
        for (const auto &entry : report.noticeChecks())
            for (const PrePublishLines::Line &line : PrePublishLines::takenOffLines(entry.clientName, entry.result))
                prePublishLine(lines, body, line);
        lines->addSpacing(12);
    }
    if (PrePublishLines::showsWorkingTime(report)) {
        lines->addWidget(prePublishText(u"48-hour average working week"_s, body, u"bold"_s));
        for (const auto &entry : report.wtrChecks())
            for (const QString &line : PrePublishLines::workingTimeLines(entry.clientName, entry.result))
                lines->addWidget(prePublishText(line, body));
        lines->addSpacing(12);
    }
    if (!report.uncheckedClients().isEmpty()) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(new ShellIconLabel(u"help"_s, &ShellColors::warning, 18, body), 0, Qt::AlignTop);
        QLabel *text = prePublishText(PrePublishLines::uncheckedText(report.uncheckedClients()), body);
        text->setObjectName(u"prePublishUnchecked"_s);
        row->addWidget(text, 1);
        lines->addLayout(row);
    }
    const QString disclaimer = report.disclaimer();
    if (!disclaimer.isEmpty()) {
        QLabel *text = prePublishText(disclaimer, body, u"note"_s);
        text->setObjectName(u"prePublishDisclaimer"_s);
        lines->addWidget(text);
    }
    // Takes up spare height, so a short report stays at the top instead of spreading out.
    lines->addStretch();
    scroll->setWidget(body);
    // These two calls must follow setWidget, which turns the body's background filling on; made
    // earlier, the body's setting would be overwritten.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    // Measured once every line is in the layout. A body hinting 200 pixels gives a minimum of 208;
    // one hinting 600 is held at 420 and scrolls.
    scroll->setMinimumHeight(std::min(420, body->sizeHint().height() + 8));
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *publish = new QPushButton(u"Publish anyway"_s, this);
    publish->setObjectName(u"pre-publish-continue"_s);
    publish->setProperty("variant", u"text"_s);
    auto *back = new QPushButton(u"Back to the rota"_s, this);
    back->setObjectName(u"pre-publish-back"_s);
    back->setProperty("variant", u"filled"_s);
    // Enter goes back to the rota, so publishing takes a deliberate choice. Escape also rejects,
    // as in any QDialog.
    back->setDefault(true);
    buttons->addWidget(publish);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(publish, &QPushButton::clicked, this, &QDialog::accept);
}

namespace PrePublishChecks {

namespace {

// The api is held by reference across the await, so it must outlive the checks; the other
// arguments are owned by the coroutine.
QCoro::Task<bool> confirmOver(QPointer<QWidget> screen, RotaApiRota &api, QList<ServiceUserModel> clients, QDate first,
                              QDate last, PrePublishLines::PlannerFindings planner)
{
    const PrePublishCheckReport report =
        co_await RotaPublish::runPrePublishChecks(api, std::move(clients), first, last);
    // Comes before the screen test: with nothing to ask, the answer is true even if the screen has
    // gone meanwhile.
    if (!report.hasAnything() && planner.blockingLines.isEmpty())
        co_return true;
    // The screen may have been destroyed during the await; the QPointer is then null and window()
    // below must not be reached.
    if (!screen)
        co_return false;
    auto *dialog = new PrePublishCheckDialog(report, planner, screen->window());
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    co_return answer == QDialog::Accepted;
}

} // namespace

// Not a coroutine itself: the raw pointer is wrapped in a QPointer at the call, before anything
// can suspend and let the screen be destroyed.
QCoro::Task<bool> confirm(QWidget *screen, RotaApiRota &api, QList<ServiceUserModel> clients, QDate first, QDate last,
                          PrePublishLines::PlannerFindings planner)
{
    return confirmOver(QPointer<QWidget>(screen), api, std::move(clients), first, last, std::move(planner));
}

} // namespace PrePublishChecks
