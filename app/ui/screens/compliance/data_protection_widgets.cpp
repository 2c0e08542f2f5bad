#include "app/ui/screens/compliance/data_protection_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QLabel *dpui::text(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

QFrame *dpui::card(const QString &tone, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("role", u"dpCard"_s);
    if (!tone.isEmpty())
        frame->setProperty("tone", tone);
    return frame;
}

QLabel *dpui::chip(const QString &text, const QString &tone, QWidget *parent)
{
    QLabel *label = dpui::text(text, u"dpChip"_s, parent);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (!tone.isEmpty())
        label->setProperty("tone", tone);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *dpui::heading(const QString &text, QWidget *parent)
{
    QLabel *label = dpui::text(text, u"dpHeading"_s, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setContentsMargins(0, 12, 0, 2);
    return label;
}

QScrollArea *dpui::scrollingColumn(QVBoxLayout **column, const QString &objectName)
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    scroll->setWidget(page);
    *column = layout;
    return scroll;
}

QString dpui::fileNamePart(const QString &name)
{
    static const QRegularExpression others(u"[^A-Za-z0-9]+"_s);
    return QString(name).replace(others, u"-"_s);
}
