// One site card of the sites screen, painted: the building glyph, the name, the address (or "No
// address set yet"), the time zone and position line, the tags (Default, Needs setup, the sector) and
// the edit and delete buttons (no delete on the default site). No widget per row.
#pragma once

#include "app/ui/widgets/record_table_model.h"

#include <QStyledItemDelegate>

class QAbstractItemView;
class SiteModel;

using SiteTableModel = RecordTableModel<SiteModel>;

class SiteCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SiteCardDelegate)

public:
    enum class Zone { body, edit, remove };

    SiteCardDelegate(SiteTableModel *model, QAbstractItemView *view);
    ~SiteCardDelegate() override;

    static constexpr int cardHeight = 118;
    static QRect editRect(const QRect &rect);
    static QRect deleteRect(const QRect &rect);
    /// Which part of the card of `site` drawn in `rect` is at `pos` (the default site has no delete button).
    static Zone zoneAt(const SiteModel &site, const QRect &rect, const QPoint &pos);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    SiteTableModel *m_model;
    QAbstractItemView *m_view;
};
