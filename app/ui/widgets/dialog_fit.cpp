/*
 * Measures the height a window's layout needs at a given width and enlarges the window to it as
 * far as the screen allows. The layout is treated as one vertical stack, so item heights and gaps
 * are simply added.
 */
#include "app/ui/widgets/dialog_fit.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {
// Room left round a grown dialog for the window frame and the task bar's edge.
constexpr int screenMargin = 48;

// A scroll area's own size hint does not reflect its whole page, so the page is measured instead.
// At width 400 with a frame of 1, a page needing 500 at width 398 gives 502.
int itemHeight(QLayoutItem *item, int width)
{
    if (auto *area = qobject_cast<QScrollArea *>(item->widget()); area && area->widget()) {
        QWidget *page = area->widget();
        const int frame = 2 * area->frameWidth();
        const int pageWidth = std::max(1, width - frame);
        return frame + (page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height());
    }
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}
} // namespace

int DialogFit::neededHeight(QWidget *window, int width)
{
    QLayout *layout = window->layout();
    if (!layout)
        return window->sizeHint().height();
    window->ensurePolished();
    const QMargins margins = layout->contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    int spacing = layout->spacing();
    if (spacing < 0)
        spacing = window->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, window);
    int total = margins.top() + margins.bottom();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Hidden widgets and spacers both count as empty; only the spacers add height.
        if (item->isEmpty()) {
            // A fixed gap counts; spacing goes only between items that show.
            if (item->spacerItem())
                total += item->sizeHint().height();
            continue;
        }
        total += itemHeight(item, inner);
        ++shown;
    }
    // Three shown items have two gaps: heights of 100, 40 and 30 with margins of 12 and spacing 6
    // need 24 + 170 + 12 = 206.
    return total + std::max(0, shown - 1) * std::max(0, spacing);
}

void DialogFit::growToContent(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without a screen the limit is the present height, so nothing grows.
    const int room = screen ? screen->availableGeometry().height() - screenMargin : window->height();
    const int target = std::min(neededHeight(window, window->width()), room);
    if (target > window->height())
        window->resize(window->width(), target);
}
