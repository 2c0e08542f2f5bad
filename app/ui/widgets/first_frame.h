// What the window's first frame does not show is built right after it: start-up says when that frame is
// expected and when it is drawn (RunningApplication::start, after the window's first paint); a widget
// hands over the part of itself that can wait. Outside a start (tests, a screen opened later) nothing
// waits: the part is built at once.
#pragma once

#include <functional>

class QWidget;

namespace FirstFrame {
/// Start-up: the window about to be built reports its first frame with drawn().
void expect();
/// Start-up: the first frame is drawn; what waited for it is built now, in the order it was handed over.
void drawn();
/// True between expect() and drawn().
bool pending();
/// Runs `build` once, right after the first frame is drawn, or at once when no frame is awaited. Input
/// that reaches `owner`'s window first (a key, a click, the input method) builds it at once, before that
/// input is delivered, so a fast typist's first keys land in what it builds. Nothing runs once `owner` is
/// gone.
void afterDrawn(QWidget *owner, std::function<void()> build);
} // namespace FirstFrame
