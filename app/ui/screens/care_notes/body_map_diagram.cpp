/*
 * Paints a fixed-size body outline with numbered discs over it. The constructor loads the picture
 * once, by the name of the view, and later paints reuse it. The discs are drawn after the picture
 * so they lie on top, and a later marker covers an earlier one where they overlap.
 */
#include "app/ui/screens/care_notes/body_map_diagram.h"

#include "app/ui/theme/shell_theme.h"

#include <QPainter>

using namespace Qt::StringLiterals;

BodyMapDiagram::BodyMapDiagram(QString view, QList<BodyMapMarker> markers, QWidget *parent)
    : QWidget(parent)
    , m_view(std::move(view))
    , m_markers(std::move(markers))
    , m_picture(picturePath(m_view))
{
    setFixedSize(kWidth, kHeight);
    setAccessibleName(handover_detail::sideLabel(m_view));
}

QString BodyMapDiagram::picturePath(const QString &view)
{
    return u":/assets/images/body_map/"_s + view + u".png"_s;
}

QPointF BodyMapDiagram::markerCentre(const BodyMapMarker &marker)
{
    // The fractions count from the top left of the whole box, not of the picture: 0.5 and 0.25
    // give the point 75, 100.
    return {marker.x * kWidth, marker.y * kHeight};
}

void BodyMapDiagram::paintEvent(QPaintEvent *)
{
    const ShellColors &c = ShellTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_picture.isNull()) {
        // Centred, scaled down to fit when larger, never enlarged.
        const QSizeF logical = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
        QSizeF size = logical;
        if (size.width() > kWidth || size.height() > kHeight)
            size = logical.scaled(QSizeF(kWidth, kHeight), Qt::KeepAspectRatio);
        // The leftover space is halved on each side: a 600 by 800 picture shrinks to 150 by 200
        // and starts 100 from the top.
        const QRectF target((kWidth - size.width()) / 2, (kHeight - size.height()) / 2, size.width(), size.height());
        p.drawImage(target, m_picture);
    }
    QFont small = font();
    small.setBold(true);
    small.setPixelSize(10);
    p.setFont(small);
    for (const BodyMapMarker &m : m_markers) {
        const QPointF centre = markerCentre(m);
        const QRectF disc(centre.x() - kMarker / 2.0, centre.y() - kMarker / 2.0, kMarker, kMarker);
        p.setPen(Qt::NoPen);
        p.setBrush(c.error);
        p.drawEllipse(disc);
        p.setPen(c.onError);
        p.drawText(disc, Qt::AlignCenter, QString::number(m.number));
    }
}
