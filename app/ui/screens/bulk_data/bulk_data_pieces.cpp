#include "app/ui/screens/bulk_data/bulk_data_pieces.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QLabel *bulkdata::label(const QString &text, QWidget *parent, const QString &role, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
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
        made << button;
    }
    outer->addLayout(row);
    return made;
}
