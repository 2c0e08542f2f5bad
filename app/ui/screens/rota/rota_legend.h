// The legend above the rota grid: the four validation colours and, when any non-standard type is in use, the
// shift types. Its items wrap onto further rows when the window is too narrow for one, each swatch or icon
// kept with its words. On compact and medium screens it folds into a "Legend" tile, closed at first.
#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class FlowLayout;
class QToolButton;
class QWidget;

class RotaLegend final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaLegend)

public:
    explicit RotaLegend(QWidget *parent = nullptr);

    /// The shift-type items: the pattern types as stored and the override types, in table order.
    void setShiftTypes(const QStringList &patternTypes, const QStringList &overrideTypes);
    void setCollapsible(bool collapsible);
    /// The labels of the shift-type items shown, in order (empty when the section is absent).
    QStringList shiftTypeLabels() const { return m_typeLabels; }

private:
    void rebuildTypes();

    QToolButton *m_toggle;
    QWidget *m_row;
    FlowLayout *m_flow;
    QList<QWidget *> m_typeItems;
    QStringList m_patternTypes;
    QStringList m_overrideTypes;
    QStringList m_typeLabels;
    bool m_collapsible = false;
};
