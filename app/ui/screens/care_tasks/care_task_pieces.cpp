/*
 * Builds the read-only pieces of the tasks and checklists screens from plain values passed in by
 * the caller. Each builder creates its widgets under the given parent, which owns them, and
 * returns the outermost one for the caller to place. The two detail panels get a scroll area and
 * an empty column from one helper and fill that column from top to bottom. The panels keep no link
 * to their data, so a change needs a newly built panel, and clicks leave through callbacks copied
 * into the button connections.
 */
#include "app/ui/screens/care_tasks/care_task_pieces.h"

#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/submission_state_label.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace caretasks {

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a typed name such as
// "<b>Tea</b>" would lose its tags and turn bold. An empty role leaves the property unset.
QLabel *plain(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// A scrolling card beside the list, holding `column`.
QWidget *detailFrame(QWidget *parent, QVBoxLayout *&column, const QString &objectName)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // Lets the card follow the width of the viewport, so long labels wrap instead of being
    // scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *card = new QFrame(scroll);
    card->setProperty("role", u"card"_s);
    column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    // Hands the card to the scroll area once its layout is in place. Callers reach the card again
    // through the column's parentWidget().
    scroll->setWidget(card);
    scroll->setMinimumWidth(320);
    scroll->setMaximumWidth(440); // the list beside it keeps room for its two-line rows
    return scroll;
}

QWidget *tickRow(const TickRow &row, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QLabel(line);
    box->setPixmap(ShellIcons::icon(row.ticked ? u"check_circle"_s : u"inbox"_s,
                                    row.ticked ? ShellTheme::current().primary : ShellTheme::current().outline)
                       .pixmap(18, 18));
    // The state is shown only as a picture, so the name gives a screen reader the same
    // information.
    box->setAccessibleName(row.ticked ? u"Ticked"_s : u"Not ticked"_s);
    layout->addWidget(box);
    layout->addWidget(plain(row.text, line), 1);
    if (!row.at.isEmpty())
        layout->addWidget(plain(row.at, line, u"subdued"_s));
    return line;
}

} // namespace

// `retry` must hold a callable: an empty std::function throws when the button is clicked.
QFrame *warningCard(const QString &objectName, const QString &title, const QString &text, std::function<void()> retry,
                    QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("role", u"errorBox"_s);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout();
    texts->addWidget(plain(title, card, u"semibold"_s));
    texts->addWidget(plain(text, card));
    layout->addLayout(texts, 1);
    auto *again = new QPushButton(u"Retry"_s, card);
    // The button's name is derived from the card's: "loadError" gives "loadErrorRetry".
    again->setObjectName(objectName + u"Retry"_s);
    again->setProperty("variant", u"text"_s);
    QObject::connect(again, &QPushButton::clicked, card, [retry] { retry(); });
    layout->addWidget(again);
    return card;
}

QLabel *truncationBanner(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *band = plain(text, parent, u"warningBanner"_s);
    band->setObjectName(objectName);
    // An explicit hide keeps the band out of sight even when its parent is shown, until the caller
    // shows it.
    band->hide();
    return band;
}

void repaintRows(QAbstractItemModel *model)
{
    // Announces the first column of the top-level rows as changed, without altering data: three
    // rows give the range 0 to 2. An empty model is skipped, since its last row would be -1.
    if (model->rowCount() > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, 0));
}

QWidget *templateDetail(const QString &name, const QStringList &items, const QList<AssignmentRow> &assignments,
                        const QString &nobodyText, std::function<void()> assign, QWidget *parent,
                        const QString &chipText)
{
    QVBoxLayout *column = nullptr;
    QWidget *frame = detailFrame(parent, column, u"templateDetail"_s);
    // The frame is the scroll area, so the contents are parented to the card inside it.
    QWidget *card = column->parentWidget();
    column->addWidget(plain(name, card, u"title"_s));
    if (!chipText.isEmpty()) {
        auto *chip = plain(chipText, card, u"tag"_s);
        chip->setObjectName(u"sampleChip"_s);
        // Without wrapping, the left-aligned chip stays on one line at the width of its text.
        chip->setWordWrap(false);
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        column->addWidget(plain(QString::number(i + 1) + u".  "_s + items.at(i), card));
    column->addWidget(dividerLine(card));
    auto *applies = new QHBoxLayout();
    applies->addWidget(plain(u"Applies to"_s, card, u"semibold"_s), 1);
    auto *assignButton =
        new QPushButton(ShellIcons::icon(u"link"_s, ShellTheme::current().text), u"Assign to shifts"_s, card);
    assignButton->setObjectName(u"assignToShifts"_s);
    assignButton->setProperty("variant", u"text"_s);
    QObject::connect(assignButton, &QPushButton::clicked, card, [assign] { assign(); });
    applies->addWidget(assignButton);
    column->addLayout(applies);
    if (assignments.isEmpty())
        column->addWidget(plain(nobodyText, card, u"subdued"_s));
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        const AssignmentRow &a = assignments.at(i);
        auto *row = new QHBoxLayout();
        auto *icon = new QLabel(card);
        icon->setPixmap(ShellIcons::icon(u"link"_s, ShellTheme::current().text).pixmap(16, 16));
        row->addWidget(icon);
        auto *text = plain(a.description, card);
        // Names follow the position in the list, not an id: the second assignment gets
        // "assignmentText1" and "removeAssignment1".
        text->setObjectName(u"assignmentText%1"_s.arg(i));
        row->addWidget(text, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(u"removeAssignment%1"_s.arg(i));
        remove->setIcon(ShellIcons::icon(u"close"_s, ShellTheme::current().text));
        remove->setToolTip(u"Remove assignment"_s);
        remove->setAutoRaise(true);
        // Copied because `a` refers into the caller's list, which may be gone by the time of the
        // click.
        const auto run = a.remove;
        QObject::connect(remove, &QToolButton::clicked, card, [run] { run(); });
        row->addWidget(remove);
        column->addLayout(row);
    }
    column->addStretch(1);
    return frame;
}

// Each callback is used only when its flag, `canReopen` or `hasHistory`, is set, so it may be
// empty otherwise.
QWidget *recordDetail(const RecordDetail &detail, std::function<void()> reopen, std::function<void()> history,
                      QWidget *parent)
{
    QVBoxLayout *column = nullptr;
    QWidget *frame = detailFrame(parent, column, u"recordDetail"_s);
    QWidget *card = column->parentWidget();
    column->addWidget(plain(detail.title, card, u"title"_s));
    column->addWidget(plain(detail.subtitle, card, u"subdued"_s));
    // A record without a submission time gets no state label.
    if (detail.submittedAt)
        column->addWidget(new SubmissionStateLabel(detail.submittedAt, detail.autoSubmitted, card), 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout();
    if (detail.canReopen) {
        auto *open =
            new QPushButton(ShellIcons::icon(u"lock"_s, ShellTheme::current().text), u"Reopen for editing"_s, card);
        open->setObjectName(detail.keyStem);
        QObject::connect(open, &QPushButton::clicked, card, [reopen] { reopen(); });
        buttons->addWidget(open);
    }
    if (detail.hasHistory) {
        auto *log =
            new QPushButton(ShellIcons::icon(u"schedule"_s, ShellTheme::current().text), u"Sign-off history"_s, card);
        log->setObjectName(detail.historyKey);
        log->setProperty("variant", u"text"_s);
        QObject::connect(log, &QPushButton::clicked, card, [history] { history(); });
        buttons->addWidget(log);
    }
    // Keeps the buttons at the left, whether one or both are present.
    buttons->addStretch(1);
    column->addLayout(buttons);
    for (const TickRow &row : detail.items)
        column->addWidget(tickRow(row, card));
    // Takes up the spare height, so a short record stays at the top of the card.
    column->addStretch(1);
    return frame;
}

} // namespace caretasks
