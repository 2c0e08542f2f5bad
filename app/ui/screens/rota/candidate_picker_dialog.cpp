/*
 * Offers the workers and actions for one slot and reports the choice by signal. The constructor
 * derives the action rows from the slot's state and fills the list from the entries it is given;
 * CandidateModel exposes them through roles and CandidateRowDelegate paints those. A clicked
 * worker goes to choose(), which awaits the override step first where the entry calls for one,
 * while an action row is answered by the handler set in addAction(). Both close the dialog before
 * they emit, so a receiver can open another dialog at once.
 */
#include "app/ui/screens/rota/candidate_picker_dialog.h"

#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/theme/shell_icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QLayout>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyledItemDelegate>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The model and the delegate meet only through these numbers, so each role needs an offset of its
// own.
constexpr int pickerBlockedRole = RecordTableRoles::firstCustomRole;
constexpr int pickerOverridableRole = RecordTableRoles::firstCustomRole + 1;
constexpr int pickerSubtitleRole = RecordTableRoles::firstCustomRole + 2;
constexpr int pickerColorRole = RecordTableRoles::firstCustomRole + 3;
constexpr int pickerTotalRole = RecordTableRoles::firstCustomRole + 4;
// A function rather than a constant, so the colour is read from the current theme each time it is
// needed.
QColor pickerRed()
{
    return ShellTheme::current().rotaBlock;
}
QColor pickerGrey()
{
    return ShellTheme::current().neutral;
}

/// A dense candidate row: a round initial, the name over the score summary (or the block in pickerRed), and
/// the total at the end (or a pickerRed edit-note or no-entry mark for a blocked entry).
class CandidateRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The fixed height is what lets the list declare uniform item sizes; a height that varied
        // by row would break its layout.
        return {option.rect.width(), 52};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        const bool blocked = index.data(pickerBlockedRole).toBool();
        // This comes from the model's flags, so a blocked entry that can be overridden keeps its
        // hover fill and normal name colour, while its subtitle and mark are still red.
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (enabled && (option.state & QStyle::State_MouseOver))
            painter->fillRect(option.rect, c.surfaceVariant);
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        const QRectF avatar(r.left(), r.center().y() - 14, 28, 28);
        painter->setPen(Qt::NoPen);
        // The stored number is read as alpha, red, green and blue. An opaque colour such as
        // 0xFF336699 lies above the signed 32-bit limit, hence the 64-bit read before it is
        // narrowed.
        const QColor own = blocked ? pickerGrey() : QColor::fromRgba(QRgb(index.data(pickerColorRole).toLongLong()));
        painter->setBrush(own);
        painter->drawEllipse(avatar);
        const QString name = index.data(Qt::DisplayRole).toString();
        QFont small = option.font;
        small.setPointSizeF(9);
        painter->setFont(small);
        // A worker without a name still gets a mark in the circle. The ink is worked out from the
        // fill, so it follows the grey of a blocked entry too.
        paintInkText(painter, avatar.toRect(), Qt::AlignCenter, name.isEmpty() ? u"?"_s : name.left(1), inkOn(own));

        const int trailingWidth = 48;
        // The 40 covers the circle of 28 and a gap of 12. A row 460 wide leaves 436 inside the
        // margins, and 436 - 40 - 48 gives 348 for the texts.
        const QRect texts(int(avatar.right()) + 12, r.top() + 6, r.width() - 40 - trailingWidth, r.height() - 12);
        painter->setFont(option.font);
        painter->setPen(enabled ? c.text : c.subdued);
        // The text area is 52 - 12 = 40 high: the name is centred in the upper 20, and the
        // subtitle below starts at 20 - 2 = 18, which draws the two lines together.
        painter->drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(name, Qt::ElideRight, texts.width()));
        QFont tiny = option.font;
        tiny.setPointSizeF(8);
        painter->setFont(tiny);
        painter->setPen(blocked ? pickerRed() : c.subdued);
        const QString subtitle = index.data(pickerSubtitleRole).toString();
        painter->drawText(texts.adjusted(0, texts.height() / 2 - 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(tiny).elidedText(subtitle, Qt::ElideRight, texts.width() * 2 - 40));

        const QRect trailing(r.right() - trailingWidth, r.top(), trailingWidth, r.height());
        if (blocked) {
            const QString glyph = index.data(pickerOverridableRole).toBool() ? u"edit"_s : u"timer_off"_s;
            const QPixmap icon = ShellIcons::pixmap(glyph, pickerRed(), 16, painter->device()->devicePixelRatioF());
            painter->drawPixmap(trailing.right() - 16, trailing.center().y() - 8, icon);
        } else {
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(c.text);
            painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, index.data(pickerTotalRole).toString());
        }
        painter->restore();
    }
};

/// The candidates; a blocked entry that cannot be overridden is not enabled.
class CandidateModel final : public RecordTableModel<CandidateEntry>
{
public:
    explicit CandidateModel(QObject *parent)
        : RecordTableModel<CandidateEntry>(
            [](const CandidateEntry &e) { return e.emp.id(); },
            {{u"Name"_s, [](const CandidateEntry &e) { return QVariant(e.emp.name()); }}}, parent)
    {
        setRoleData(pickerBlockedRole, [](const CandidateEntry &e) { return QVariant(e.isBlocked()); });
        setRoleData(pickerOverridableRole, [](const CandidateEntry &e) { return QVariant(e.overridable); });
        // One role carries either text, the validation message of a blocked entry or the score
        // summary of a free one, so the delegate need not choose.
        setRoleData(pickerSubtitleRole, [](const CandidateEntry &e) {
            return QVariant(e.isBlocked() ? e.validation.message : e.score.summary());
        });
        setRoleData(pickerColorRole, [](const CandidateEntry &e) { return QVariant(e.emp.colorValue()); });
        setRoleData(pickerTotalRole,
                    [](const CandidateEntry &e) { return QVariant(QString::number(e.score.total())); });
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const CandidateEntry &e = at(index.row());
        // A view emits no click for an item that is not enabled, so a hard-blocked worker cannot
        // be picked with the mouse. choose() repeats the test for callers that pass a row
        // directly.
        return (!e.isBlocked() || e.overridable) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
};

/// An action row: a flat button whose face is a layout of glyph, title and wrapped explainer. Its size follows
/// that layout, so a long explainer makes the row taller instead of being cut off.
class PickerActionButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // The button has no text or icon of its own, so the inherited hint would ignore the labels
    // laid out on its face.
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        // The explainer wraps into more lines as the width shrinks, and the height follows; the
        // minimum set by addAction() remains the floor.
        return layout() ? std::max(minimumHeight(), layout()->totalHeightForWidth(width))
                        : QPushButton::heightForWidth(width);
    }
};

} // namespace

CandidatePickerDialog::CandidatePickerDialog(CandidatePickerSlot slot, QList<CandidateEntry> entries,
                                             OverrideAdjustment overrideAdjustment, QWidget *parent)
    : QDialog(parent)
    , m_slot(std::move(slot))
    , m_entries(std::move(entries))
    , m_override(std::move(overrideAdjustment))
    , m_list(new QListView(this))
    , m_model(new CandidateModel(this))
{
    setObjectName(u"candidatePicker"_s);
    // Read from m_slot, because the constructor's parameter has already been moved from.
    const QString title = u"Assign \u2014 "_s + m_slot.label;
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(4);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(u"candidatePickerTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    // Plain text keeps a label that contains markup characters from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    column->addWidget(heading);

    auto *body = new QWidget(this);
    // With the width fixed, the explainers wrap at one known width and the row heights can be
    // settled from it.
    body->setFixedWidth(460);
    body->setMinimumHeight(500); // the rows take what they need; the candidate list the rest
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(body);
    setLayout(column);
    // Passing no action yields a disabled row, whose subtitle then tells the user why it is
    // unavailable.
    const auto add = [&](const QString &key, const QString &icon, bool danger, const QString &rowTitle,
                         const QString &subtitle, std::optional<Action> action) {
        rows->addWidget(addAction(key, icon, danger, rowTitle, subtitle, action));
    };
    add(u"shift-type-override-action"_s, u"dark_mode"_s, false, u"Change this shift's type"_s,
        m_slot.shiftTypeOverride ? u"Currently overridden to "_s + *m_slot.shiftTypeOverride + u"."_s
                                 : u"Record a one-off waking night, sleep-in or on-call for this shift only, without "
                                   "changing the pattern."_s,
        Action::shiftTypeOverride);
    // There are three outcomes: a published shift can be offered, a filled but unpublished slot
    // asks for a save, and an empty one asks to be filled and saved first.
    if (m_slot.noPublishedShift)
        add(u"offer-shift-action"_s, u"campaign"_s, false, u"Offer this shift"_s,
            m_slot.current ? u"This shift isn't on the published rota yet, so it can't be offered to other staff. "
                             u"Save the rota to publish it first."_s
                           : u"No shift is published for this position, so there is nothing to offer. Fill it and "
                             u"save the rota first."_s,
            std::nullopt);
    else
        add(u"offer-shift-action"_s, u"campaign"_s, false, u"Offer this shift"_s,
            u"Broadcast or target this shift to other staff via the scheduling service."_s, Action::offerShift);
    add(u"open-shift-offers-action"_s, u"campaign"_s, false, u"Offers on this shift"_s,
        u"See any offer standing against this shift, and withdraw one that has not been claimed."_s,
        Action::openShiftOffers);
    // Both conditions must hold: periods are recorded by a worker, so an empty slot has no such
    // row. The sleep-in flag only changes the icon and the wording, not the action emitted.
    if (m_slot.current && m_slot.hasWorkingPeriods)
        add(u"awake-periods-action"_s, m_slot.sleepIn ? u"dark_mode"_s : u"phone"_s, false,
            m_slot.sleepIn ? u"Awake periods on this sleep-in"_s : u"Call-outs on this on-call shift"_s,
            m_slot.sleepIn ? u"Review, correct or remove what the carer recorded. These minutes decide sleep-in pay."_s
                           : u"Review, correct or remove what the carer recorded. These minutes are what an on-call "
                             "shift is paid for."_s,
            Action::awakePeriods);
    rows->addWidget(dividerLine(body));
    // A filled slot gets exactly one of the next two rows, the live one outside draft mode and the
    // disabled one within it. An empty slot gets neither.
    if (m_slot.current && !m_slot.draftMode)
        add(u"cancel-shift-action"_s, u"event"_s, true, u"Cancel, shorten or move this shift"_s,
            u"Records the notice given, for the ERA 2025 cancellation register."_s, Action::cancelShift);
    if (m_slot.current && m_slot.draftMode)
        add(u"cancel-shift-disabled"_s, u"event"_s, false, u"Cancel, shorten or move this shift"_s,
            u"Only a published shift can be cancelled \u2014 a draft was never offered to anyone, so there is no "
            "notice to record. Remove it from the draft instead."_s,
            std::nullopt);
    rows->addWidget(dividerLine(body));
    if (m_slot.current)
        add(u"remove-staff-action"_s, u"person"_s, true, u"Remove "_s + m_slot.current->name(), {},
            Action::removeStaff);
    rows->addWidget(dividerLine(body));

    m_list->setObjectName(u"candidateList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CandidateRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(u"Staff for this slot"_s);
    // choose() uses the clicked row number as an index into m_entries, so the model must keep this
    // order. A sorting proxy between the list and the model would assign the wrong worker.
    m_model->setRecords(m_entries);
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            choose(index.row());
    });
    rows->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"candidatePickerCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
}

CandidatePickerDialog::~CandidatePickerDialog() = default;

QPushButton *CandidatePickerDialog::addAction(const QString &key, const QString &icon, bool danger,
                                              const QString &title, const QString &subtitle,
                                              std::optional<Action> action)
{
    auto *button = new PickerActionButton(this);
    button->setObjectName(key);
    button->setProperty("role", u"listRow"_s);
    button->setEnabled(action.has_value());
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    const ShellColors c = ShellTheme::current();
    auto *glyph = new QLabel(button);
    // Danger wins over the other colours; apart from that, a row without an action has a subdued
    // icon to match its disabled state.
    glyph->setPixmap(
        ShellIcons::pixmap(icon, danger ? pickerRed() : (action ? c.text : c.subdued), 20, devicePixelRatioF()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto *titleLabel = new QLabel(title, button);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setProperty("role", u"semibold"_s);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, button);
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        sub->setProperty("role", u"note"_s);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // The labels cover the button's face, so mouse events must pass through them to reach the
    // button. This has to run after the last label is created, or that one would be missed.
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A row with only a title, such as the one that removes the worker, needs 40; one with an
    // explainer starts at 56 and may grow.
    button->setMinimumHeight(subtitle.isEmpty() ? 40 : 56);
    // The vertical policy makes the size hint the least height, so the layout does not squeeze a
    // wrapped explainer to make room for the list.
    QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grows.setHeightForWidth(true);
    button->setSizePolicy(grows);
    if (action) {
        const Action chosen = *action;
        connect(button, &QPushButton::clicked, this, [this, chosen] {
            accept(); // closed before the action starts: at most one of the slot's dialogs is open
            Q_EMIT actionChosen(chosen);
        });
    }
    return button;
}

QPushButton *CandidatePickerDialog::actionRow(const QString &key) const
{
    // The search goes through all descendants, so it finds rows that the layout has moved into the
    // body widget. The result is null for a row the slot's state did not call for, such as the
    // removal row of an empty slot.
    return findChild<QPushButton *>(key);
}

QCoro::Task<void> CandidatePickerDialog::choose(int row)
{
    // m_choosing is set while an override is awaited; without this test a second click would start
    // another one beside it.
    if (row < 0 || row >= m_entries.size() || m_choosing)
        co_return;
    // The copy lives in the coroutine frame, so it remains valid during the wait even if the
    // dialog and its list are destroyed.
    const CandidateEntry entry = m_entries[row];
    if (entry.isBlocked() && !entry.overridable)
        co_return;
    QPointer<CandidatePickerDialog> self(this);
    if (entry.overridable) {
        // An overridable entry cannot be assigned without the override step, so with no handler
        // the click does nothing.
        if (!m_override)
            co_return;
        m_choosing = true;
        const bool recorded = co_await m_override(entry);
        // The dialog may have been destroyed during the wait, so this test has to come before any
        // member is touched, m_choosing included.
        if (!self)
            co_return;
        // Cleared before the outcome is looked at, so after an abandoned override the user can
        // pick again.
        m_choosing = false;
        if (!recorded)
            co_return; // abandoned or failed: the picker stays open and nothing is assigned
    }
    // The user may have dismissed the dialog while the override step was open, and a dismissed
    // picker must not assign anyone. It also means that a call on a dialog not yet shown assigns
    // nothing.
    if (!isVisible())
        co_return;
    accept();
    Q_EMIT assignChosen(entry.emp);
}
