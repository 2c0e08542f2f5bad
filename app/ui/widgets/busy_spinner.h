// A small turning progress circle, shown in place of a button's label while its action runs.
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

class BusySpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySpinner)

public:
    explicit BusySpinner(QWidget *parent = nullptr, int diameter = 18);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
    QColor m_color; ///< the ink of a filled button unless set
};
