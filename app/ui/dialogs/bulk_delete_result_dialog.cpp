/*
 * Shows the outcome of a bulk delete as a title, a summary, optional notes and a scrolling list
 * with one row per entry in `result.results`. The constructor builds it all from its arguments and
 * stores none of them, so the window is a snapshot that later changes don't reach. The helpers
 * above it choose each row's icon, colour and name. The coroutine at the end creates the dialog,
 * opens it and resumes its caller after it closes.
 */
#include "app/ui/dialogs/bulk_delete_result_dialog.h"
#include "app/ui/widgets/dialog_await.h"

#include "app/models/staff_client_results.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

struct BulkDeleteRowLook
{
    QString icon;
    QColor color;
};

// The checks run in order and the first match wins. An item that is neither deleted, blocked nor
// not found falls through to the error look, so an unexpected status shows as a failure and not as
// a success.
BulkDeleteRowLook bulkDeleteRowLook(const BulkDeleteResultItem &item, const ShellColors &colors)
{
    if (item.isDeleted())
        return {u"check_circle"_s, colors.success};
    if (item.isBlocked())
        return {u"lock"_s, colors.warning};
    if (item.isNotFound())
        return {u"help"_s, colors.subdued};
    return {u"error"_s, colors.error};
}

// Tries the item's own name, then the lookup by id, then a fixed text. An empty string counts as
// no name at both steps, so a row is never left without a label.
QString bulkDeleteRowName(const BulkDeleteResultItem &item, const BulkDeleteNameLookup &lookup)
{
    if (item.name && !item.name->isEmpty())
        return *item.name;
    // An empty std::function throws when called, and the default `nameLookup` of
    // showBulkDeleteResultDialog is one.
    if (lookup) {
        const std::optional<QString> found = lookup(item.id);
        if (found && !found->isEmpty())
            return *found;
    }
    return u"Unknown record"_s;
}

} // namespace

QString bulkDeleteSummary(const BulkDeleteResult &result)
{
    // The deleted count stays even at 0, so the line is never empty: 0 deleted, 2 blocked and 0
    // not found give "0 deleted · 2 kept". The numbers come from the result's counters, not from
    // its rows, and rows with other errors add no piece.
    QStringList pieces{QString::number(result.deletedCount) + u" deleted"_s};
    if (result.blockedCount > 0)
        pieces << QString::number(result.blockedCount) + u" kept"_s;
    if (result.notFoundCount > 0)
        pieces << QString::number(result.notFoundCount) + u" already gone"_s;
    return pieces.join(u" · "_s);
}

// The references need to live only for the constructor call: the lookup is called while the rows
// are built and the texts are handed to the labels.
BulkDeleteResultDialog::BulkDeleteResultDialog(const QString &title, const BulkDeleteResult &result,
                                               const QString &blockedExplanation,
                                               const BulkDeleteNameLookup &nameLookup, QWidget *parent,
                                               const BulkDeleteLocalFailures &localFailures)
    : QDialog(parent)
{
    setObjectName(u"bulkDeleteResultDialog"_s);
    setWindowTitle(title);
    setFixedWidth(420);
    const ShellColors colors = ShellTheme::current();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"bulkDeleteTitle"_s);
    titleLabel->setWordWrap(true);
    titleLabel->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(titleLabel);

    auto *summary = new QLabel(bulkDeleteSummary(result), this);
    summary->setObjectName(u"bulkDeleteSummary"_s);
    summary->setProperty("role", u"bold"_s);
    layout->addWidget(summary);

    // Counts the whole hash, so an id without a row in the result is included here although no row
    // shows its reason.
    if (!localFailures.isEmpty()) {
        const qsizetype n = localFailures.size();
        auto *local = new QLabel(QString::number(n)
                                     + (n == 1 ? u" record was deleted on the server but is still in this app."_s
                                               : u" records were deleted on the server but are still in this app."_s),
                                 this);
        local->setObjectName(u"bulkDeleteLocalSummary"_s);
        local->setWordWrap(true);
        local->setProperty("role", u"error"_s);
        layout->addWidget(local);
    }

    if (result.blockedCount > 0) {
        auto *explanation = new QLabel(blockedExplanation, this);
        explanation->setObjectName(u"bulkDeleteExplanation"_s);
        explanation->setWordWrap(true);
        // QLabel guesses the format by default and could render text that looks like HTML; plain
        // text shows it literally.
        explanation->setTextFormat(Qt::PlainText);
        explanation->setProperty("role", u"note"_s);
        layout->addWidget(explanation);
    }

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"bulkDeleteScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false); // the dialog's surface shows through
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(8);
    for (const BulkDeleteResultItem &item : result.results) {
        // One find gives both the test and the reason text used further down.
        const auto localFailure = localFailures.constFind(item.id);
        const bool failedHere = localFailure != localFailures.cend();
        // A local failure overrides the status look, so a record the server deleted but this app
        // still holds gets the error icon and not the check mark.
        const BulkDeleteRowLook look =
            failedHere ? BulkDeleteRowLook{u"error"_s, colors.error} : bulkDeleteRowLook(item, colors);
        auto *row = new QWidget(list);
        row->setObjectName(u"bulkDeleteRow"_s);
        // Carries the item's own status even when a local failure has changed the icon.
        row->setProperty("status", item.status);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setObjectName(u"bulkDeleteRowIcon"_s);
        icon->setProperty("icon", look.icon);
        // Rendered for the screen's pixel ratio at the time of building, so the 20 px icon stays
        // sharp on high-density displays.
        icon->setPixmap(ShellIcons::pixmap(look.icon, look.color, 20, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        icon->setFixedWidth(22);
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *name = new QLabel(bulkDeleteRowName(item, nameLookup), row);
        name->setObjectName(u"bulkDeleteRowName"_s);
        name->setWordWrap(true);
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        // A deleted item's error text is left out. This test and the local failure below are
        // independent, so a row can show both lines.
        if (!item.isDeleted() && item.error && !item.error->isEmpty()) {
            auto *error = new QLabel(*item.error, row);
            error->setObjectName(u"bulkDeleteRowError"_s);
            error->setWordWrap(true);
            error->setTextFormat(Qt::PlainText);
            error->setProperty("role", u"note"_s);
            texts->addWidget(error);
        }
        if (failedHere) {
            // The iterator may be dereferenced only under `failedHere`; otherwise it is the end
            // iterator.
            auto *error = new QLabel(u"Not removed from this app: "_s + *localFailure, row);
            error->setObjectName(u"bulkDeleteRowLocalError"_s);
            error->setWordWrap(true);
            error->setTextFormat(Qt::PlainText);
            error->setProperty("role", u"note"_s);
            texts->addWidget(error);
        }
        rowLayout->addLayout(texts, 1);
        rows->addWidget(row);
    }
    // Takes up spare height, so a few rows stay together at the top.
    rows->addStretch();
    scroll->setWidget(list);
    // Must follow setWidget(), which switches the widget's background filling on; done earlier, it
    // would be undone and the list would cover the dialog's surface.
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"bulkDeleteClose"_s);
    close->setProperty("variant", u"text"_s);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Short results take their natural height; long ones scroll inside a window-sized dialog.
    list->adjustSize();
    // A list 150 px high asks for 150 and one of 900 px for 420, with the rest reached by
    // scrolling.
    scroll->setMinimumHeight(qMin(list->sizeHint().height(), 420));
}

// The arguments are taken by value so that the coroutine owns them and doesn't depend on objects
// of the caller across the suspension.
QCoro::Task<void> showBulkDeleteResultDialog(QWidget *parent, QString title, BulkDeleteResult result,
                                             QString blockedExplanation, BulkDeleteNameLookup nameLookup,
                                             BulkDeleteLocalFailures localFailures)
{
    auto *dialog = new BulkDeleteResultDialog(title, result, blockedExplanation, nameLookup,
                                              parent ? parent->window() : nullptr, localFailures);
    co_await DialogAwait::openAndAwait(dialog);
}
