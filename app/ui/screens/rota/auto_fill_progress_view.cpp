/*
 * Shows how far a scheduler run has come and lets a coroutine wait for its outcome. follow() ties
 * the bar and the button to one runner, and a click disables the button before it passes the
 * cancel on, so a run is asked to stop once. AutoFillRun::result does not need the view: it
 * catches the value carried by finished and returns when ended fires.
 */
#include "app/ui/screens/rota/auto_fill_progress_view.h"

#include "app/services/auto_fill/auto_schedule_runner.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

AutoFillProgressView::AutoFillProgressView(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(u"Cancel"_s, this))
{
    setObjectName(u"autoFillProgress"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_caption->setProperty("role", u"strong"_s);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption);
    m_bar->setRange(0, 100);
    m_bar->setFixedWidth(320);
    m_bar->setTextVisible(true);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_cancel->setObjectName(u"autoFillProgressCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void AutoFillProgressView::follow(AutoScheduleRunner *runner, const QString &caption)
{
    // The links to the previous runner go first; otherwise it would still move the bar, and one
    // click would cancel both runs. On the first call there is nothing to disconnect.
    disconnect(m_progress);
    disconnect(m_cancelled);
    m_caption->setText(caption);
    m_bar->setValue(0);
    m_cancel->setEnabled(true);
    m_progress = connect(runner, &AutoScheduleRunner::progressChanged, m_bar, &QProgressBar::setValue);
    // The runner is the context object, so the link dies with it and the captured pointer is not
    // used afterwards.
    m_cancelled = connect(m_cancel, &QPushButton::clicked, runner, [this, runner] {
        m_cancel->setEnabled(false);
        runner->cancel();
    });
}

int AutoFillProgressView::percent() const
{
    return m_bar->value();
}

namespace AutoFillRun {

namespace {

QCoro::Task<std::optional<ScheduleResult>> resultOf(QPointer<AutoScheduleRunner> runner)
{
    // Without a run in progress there may be no ended signal to wake this coroutine.
    if (!runner || !runner->isRunning())
        co_return std::nullopt;
    // Shared with the lambda below; it stays empty when the run ends without finished.
    auto answer = std::make_shared<std::optional<ScheduleResult>>();
    const QMetaObject::Connection keep = QObject::connect(runner, &AutoScheduleRunner::finished, runner,
                                                          [answer](const ScheduleResult &r) { *answer = r; });
    co_await qCoro(runner.data(), &AutoScheduleRunner::ended);
    QObject::disconnect(keep);
    co_return std::move(*answer);
}

} // namespace

QCoro::Task<std::optional<ScheduleResult>> result(AutoScheduleRunner *runner)
{
    return resultOf(QPointer<AutoScheduleRunner>(runner));
}

} // namespace AutoFillRun
