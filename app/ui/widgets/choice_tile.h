// One row of a single-choice list: a radio mark, a label and an optional description under it, the whole
// row tappable; a tap always selects the tapped row (it never clears itself). The rows of one question
// share a parent of their own, which makes them one mutually exclusive group, and each is announced to
// assistive technology as a ticked or unticked member of it. `setSelected(false)` clears a row even when
// it is the group's chosen one (a holder that chooses a value no row shows).
//
//     auto *tile = new ChoiceTile(u"Labour supplier"_s, u"An agency that supplies workers."_s, this);
//     tile->setObjectName(u"counterpartyRole_labour_supplier"_s);
//     connect(tile, &ChoiceTile::clicked, this, [this] { choose(u"labour_supplier"_s); });
#pragma once

#include <QRadioButton>
#include <QString>

class ChoiceTile final : public QRadioButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceTile)

public:
    explicit ChoiceTile(const QString &label, const QString &description = {}, QWidget *parent = nullptr);

    QString label() const { return text(); }
    QString description() const { return m_description; }
    /// Compact height: a narrower row for a list of short labels.
    void setDense(bool dense);
    bool isDense() const { return m_dense; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    int textLeft() const;
    int verticalPadding() const;

    QString m_description;
    bool m_dense = false;
};
