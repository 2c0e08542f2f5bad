/*
 * Shows the edit history of one note as a list of cards and prints it as a PDF. A load fetches the
 * entries from the source; showEntries keeps them, turns each into a row with rowFor and hands the
 * rows to the model, from which the delegate paints. A click on a card flips its key in m_open and
 * rebuilds the rows from the kept entries, without another fetch. Printing works from the same
 * kept entries, so it has nothing to do until a load has succeeded.
 */
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"

#include "app/services/core/care_notes/handover_note_detail_rows.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/handover_note_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/care_notes/handover_note_widgets.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"

#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

using AuditRow = HandoverAuditRow;

// Lies clear of the roles of the notes log, which take the offsets 70 to 78 from the same base.
constexpr int kAuditRole = RecordTableRoles::firstCustomRole + 90;
constexpr int kAuditPad = 16;
constexpr int kAuditLabelColumn = 140;

QString auditTime(const QDateTime &at)
{
    return DateText::format(at.toLocalTime(), DateText::DateTimePadded, DateText::British);
}

/// Paints the history cards (no widget per entry) and measures them with the same steps.
class HandoverAuditDelegate final : public QStyledItemDelegate
{
public:
    explicit HandoverAuditDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = m_view->viewport()->width();
        // Without a painter the same steps only measure. The rectangle can have no height because
        // run uses just its top, left and width.
        return {width, run(nullptr, option, index, QRect(0, 0, width, 0))};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        run(painter, option, index, option.rect);
    }

private:
    // Lays the card out from its top; paints when given a painter; answers its height.
    int run(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, const QRect &r) const
    {
        const AuditRow row = index.data(kAuditRole).value<AuditRow>();
        const ShellColors &c = ShellTheme::current();
        QFont base = option.font;
        QFont bold = base;
        bold.setBold(true);
        QFont small = base;
        small.setPointSizeF(base.pointSizeF() * 0.88);
        const QRect card = r.adjusted(8, 4, -8, -4);
        const int left = card.left() + kAuditPad;
        const int width = card.width() - 2 * kAuditPad;
        int y = card.top() + 12;
        // Draws at the current y, which it captures by reference, and returns the wrapped height
        // without moving y. The caller has to add that height, plus its own gap, before the next
        // piece of text.
        const auto text = [&](const QFont &font, const QColor &colour, int x, int w, const QString &t, int flags = 0) {
            const QFontMetrics fm(font);
            const QRect box = fm.boundingRect(QRect(x, y, w, 10000), Qt::TextWordWrap | flags, t);
            if (p) {
                p->setFont(font);
                p->setPen(colour);
                p->drawText(QRect(x, y, w, box.height()), Qt::TextWordWrap | flags, t);
            }
            return box.height();
        };
        if (p) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
        }
        // Header: icon, title, and the time at the right.
        const QFontMetrics bfm(bold);
        const QString stamp = row.time;
        const int timeWidth = QFontMetrics(small).horizontalAdvance(stamp);
        if (p) {
            const QPixmap icon = ShellIcons::pixmap(row.icon, c.subdued, 18, p->device()->devicePixelRatioF());
            p->drawPixmap(left, y, 18, 18, icon);
        }
        // The title wraps in what is left between the icon column of 26 and the time with its gap
        // of 12: in a card 400 wide inside its padding, a time of 90 leaves 272.
        const int titleHeight = text(bold, c.text, left + 26, width - 26 - timeWidth - 12, row.title);
        if (p) {
            p->setFont(small);
            p->setPen(c.subdued);
            p->drawText(QRect(card.right() - kAuditPad - timeWidth, y, timeWidth, bfm.height()), Qt::AlignRight, stamp);
        }
        // A title lower than the icon still clears its 18 pixels.
        y += std::max(titleHeight, 18) + 4;
        y += text(small, c.subdued, left, width, row.actor) + 6;
        for (int i = 0; i < row.lines.size(); ++i) {
            const bool first = i == 0;
            // Only the first line can have the normal size and dark colour, and only when the row
            // asks for it; the rest are small and subdued.
            y += text(first && row.firstLineDark ? base : small, first && row.firstLineDark ? c.text : c.subdued, left,
                      width, row.lines.at(i))
                 + 3;
        }
        // An entry without earlier content gets no heading, so toggling its card changes nothing
        // that can be seen.
        if (!row.previous.isEmpty()) {
            const QString heading = (row.expanded ? u"\u25BE "_s : u"\u25B8 "_s) + u"Previous content"_s;
            y += text(bold, c.primary, left, width, heading) + 6;
            if (row.expanded) {
                for (const auto &[label, value] : row.previous) {
                    // Label and value start at the same height and the taller one sets the next
                    // row: heights of 20 and 54 move y on by 58.
                    const int top = y;
                    const int h1 = text(small, c.subdued, left, kAuditLabelColumn - 8, label);
                    y = top;
                    const int h2 = text(base, c.text, left + kAuditLabelColumn, width - kAuditLabelColumn, value);
                    y = top + std::max(h1, h2) + 4;
                }
            }
        }
        y += 8;
        // The 4 added here is the margin under the card, to match the 4 above it. If y ends 100
        // below the top of the row, the row is 104 high and the outline runs from 4 to 100.
        const int height = y - r.top() + 4;
        if (p) {
            // The outline comes last because the height is known only now, and it has no fill,
            // which would cover the text already drawn. The half pixel inset keeps the one pixel
            // line sharp.
            p->setPen(QPen(c.outline, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card.left(), card.top(), card.width(), height - 8).adjusted(0.5, 0.5, -0.5, -0.5),
                               8, 8);
            p->restore();
        }
        return height;
    }

    QListView *m_view;
};

// The id is captured by value, so the function can be called after auditFetch has returned. The
// source is a plain pointer and has to outlive the load.
std::function<QCoro::Task<QList<HandoverNoteAuditEntryModel>>()> auditFetch(HandoverNoteSource *source, QString id)
{
    return [source, id]() { return source->auditLog(id); };
}

ScreenAction::Printer auditPrinter(HandoverNoteSource *source)
{
    return [source](PdfReportRequest request, QString fileName) {
        return source->printReport(std::move(request), std::move(fileName));
    };
}

} // namespace

// Turns one entry into what its card shows, leaving the expanded flag for showEntries to set. An
// action type that is not known here keeps the history icon and appears as its raw text.
HandoverAuditRow HandoverNoteAuditScreen::rowFor(const HandoverNoteAuditEntryModel &e)
{
    AuditRow row;
    row.key = e.id;
    row.time = auditTime(e.occurredAt);
    if (e.actionType == u"edited"_s) {
        row.icon = u"edit"_s;
        row.title = u"Edited"_s;
    } else if (e.actionType == u"deleted"_s) {
        row.icon = u"delete"_s;
        row.title = u"Deleted"_s;
    } else if (e.actionType == u"ai_summarised"_s) {
        row.icon = u"auto_awesome"_s;
        row.title = u"Sent to AI for summarisation"_s;
    } else {
        row.icon = u"history"_s;
        row.title = e.actionType;
    }
    const QString label = HandoverNoteDisplay::authorLabel(e.actorType);
    const QString name = e.actorName.value_or(QString());
    // Both branches are made QString because the two concatenations can have different types when
    // Qt builds strings lazily. A missing name and an empty one are treated alike.
    row.actor = !name.isEmpty() ? QString(name + u" ("_s + label + u")"_s) : QString(u"By a "_s + label);
    const handover_detail::AuditDetails details = handover_detail::auditDetails(e);
    row.firstLineDark = details.firstLineDark;
    row.lines << details.lines;
    row.previous = details.previous;
    return row;
}

HandoverNoteAuditScreen::HandoverNoteAuditScreen(QString noteId, HandoverNoteType kind, QString noteTypeKey,
                                                 HandoverNoteSource *source, QWidget *parent)
    : ShellScreen(parent)
    , m_source(source ? *source : HandoverNoteSource::standard())
    , m_noteId(std::move(noteId))
    , m_kind(kind)
    , m_noteTypeKey(std::move(noteTypeKey))
    , m_print(new BusyAction(u"print"_s, u"Print history"_s, this))
    , m_list(new QListView())
    , m_model(new RecordTableModel<AuditRow>([](const AuditRow &r) { return r.key; },
                                             {{u"Entry"_s, [](const AuditRow &r) { return QVariant(r.title); }}}, this))
{
    setObjectName(u"handoverNoteAudit"_s);
    setMayLiveOutsideShell(true);
    setScreenTitle(u"Edit History"_s);
    m_print->setObjectName(u"print-note-audit"_s);
    // Printing stays off until showEntries has entries to print.
    m_print->setAvailable(false);
    connect(m_print, &QAction::triggered, this, [this] { printHistory(); });
    setScreenActions({m_print});

    m_model->setRoleData(kAuditRole, [](const AuditRow &r) { return QVariant::fromValue(r); });
    m_list->setObjectName(u"noteAuditList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HandoverAuditDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Card heights depend on the wrapping, and so on the viewport width; a resize has to lay the
    // rows out again.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const int row = index.row();
        // toggle replaces the records of the model, so it waits until the view has finished
        // handling the click. The plain row number is passed on because a model index may not stay
        // valid until then, and having the screen as context drops the call if the screen is
        // destroyed first.
        QTimer::singleShot(0, this, [this, row] { toggle(row); });
    });
    const QString label = HandoverNoteDisplay::typeLabelForKind(m_kind, m_noteTypeKey);
    m_load = new ScreenLoad(
        m_list, {.emptyIcon = u"history"_s, .emptyTitle = u"No edits recorded for this "_s + label + u" yet."_s}, this);
    m_load->setRetry([this] { reload(); });
    bodyLayout()->addWidget(m_load, 1);
    // Comes last because the load uses m_load, the model and the print action, all of which must
    // be set up by now.
    reload();
}

HandoverNoteAuditScreen::~HandoverNoteAuditScreen() = default;

QCoro::Task<void> HandoverNoteAuditScreen::openOver(QWidget *host, QString noteId, HandoverNoteType kind,
                                                    QString noteTypeKey, HandoverNoteSource *source)
{
    auto *screen = new HandoverNoteAuditScreen(std::move(noteId), kind, std::move(noteTypeKey), source);
    PageOver::addBackButton(screen);
    co_await PageOver::openWithOwnBar(host, screen);
}

void HandoverNoteAuditScreen::reload()
{
    m_load->load<QList<HandoverNoteAuditEntryModel>>(
        auditFetch(&m_source, m_noteId),
        [this](QList<HandoverNoteAuditEntryModel> entries) {
            // An empty history goes through here too: it is stored and enables printing, which
            // then gives a report saying that nothing was changed. The returned value tells the
            // load whether there are entries to show.
            showEntries(entries);
            return !entries.isEmpty();
        },
        u"Could not load a note's edit history"_s);
}

void HandoverNoteAuditScreen::showEntries(const QList<HandoverNoteAuditEntryModel> &entries)
{
    // When toggle calls this, the argument is the list inside m_entries itself; assigning a QList
    // to itself leaves it unchanged, and the loop below can still read it.
    m_entries = entries;
    QList<AuditRow> rows;
    rows.reserve(entries.size());
    for (const HandoverNoteAuditEntryModel &e : entries) {
        AuditRow row = rowFor(e);
        // Open cards are remembered by entry id rather than by row, so they stay open when a
        // reload adds entries or moves them.
        row.expanded = m_open.contains(row.key);
        rows << row;
    }
    m_model->setRecords(rows);
    // Toggling a card during a print run also comes through here and must not switch the action
    // back on.
    m_print->setAvailable(!m_printing);
}

void HandoverNoteAuditScreen::toggle(int row)
{
    // The call was put off by a turn of the event loop, so the row may no longer exist in the
    // model.
    if (row < 0 || row >= m_model->rowCount() || !m_entries)
        return;
    const QString key = m_model->at(row).key;
    // QSet::remove answers false when the key was not there, which means that the card was closed
    // and is now to be opened.
    if (!m_open.remove(key))
        m_open.insert(key);
    showEntries(*m_entries);
}

QCoro::Task<void> HandoverNoteAuditScreen::printHistory()
{
    if (!m_entries || m_printing)
        co_return;
    // The screen can be closed and destroyed while the print is awaited. The guard is taken before
    // the wait and checked after it, before a member is touched again.
    QPointer<HandoverNoteAuditScreen> self(this);
    m_printing = true;
    const QList<HandoverNoteAuditEntryModel> entries = *m_entries;
    PdfReportRequest request;
    request.title = u"Note Edit History"_s;
    request.headers = {u"When"_s, u"Action"_s, u"By"_s, u"What it said before"_s};
    // Gives "1 change" for one entry, "3 changes" for three, and a full sentence for none.
    request.subtitle =
        entries.isEmpty() ? u"No changes recorded — this note has not been edited"_s
                          : QString::number(entries.size()) + u" change"_s + (entries.size() == 1 ? QString() : u"s"_s);
    request.sections.append(
        {QString(), buildHandoverNoteAuditRows(entries, DateText::pattern(DateText::DateTimeComma))});
    request.emptyMessage = u"No changes recorded. This note has not been edited since it was written."_s;
    // The day comes from the clock of the source and is converted to local time first, so a print
    // just after local midnight carries the new date.
    const QString fileName =
        u"note-edit-history-"_s + DateText::format(m_source.now().toLocalTime().date(), DateText::IsoDay) + u".pdf"_s;
    co_await ScreenAction::printReport(
        this, std::move(request), fileName, auditPrinter(&m_source),
        {.logText = u"Could not print a note's edit history"_s, .messagePrefix = u"Could not print the history - "_s},
        m_print);
    if (!self)
        co_return;
    m_printing = false;
}
