/*
 * Shows why Auto-Fill is held back, with a Retry button beside the text. setPermissionDenied()
 * picks between the refusal text and the loading failure, and setRetrying() locks the button. The
 * banner loads nothing itself: a press is passed on as retryRequested, and the owner has to act on
 * it.
 */
#include "app/ui/screens/rota/auto_fill_legal_rules_banner.h"

#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// One line, cut with an ellipsis when the bar is too narrow.
class LegalRulesElidedLabel final : public QLabel
{
public:
    using QLabel::QLabel;
    // QLabel would ask for the width of its whole text and so keep the bar from shrinking; 40
    // pixels lets the layout squeeze it.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    // The cut is made at each paint from the current width, so text() keeps the full wording.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

AutoFillLegalRulesBanner::AutoFillLegalRulesBanner(QWidget *parent) : QFrame(parent), m_retry(new QPushButton(this))
{
    setObjectName(u"legalRulesBanner"_s);
    setProperty("role", u"legalRulesBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(ShellIcons::pixmap(u"shield"_s, ShellTheme::current().inkOnStrong, 20, devicePixelRatioF()));
    row->addWidget(icon);
    m_label = new LegalRulesElidedLabel(this);
    m_label->setObjectName(u"legalRulesBannerText"_s);
    row->addWidget(m_label, 1);
    // Needs m_label, so it must come after the label is created.
    setPermissionDenied(false);
    m_retry->setText(u"Retry"_s);
    m_retry->setObjectName(u"legalRulesRetry"_s);
    row->addWidget(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &AutoFillLegalRulesBanner::retryRequested);
}

void AutoFillLegalRulesBanner::setPermissionDenied(bool denied)
{
    const QString text =
        denied ? rotaapi::sensitiveHrRefusalText()
               : u"Right-to-work and adjustment checks could not be loaded — Auto-Fill will not run until they are."_s;
    m_label->setText(text);
    // The tooltip carries the full text, as the label may show it cut.
    m_label->setToolTip(text);
}

QString AutoFillLegalRulesBanner::text() const
{
    return m_label->text();
}

void AutoFillLegalRulesBanner::setRetrying(bool retrying)
{
    // Stays disabled until the owner calls setRetrying(false).
    m_retry->setEnabled(!retrying);
}
