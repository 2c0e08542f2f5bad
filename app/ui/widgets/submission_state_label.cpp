/*
 * Shows a record's sign-off state as a chip made of an icon label and a text label, and hides the
 * chip when there is no state to word. The constructor builds the row once and ends in setState,
 * the same call that later changes go through. The wording comes from submissionStateText; colours
 * and glyph follow the autoSubmitted flag.
 */
#include "app/ui/widgets/submission_state_label.h"

#include "app/services/core/care_tasks/task_checklist_texts.h"

#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

using namespace Qt::StringLiterals;

std::optional<QString> submissionStateLabel(bool autoSubmitted, const std::optional<QDateTime> &submittedAt)
{
    return submissionStateText(autoSubmitted, submittedAt); // the prints use the same words
}

SubmissionStateLabel::SubmissionStateLabel(std::optional<QDateTime> submittedAt, bool autoSubmitted, QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(u"submissionStateLabel"_s);
    setProperty("role", u"stateChip"_s);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 10, 3);
    layout->setSpacing(5);
    m_icon->setObjectName(u"submissionStateIcon"_s);
    m_text->setObjectName(u"submissionStateText"_s);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    setState(std::move(submittedAt), autoSubmitted);
}

void SubmissionStateLabel::setState(std::optional<QDateTime> submittedAt, bool autoSubmitted)
{
    // The text alone decides whether the chip shows: without one, autoSubmitted has no effect,
    // even when true.
    const std::optional<QString> label = submissionStateLabel(autoSubmitted, submittedAt);
    if (!label) {
        // Cleared as well as hidden, so that text() gives an empty string and not the words of the
        // previous state.
        m_text->clear();
        setVisible(false);
        return;
    }
    const ShellColors colors = ShellTheme::current();
    // Auto-submitted records stand out in the error container colours (the sheet's "alert" chip);
    // signed-off ones stay neutral.
    const QColor foreground = autoSubmitted ? colors.onErrorContainer : colors.subdued;
    m_icon->setPixmap(
        ShellIcons::pixmap(autoSubmitted ? u"timer_off"_s : u"lock"_s, foreground, 14, devicePixelRatioF()));
    // A pixmap does not tell which glyph it was made from; this property does, so the two must
    // change together.
    m_icon->setProperty("icon", autoSubmitted ? u"timer_off"_s : u"lock"_s);
    m_text->setText(*label);
    ShellTheme::setStyleProperty(this, "alert", autoSubmitted);
    setVisible(true);
}

QString SubmissionStateLabel::text() const
{
    return m_text->text();
}
