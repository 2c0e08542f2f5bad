// One view of a body map: the outline picture of that view (front, back, left or right side) in a box
// 150 wide with the 3:8 proportion of the pictures, and each marker of the view as a numbered red disc
// at its fractions of the box. A picture that cannot be loaded leaves the box empty; the markers still show.
#pragma once

#include "app/services/core/care_notes/handover_note_detail_rows.h"

#include <QWidget>

class BodyMapDiagram final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BodyMapDiagram)

public:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 400;
    static constexpr int kMarker = 18;

    BodyMapDiagram(QString view, QList<BodyMapMarker> markers, QWidget *parent = nullptr);

    /// The resource path of a view's outline picture.
    static QString picturePath(const QString &view);
    /// Where a marker's disc is centred in the box.
    static QPointF markerCentre(const BodyMapMarker &marker);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_view;
    QList<BodyMapMarker> m_markers;
    QImage m_picture;
};
