// Dialogs whose text can grow once they are open (a refusal, an error under a field) keep it in sight: the
// dialog grows to the height its content needs at its width, up to the screen it is on; past that its scroll
// area scrolls. Qt gives a window whose layout wraps text no minimum height of its own, so a dialog that
// shows a wrapped message later is squeezed instead of growing unless it asks here.
//
//     auto *outer = new QVBoxLayout(this);       // the page in a QScrollArea, then the buttons
//     ...
//     m_error->show();
//     DialogFit::growToContent(this);
#pragma once

class QWidget;

namespace DialogFit {
/// The height `window`'s layout needs at `width`: each shown item at that width, a scroll area's page whole.
int neededHeight(QWidget *window, int width);
/// Grows `window` (never shrinks it) to the height its content needs at its width, up to the available
/// height of its screen less a margin.
void growToContent(QWidget *window);
} // namespace DialogFit
