// The legend above the grid wraps instead of cutting its words: at any width every item shows whole, each
// swatch or icon on the same row as its words, and the legend is as tall as its rows.
#include "app/ui/screens/rota/rota_legend.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The legend's texts that are cut: narrower than their words, or reaching past the page the legend is on.
QStringList cutLegendTexts(RotaLegend *legend, QWidget *page)
{
    QStringList out;
    for (QLabel *label : legend->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(legend) || label->text().isEmpty())
            continue;
        const QRect box(label->mapTo(page, QPoint(0, 0)), label->size());
        if (label->width() + 1 < label->sizeHint().width())
            out << label->text() + u": %1 px wide, needs %2"_s.arg(label->width()).arg(label->sizeHint().width());
        if (!page->rect().contains(box))
            out << label->text() + u": off the page"_s;
    }
    return out;
}

TEST(RotaLegend, WrapsItsItemsWholeAtEveryWidth)
{
    const QStringList everyType{u"waking_night"_s, u"sleep_in"_s, u"on_call"_s, u"standby"_s, u"split"_s, u"live_in"_s};
    for (const int width : {2400, 980, 640, 360}) {
        SCOPED_TRACE(width);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *legend = new RotaLegend(&page);
        legend->setShiftTypes(everyType, {});
        column->addWidget(legend);
        column->addStretch(1);
        page.resize(width, 600);
        page.show();
        QCoreApplication::processEvents();

        EXPECT_EQ(page.width(), width) << "the legend does not make its page wider than the window";
        const QStringList cut = cutLegendTexts(legend, &page);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u"\n"_s).toStdString();
        EXPECT_GE(legend->height() + 1, legend->heightForWidth(legend->width()));
        // Each item's words sit on the row of their swatch.
        auto *warning = legend->findChild<QLabel *>(u"rotaLegendType-on_call"_s);
        ASSERT_NE(warning, nullptr);
        const QWidget *item = warning->parentWidget();
        EXPECT_NE(item, legend->findChild<QWidget *>(u"rotaLegendItems"_s)) << "the words travel with their icon";
        // Narrow, the items take more than one row; wide, one.
        QList<int> tops;
        for (QLabel *label : legend->findChildren<QLabel *>())
            if (label->isVisibleTo(legend) && !label->text().isEmpty())
                tops << label->mapTo(legend, QPoint(0, 0)).y();
        std::sort(tops.begin(), tops.end());
        int rows = tops.isEmpty() ? 0 : 1;
        for (qsizetype i = 1; i < tops.size(); ++i)
            rows += tops[i] - tops[i - 1] > 8 ? 1 : 0;
        if (width <= 980) {
            EXPECT_GT(rows, 1);
        } else {
            EXPECT_EQ(rows, 1);
        }
    }
}

} // namespace TAVRIN_UNIT
} // namespace
