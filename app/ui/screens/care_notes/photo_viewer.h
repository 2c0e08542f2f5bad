// A note photo in full on a dark page: the picture centred, zoomable (the buttons, Ctrl and the wheel)
// and pannable by dragging or scrolling; decoded off the window's thread within the photo bounds.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace PhotoViewer {
/// Opens the viewer over `parent`'s window, titled `title`, for the photo's bytes.
void open(QWidget *parent, const QString &title, const QByteArray &bytes);
} // namespace PhotoViewer
