/*
 * Builds the parts the bulk-data dialogs share: labels, scroll areas, the outer column, the foot
 * buttons and a list for long texts. DialogLines stores runs of lines and produces each text on
 * request, and DialogLineDelegate measures and paints those lines from the model's look, gap and
 * text roles. addLineList() joins the two in a view that measures its rows in batches, so a long
 * list needs no widget per line.
 */
#include "app/ui/screens/bulk_data/bulk_data_pieces.h"

#include "app/ui/theme/shell_theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Paints a dialog line as a word-wrapped plain-text label would show it, and measures it the same way.
class DialogLineDelegate final : public QStyledItemDelegate
{
public:
    explicit DialogLineDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The wrap width is taken from the viewport, since the text's height depends on the room
        // the row will really get.
        const int width = m_view->viewport()->width();
        return {width, lineHeight(option.font, index, width)};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto look = bulkdata::DialogLines::Look(index.data(bulkdata::DialogLines::lookRole).toInt());
        const ShellColors &colours = ShellTheme::current();
        painter->save();
        painter->setFont(fontOf(option.font, look));
        painter->setPen(look == bulkdata::DialogLines::Look::note ? colours.subdued : colours.text);
        // The gap is part of the row's rectangle: a row from 100 with a gap of 8 has its text
        // drawn from 108. lineHeight() adds the same gap, so the text keeps its full height.
        painter->drawText(option.rect.adjusted(0, index.data(bulkdata::DialogLines::gapRole).toInt(), 0, 0),
                          Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    /// The room the line at `index` takes at `width`, its gap above included.
    static int lineHeight(const QFont &base, const QModelIndex &index, int width)
    {
        const auto look = bulkdata::DialogLines::Look(index.data(bulkdata::DialogLines::lookRole).toInt());
        const QFontMetrics metrics(fontOf(base, look));
        // The box is 1048576 high so that wrapped text is not limited by it, and at least 1 wide
        // because the viewport may still have no width.
        const QRect box = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap,
                                               index.data(Qt::DisplayRole).toString());
        return index.data(bulkdata::DialogLines::gapRole).toInt() + box.height();
    }

private:
    // The looks of the "bold" and "note" label roles.
    static QFont fontOf(const QFont &base, bulkdata::DialogLines::Look look)
    {
        // Painting and measuring both take the font from here; a look changed in just one of them
        // would cut lines off or leave holes.
        QFont font = base;
        if (look == bulkdata::DialogLines::Look::bold)
            font.setWeight(QFont::Bold);
        else if (look == bulkdata::DialogLines::Look::note)
            font.setPointSizeF(9);
        return font;
    }

    QListView *m_view;
};

} // namespace

void bulkdata::DialogLines::addRun(qsizetype count, std::function<QString(qsizetype)> word, Look look, QString kind,
                                   QString prefix, int gapAbove)
{
    // An empty run would announce an invalid row range and share its first row with the next run,
    // which runAt() could not tell apart.
    if (count <= 0)
        return;
    // With 3 rows present and a count of 4, rows 3 to 6 are announced, and the run records 3 as
    // its first row before m_rows grows to 7.
    beginInsertRows({}, int(m_rows), int(m_rows + count - 1));
    m_runs.push_back({m_rows, count, std::move(word), look, std::move(kind), std::move(prefix), gapAbove});
    m_rows += count;
    endInsertRows();
}

void bulkdata::DialogLines::addLine(const QString &text, Look look, QString kind, int gapAbove)
{
    // The text is captured by copy because data() calls the function long after this call has
    // returned.
    addRun(
        1, [text](qsizetype) { return text; }, look, std::move(kind), {}, gapAbove);
}

int bulkdata::DialogLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows);
}

const bulkdata::DialogLines::Run *bulkdata::DialogLines::runAt(qsizetype row) const
{
    if (row < 0 || row >= m_rows)
        return nullptr;
    // Runs lie end to end from row 0, so they are sorted by first row and the one before the first
    // later start holds the row. With starts 0, 1 and 5, row 4 finds 5 and steps back to 1.
    const auto after =
        std::upper_bound(m_runs.begin(), m_runs.end(), row, [](qsizetype r, const Run &run) { return r < run.first; });
    return &*std::prev(after);
}

QVariant bulkdata::DialogLines::data(const QModelIndex &index, int role) const
{
    const Run *run = index.isValid() ? runAt(index.row()) : nullptr;
    if (!run)
        return {};
    const qsizetype i = index.row() - run->first;
    switch (role) {
    case Qt::DisplayRole:
        // The word is made anew on each request with the index inside its run, so the function
        // must give the same answer each time.
        return QString(run->prefix + run->word(i));
    case kindRole:
        return run->kind;
    case lookRole:
        return int(run->look);
    case gapRole:
        return index.row() == 0 ? 0 : m_spacing + (i == 0 ? run->gapAbove : 0);
    default:
        return {};
    }
}

QListView *bulkdata::addLineList(QVBoxLayout *outer, DialogLines *lines, QWidget *parent, const QString &name,
                                 int tallest, int textWidth)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setProperty("role", u"dialogLines"_s);
    // A long list is measured a batch at a time between events, so the dialog opens at once. Set before
    // anything lays the list out (the model, the scroll mode), or the first layout measures every line.
    view->setUniformItemSizes(false);
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(400);
    // The view becomes the model's owner, so the lines go when the dialog does.
    lines->setParent(view);
    view->setModel(lines);
    view->setItemDelegate(new DialogLineDelegate(view));
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setResizeMode(QListView::Adjust);
    view->viewport()->setAutoFillBackground(false);
    // As tall as its first lines, up to `tallest`: only the lines that fit are measured.
    int height = 0;
    for (int row = 0; row < lines->rowCount() && height < tallest; ++row)
        height += DialogLineDelegate::lineHeight(view->font(), lines->index(row), textWidth);
    view->setMinimumHeight(std::min(height, tallest));
    outer->addWidget(view, 1);
    return view;
}

QLabel *bulkdata::label(const QString &text, QWidget *parent, const QString &role, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Names and server texts are shown literally, even when they contain something that looks like
    // markup.
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QScrollArea *bulkdata::scroll(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    // After setWidget, which turns the content's own fill on: the dialog's surface shows through both.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

QScrollArea *bulkdata::addListScroll(QVBoxLayout *outer, QWidget *content, QWidget *parent, int tallest)
{
    QScrollArea *area = scroll(content, parent);
    // The content is laid out first, so its size hint is up to date when the minimum height is
    // taken from it.
    content->adjustSize();
    area->setMinimumHeight(qMin(content->sizeHint().height(), tallest));
    outer->addWidget(area, 1);
    return area;
}

QVBoxLayout *bulkdata::dialogColumn(QDialog *dialog, const DialogFrame &frame)
{
    dialog->setObjectName(frame.name);
    dialog->setWindowTitle(frame.title);
    dialog->setFixedWidth(frame.width);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(frame.spacing);
    return outer;
}

QList<QPushButton *> bulkdata::addFootButtons(QVBoxLayout *outer, QDialog *dialog, const QList<FootButton> &buttons)
{
    auto *row = new QHBoxLayout();
    row->addStretch();
    QList<QPushButton *> made;
    for (const FootButton &b : buttons) {
        auto *button = new QPushButton(b.text, dialog);
        button->setObjectName(b.name);
        button->setProperty("variant", b.variant);
        QObject::connect(button, &QPushButton::clicked, dialog, b.accepts ? &QDialog::accept : &QDialog::reject);
        row->addWidget(button);
        // Kept in the order of the input, which lets a caller pick out a button by its position.
        made << button;
    }
    outer->addLayout(row);
    return made;
}
