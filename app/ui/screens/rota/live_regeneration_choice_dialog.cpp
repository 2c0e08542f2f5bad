/*
 * Builds a fixed-width dialog with three ways out and turns the way taken into an optional choice.
 * Callers use the static ask(), which creates the dialog, waits for its result code and maps it.
 * The buttons and ask() share the two code constants, so a new choice needs a code, a button and a
 * branch.
 */
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"

#include "app/services/core/rota/auto_fill_review.h"
#include "app/ui/widgets/dialog_await.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

LiveRegenerationChoiceDialog::LiveRegenerationChoiceDialog(qsizetype conflictedDays, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"liveRegenerationChoiceDialog"_s);
    setWindowTitle(u"Regenerate LIVE Rota?"_s);
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(u"Regenerate LIVE Rota?"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    auto *text = new QLabel(AutoFillReview::liveRegenerateChoiceText(conflictedDays), this);
    text->setObjectName(u"liveRegenerationChoiceText"_s);
    // Wrapping makes the text's height depend on the width, which is why the height is computed at
    // the end.
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"liveRegenerationCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    auto *conflicted = new QPushButton(u"Only conflicted days ("_s + QString::number(conflictedDays) + u')', this);
    conflicted->setObjectName(u"liveRegenerationConflicted"_s);
    conflicted->setProperty("variant", u"text"_s);
    // With no conflicted days there is nothing to re-solve, so the button stays visible as "(0)"
    // but cannot be clicked.
    conflicted->setEnabled(conflictedDays > 0);
    auto *all = new QPushButton(u"Regenerate all days"_s, this);
    all->setObjectName(u"liveRegenerationAll"_s);
    all->setProperty("variant", u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(conflicted);
    buttons->addWidget(all);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The codes 2 and 3 stay clear of QDialog's own Rejected (0) and Accepted (1), so a plain
    // dismissal can't be read as a choice.
    connect(conflicted, &QPushButton::clicked, this, [this] { done(conflictedOnlyCode); });
    connect(all, &QPushButton::clicked, this, [this] { done(allCode); });
    // A window takes its layout's plain size hint, which gives wrapped text too few lines: the height is
    // worked out for the fixed width, once the sheet's fonts are in place.
    ensurePolished();
    // width() is already the 520 set above, even though the dialog has not been shown.
    setMinimumHeight(layout->totalHeightForWidth(width()));
}

QCoro::Task<std::optional<LiveRegenChoice>> LiveRegenerationChoiceDialog::ask(QWidget *parent, qsizetype conflictedDays)
{
    auto *dialog = new LiveRegenerationChoiceDialog(conflictedDays, parent ? parent->window() : nullptr);
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (answer == conflictedOnlyCode)
        co_return LiveRegenChoice::conflictedOnly;
    if (answer == allCode)
        co_return LiveRegenChoice::all;
    // Cancel, Escape and closing the window end with code 0, which matches neither choice.
    co_return std::nullopt;
}
