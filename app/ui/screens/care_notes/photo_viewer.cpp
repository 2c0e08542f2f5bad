/*
 * Shows a photo in a window-modal dialog that appears at once with a spinner and receives its
 * picture when background decoding ends. The picture is kept at its decoded size beside a scale.
 * Fitting, the buttons and the wheel change that scale, and redraw makes the visible pixmap from
 * the two. Dragging moves the scroll bars and leaves the scale alone.
 */
#include "app/ui/screens/care_notes/photo_viewer.h"

#include "app/services/images/image_loader.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace note_photo_ui {

class NotePhotoDialog final : public QDialog
{
public:
    NotePhotoDialog(const QString &title, QWidget *parent) : QDialog(parent)
    {
        setObjectName(u"notePhotoViewer"_s);
        setProperty("role", u"photoViewer"_s);
        setWindowTitle(title);
        setAttribute(Qt::WA_DeleteOnClose);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout();
        bar->setContentsMargins(12, 8, 12, 8);
        auto *name = new QLabel(title);
        name->setTextFormat(Qt::PlainText);
        name->setProperty("role", u"photoViewerTitle"_s);
        bar->addWidget(name, 1);
        // The factors are reciprocals (0.8 × 1.25 = 1), so one press of each returns to the same
        // size unless a zoom limit was reached between them.
        for (const auto &[text, factor] : {std::pair{u"\u2212"_s, 0.8}, std::pair{u"+"_s, 1.25}}) {
            auto *zoom = new QPushButton(text);
            zoom->setObjectName(factor > 1 ? u"photoZoomIn"_s : u"photoZoomOut"_s);
            zoom->setFixedWidth(40);
            const double f = factor;
            connect(zoom, &QPushButton::clicked, this, [this, f] { zoomBy(f); });
            bar->addWidget(zoom);
        }
        auto *close = new QPushButton(u"Close"_s);
        close->setObjectName(u"photoViewerClose"_s);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        bar->addWidget(close);
        column->addLayout(bar);
        m_scroll = new QScrollArea(this);
        m_scroll->setProperty("role", u"photoViewer"_s);
        m_scroll->setAlignment(Qt::AlignCenter);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_image = new QLabel();
        m_image->setProperty("role", u"photoViewer"_s);
        m_image->setAlignment(Qt::AlignCenter);
        m_scroll->setWidget(m_image);
        // Wheel events are caught here before the scroll area scrolls with them. The image label
        // leaves mouse presses unhandled, so they travel up to the viewport and are seen as well.
        m_scroll->viewport()->installEventFilter(this);
        column->addWidget(m_scroll, 1);
        m_spinner = new BusySpinner(m_scroll);
        if (parent)
            resize(parent->window()->size() * 0.9);
    }

    // Called once decoding ends. A null image leaves m_picture null, which makes zoomBy do
    // nothing.
    void showImage(const QImage &image)
    {
        m_spinner->hide();
        m_picture = image;
        if (image.isNull()) {
            m_image->setText(u"This photo could not be shown."_s);
            return;
        }
        const QSize room = m_scroll->viewport()->size();
        // Fits the whole picture but never enlarges it. A 4000 × 3000 photo in a 1000 × 900
        // viewport gets min(0.25, 0.3) = 0.25 and shows at 1000 × 750; a 400 × 300 one stays at
        // 1.0.
        m_scale = std::min(1.0, std::min(double(room.width()) / image.width(), double(room.height()) / image.height()));
        redraw();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                zoomBy(wheel->angleDelta().y() > 0 ? 1.15 : 1 / 1.15);
                // Taking the event stops the same wheel turn from scrolling too.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            m_drag = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove
                   && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QPoint delta = at - m_drag;
            // The start point moves along with each step, so every delta covers only the latest
            // movement. It is subtracted because the picture follows the hand: dragging 10 to the
            // right lowers the scroll value by 10.
            m_drag = at;
            m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() - delta.x());
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - delta.y());
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QDialog::resizeEvent(event);
        m_spinner->move((m_scroll->width() - m_spinner->width()) / 2, (m_scroll->height() - m_spinner->height()) / 2);
    }

private:
    void zoomBy(double factor)
    {
        if (m_picture.isNull())
            return;
        // Held between a twentieth and eight times the decoded size: 7.0 × 1.25 = 8.75 becomes
        // 8.0.
        m_scale = std::clamp(m_scale * factor, 0.05, 8.0);
        redraw();
    }
    void redraw()
    {
        const QSize size = (QSizeF(m_picture.size()) * m_scale).toSize();
        // Scaled from m_picture each time, not from the pixmap on show, so repeated zooming does
        // not build up blur.
        m_image->setPixmap(QPixmap::fromImage(m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // The scroll area does not resize its widget here, so the label must take the new size
        // itself for the scroll range to match.
        m_image->resize(size);
    }

    QScrollArea *m_scroll;
    QLabel *m_image;
    BusySpinner *m_spinner;
    QImage m_picture;
    double m_scale = 1.0;
    QPoint m_drag;
};

// `bytes` is a copy, so the caller's data may go while decoding runs. The dialog may be closed
// meanwhile, hence the QPointer test.
QCoro::Task<void> decodePhotoInto(QPointer<NotePhotoDialog> dialog, QByteArray bytes)
{
    const QImage image = co_await ImageLoader::decodePhotoInBackground(std::move(bytes), QSize(4096, 4096));
    if (dialog)
        dialog->showImage(image);
}

} // namespace note_photo_ui

namespace PhotoViewer {

void open(QWidget *parent, const QString &title, const QByteArray &bytes)
{
    auto *dialog = new note_photo_ui::NotePhotoDialog(title, parent ? parent->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    // Shown before decoding starts, because showImage measures the viewport to choose the first
    // scale.
    dialog->show();
    note_photo_ui::decodePhotoInto(QPointer<note_photo_ui::NotePhotoDialog>(dialog), bytes);
}

} // namespace PhotoViewer
