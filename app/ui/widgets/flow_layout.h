// A layout that lays its items in a row and carries on in a new row when the next would not fit, as words
// wrap on a line: chips and tags whose texts (the organisation's own words among them) may be too long for
// one row of a fixed-width dialog.
//
//     auto *chips = new FlowLayout(6, 6);
//     chips->addWidget(previewChip(...));
//     column->addLayout(chips);
#pragma once

#include <QLayout>
#include <QList>

class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(int horizontalSpacing = 6, int verticalSpacing = 6, QWidget *parent = nullptr);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout &) = delete;
    FlowLayout &operator=(const FlowLayout &) = delete;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    /// Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontal;
    int m_vertical;
};
