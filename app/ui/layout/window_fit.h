// The main window opens 1280 x 720 at (10, 10). On a screen whose free area cannot hold that with the
// window manager's frame around it (a 1280 x 720 display, a 1366 x 768 laptop above a task bar), it is
// made smaller and moved in once its frame is known, so its title bar and its last row of buttons open
// within reach. On a larger screen nothing changes.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace windowfit {

/// The client rectangle that keeps `client` with `frame` around it inside `available`: as large as it was
/// (never below `minimum`), shrunk to fit, then moved in by as little as it takes. `client` itself when it
/// already fits.
QRect fittedClient(const QRect &client, const QMargins &frame, const QRect &available, const QSize &minimum);

/// Fits `window` on its screen once it is first painted (when the window manager's frame is known).
void fitOnScreenWhenShown(QWidget &window);

} // namespace windowfit
