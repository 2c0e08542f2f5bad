/*
 * Keeps a panel along the bottom edge of its host and lets the user resize it by its handle. The
 * current size is a fraction of the host's height, and setSize() is the one place that limits it
 * and turns it into geometry. Drags, the settling animation and host resizes all end there. A
 * press stops the animation and notes the start, moves are measured from that start, and the
 * release animates to a resting size.
 */
#include "app/ui/screens/rota/staff_sidebar_sheet.h"

#include "app/ui/screens/rota/rota_staff_list.h"
#include "app/ui/theme/shell_theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

StaffSidebarSheet::StaffSidebarSheet(QWidget *host, ShiftPatternWrites writes)
    : QWidget(host)
    , m_host(host)
    , m_handle(new QWidget(this))
    , m_strip(new RotaStaffList(m_handle))
    , m_sidebar(new StaffSidebar(this, std::move(writes)))
    , m_settle(new QVariantAnimation(this))
{
    setObjectName(u"staffSheet"_s);
    // A plain QWidget subclass needs this for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    // Cast upward, since the sheet's only free edge is its top.
    shadow->setOffset(0, -2);
    shadow->setColor(ShellTheme::current().shadow);
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_handle->setObjectName(u"staffSheetHandle"_s);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto *handle = new QVBoxLayout(m_handle);
    handle->setContentsMargins(0, 8, 0, 0);
    handle->setSpacing(8);
    auto *grab = new QFrame(m_handle);
    grab->setObjectName(u"staffSheetGrabBar"_s);
    grab->setFixedSize(36, 4);
    handle->addWidget(grab, 0, Qt::AlignHCenter);
    m_strip->setStrip(true);
    m_strip->setFixedHeight(72);
    handle->addWidget(m_strip);
    column->addWidget(m_handle);
    m_sidebar->setObjectName(u"staffBottomSheetScrollView"_s);
    column->addWidget(m_sidebar, 1);

    // The strip's cards stay draggable onto the grid: only the rest of the handle area resizes the sheet.
    m_handle->installEventFilter(this);
    grab->installEventFilter(this);
    host->installEventFilter(this);
    m_settle->setDuration(200);
    m_settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setSize(v.toDouble()); });
    // Loads the limits and places the sheet at once, without waiting for the host's first resize.
    follow();
    raise();
}

StaffSidebarSheet::~StaffSidebarSheet() = default;

void StaffSidebarSheet::setInputs(const StaffSidebarInputs &inputs, const QList<TrainingModel> &trainings,
                                  const QDate &today)
{
    m_sidebar->setInputs(inputs, trainings);
    // Empty until the first call, so that call always fills the strip.
    if (m_stripRevision != inputs.revision) {
        m_strip->setStaff(inputs.staff, today);
        m_stripRevision = inputs.revision;
    }
}

bool StaffSidebarSheet::isSettling() const
{
    return m_settle->state() == QAbstractAnimation::Running;
}

int StaffSidebarSheet::gridBottomMargin() const
{
    // Uses the collapsed fraction, not the current size, so pulling the sheet up doesn't shift the
    // grid. At 0.25 of 800 pixels this gives 200 + 16 = 216.
    return m_host ? int(m_fractions.collapsed * m_host->height()) + 16 : 16;
}

void StaffSidebarSheet::setSize(double size)
{
    // Needs collapsed to be no greater than expanded, as std::clamp is undefined otherwise.
    m_size = std::clamp(size, m_fractions.collapsed, m_fractions.expanded);
    if (!m_host)
        return;
    const int h = m_host->height();
    const int height = int(m_size * h);
    // The top is derived from the rounded height, so the sheet always meets the host's bottom
    // edge: 0.25 of 800 gives a height of 200 and a top of 600.
    setGeometry(0, h - height, m_host->width(), height);
}

void StaffSidebarSheet::follow()
{
    if (!m_host)
        return;
    const double previous = m_size;
    // The limits depend on the host's height and must be renewed before setSize() clamps to them.
    // The fraction is kept, not the pixel height, unless it now falls outside them.
    m_fractions = staffSheetFractions(m_host->height());
    setSize(previous);
}

void StaffSidebarSheet::settle()
{
    m_settle->stop();
    m_settle->setStartValue(m_size);
    m_settle->setEndValue(staffSheetReleaseSize(m_fractions, m_size));
    m_settle->start();
}

bool StaffSidebarSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Host events are only observed and passed on; those of the handle and grab bar are consumed
    // while they drive a drag.
    if (watched == m_host) {
        if (event->type() == QEvent::Resize)
            follow();
        return QWidget::eventFilter(watched, event);
    }
    const int h = m_host ? m_host->height() : 0;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && h > 0) {
            m_settle->stop();
            // Global coordinates, because the handle moves with the sheet and a local position
            // would shift under a still pointer.
            m_pressY = mouse->globalPosition().y();
            m_pressSize = m_size;
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_pressY && h > 0) {
            const double moved = static_cast<QMouseEvent *>(event)->globalPosition().y() - *m_pressY;
            // Y grows downward, so an upward move adds size: 200 pixels up in an 800-pixel host
            // takes 0.25 to 0.5. Measuring from the press, not the last move, keeps the sheet in
            // step with the pointer after it has overshot a limit.
            setSize(m_pressSize - moved / h);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressY) {
            // An empty press position means no drag, so later moves are ignored. Settling follows
            // even a click without movement, since the press may have halted the animation
            // halfway.
            m_pressY.reset();
            settle();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
