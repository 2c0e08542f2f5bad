#include "app/ui/widgets/error_retry_view.h"

#include "app/ui/layout/shell_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ErrorRetryView::ErrorRetryView(const QString &message, std::function<void()> retry, QWidget *parent, int margin)
    : QWidget(parent)
{
    setObjectName(u"errorRetryView"_s);
    const ShellColors colors = ShellTheme::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(12);
    layout->addStretch();
    m_message = new QLabel(message, this);
    m_message->setObjectName(u"errorRetryMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(u"color: %1;"_s.arg(colors.error.name()));
    layout->addWidget(m_message);
    auto *button = new QPushButton(u"Retry"_s, this);
    button->setObjectName(u"errorRetryButton"_s);
    auto *row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
}

void ErrorRetryView::setMessage(const QString &message) { m_message->setText(message); }
QString ErrorRetryView::message() const { return m_message->text(); }
