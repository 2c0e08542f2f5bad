/*
 * Collects a written reason before a shift is assigned against agreed adjustments. The constructor
 * builds the whole window: the opening sentence, a row per block, the reason field and two
 * buttons. Typing in the field switches the confirm button on or off. Confirming stores the
 * trimmed text in m_reason and then accepts the dialog; declining rejects it and leaves m_reason
 * unset, so reason() tells the two apart.
 */
#include "app/ui/screens/rota/adjustment_override_dialog.h"

#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/widgets/role_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

} // namespace

AdjustmentOverrideDialog::AdjustmentOverrideDialog(const QString &workerName, const QList<AdjustmentBlock> &blocks,
                                                   QWidget *parent)
    : QDialog(parent)
    , m_field(new QPlainTextEdit(this))
    , m_cancel(new QPushButton(u"Do not assign"_s, this))
    , m_confirm(new QPushButton(u"Assign and record why"_s, this))
{
    setObjectName(u"adjustmentOverrideDialog"_s);
    setWindowTitle(u"Assign against an agreed adjustment"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->addWidget(roleLabel(u"Assign against an agreed adjustment"_s, u"dialogTitle"_s, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(420);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    body->addWidget(roleLabel(sentence(workerName, blocks.size()), {}, content));
    for (const AdjustmentBlock &block : blocks) {
        auto *line = new QWidget(content);
        line->setObjectName(u"override-block-"_s + block.constraint.id());
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ShellIconLabel(u"error_outline"_s, &ShellColors::error, 16, line), 0, Qt::AlignTop);
        // Stretch 1 gives the text all the width the icon leaves, and the icon stays level with
        // the top of a text that runs over several lines.
        row->addWidget(
            roleLabel(AdjustmentConstraintType::label(block.constraint.constraintType()) + u" \u2014 "_s + block.reason,
                      {}, line),
            1);
        body->addWidget(line);
    }
    body->addWidget(
        roleLabel(u"You can go ahead. It is recorded, with your name against it, in the adjustment breach report."_s,
                  u"subdued"_s, content));
    body->addWidget(roleLabel(u"Why (required)"_s, {}, content));
    m_field->setObjectName(u"override-reason-field"_s);
    // Tab moves on to the buttons instead of typing a tab into the reason.
    m_field->setTabChangesFocus(true);
    // Room for three lines of text plus 12 pixels: a line spacing of 16 gives 16 * 3 + 12 = 60.
    m_field->setFixedHeight(QFontMetrics(m_field->font()).lineSpacing() * 3 + 12);
    body->addWidget(m_field);
    body->addStretch(1);
    scroll->setWidget(content);
    // The content has a fixed width and the horizontal bar is off, so room for the vertical bar is
    // added here; without it that bar would cover the right edge of the text.
    scroll->setMinimumWidth(content->width() + scroll->verticalScrollBar()->sizeHint().width());
    // Few blocks keep the dialog short, many make it scroll: a content height of 300 asks for 300,
    // one of 700 asks for 420.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 420));
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setObjectName(u"override-cancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_cancel->setAutoDefault(false);
    m_confirm->setObjectName(u"override-confirm"_s);
    m_confirm->setProperty("variant", u"filled"_s);
    m_confirm->setAutoDefault(false);
    // The field starts empty and textChanged reports only later edits, so the disabled state has
    // to be set by hand.
    m_confirm->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_field, &QPlainTextEdit::textChanged, this,
            [this] { m_confirm->setEnabled(!m_field->toPlainText().trimmed().isEmpty()); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Trimmed and tested again, so that a blank reason never reaches accept(), whatever state
        // the button was in.
        const QString text = m_field->toPlainText().trimmed();
        if (text.isEmpty())
            return;
        // Stored before accept(), which emits the signals a waiting caller resumes on to read
        // reason().
        m_reason = text;
        accept();
    });
    m_field->setFocus();
}

AdjustmentOverrideDialog::~AdjustmentOverrideDialog() = default;

// Only a count of exactly 1 gives the singular; 2 gives "adjustments agreed for".
QString AdjustmentOverrideDialog::sentence(const QString &workerName, qsizetype blockCount)
{
    return u"This shift goes against "_s + (blockCount == 1 ? u"an adjustment"_s : u"adjustments"_s) + u" agreed for "_s
           + workerName + u"."_s;
}
