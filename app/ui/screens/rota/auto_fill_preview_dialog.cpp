/*
 * Shows the proposals of an Auto-Fill run as a list to tick, and returns the chosen ones. show()
 * passes its arguments to showOver(), which works out the figures, waits for the short-notice
 * answers and opens AutoFillPreviewDialog. The dialog's model holds the ticks: the delegate paints
 * them and toggles them on a click or key, and selectionChanged brings the title and the Apply
 * button up to date. Applying copies the model's selection out before the dialog is deleted;
 * cancelling returns no value.
 */
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"

#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/ui/theme/shell_theme.h"
#include "app/services/rota_publish/rota_publish_coordinator.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/widgets/snack_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Sizes in pixels shared by the painting and the row height. The text starts 6 + 18 + 10 = 34
// pixels from the left edge of the row.
constexpr int previewPad = 6;
constexpr int previewCheck = 18;
constexpr int previewGap = 10;

// The factor 1.0 keeps the list's own size, so the title differs from it by weight alone.
QFont previewTitleFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 1.0);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Smaller text for the lines under the title: a 10 point base gives 8.5 points.
QFont previewSmallFont(const QFont &base, bool semiBold = false)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.85);
    if (semiBold)
        f.setWeight(QFont::DemiBold);
    return f;
}

// One dense row per proposal: a checkbox, the title, and under it the reason and the short-notice mark,
// each on one line (cut with an ellipsis; the reason in full in the tooltip). A click or Space toggles.
class AutoFillPreviewDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Adds up the same lines that paint() draws, so a line added there has to be added here too or
    // it runs into the next row. With a title of 16 pixels and small lines of 14, a row with both
    // reason and notice is 16 + 14 + 14 + 2 * 6 = 56 high, and one with neither is 28.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        int h = QFontMetrics(previewTitleFont(option.font)).height();
        const int small = QFontMetrics(previewSmallFont(option.font)).height();
        if (!index.data(AutoFillPreviewModel::ReasonRole).toString().isEmpty())
            h += small;
        if (!index.data(AutoFillPreviewModel::NoticeRole).toString().isEmpty())
            h += small;
        return {option.rect.width(), h + 2 * previewPad};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ShellColors c = ShellTheme::current();
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, c.surfaceVariant);
        QStyleOptionViewItem check = option;
        check.rect = QRect(option.rect.left() + previewPad, option.rect.top() + previewPad, previewCheck, previewCheck);
        // The row's own state is replaced, not extended, so hover or focus on the row does not
        // carry over to the look of the checkbox.
        check.state = QStyle::State_Enabled
                      | (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                               : QStyle::State_Off);
        // An option may come without a widget; the application's style then draws the checkbox.
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);

        const int left = option.rect.left() + previewPad + previewCheck + previewGap;
        // right() is the last pixel inside the rectangle, not the one after it. For a row 480 wide
        // starting at 0 that is 479, which leaves 479 - 6 - 34 = 439 for the text.
        const int width = option.rect.right() - previewPad - left;
        int y = option.rect.top() + previewPad;
        // Draws one line and moves y down by its height, so the order of the calls below is the
        // order on screen. An empty reason is skipped without a gap, and the notice moves up into
        // its place.
        const auto line = [&](const QFont &font, const QColor &colour, const QString &text) {
            const QFontMetrics fm(font);
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(text, Qt::ElideRight, width));
            y += fm.height();
        };
        line(previewTitleFont(option.font), c.text, index.data(Qt::DisplayRole).toString());
        const QString reason = index.data(AutoFillPreviewModel::ReasonRole).toString();
        if (!reason.isEmpty())
            line(previewSmallFont(option.font), c.subdued, reason);
        const QString notice = index.data(AutoFillPreviewModel::NoticeRole).toString();
        if (!notice.isEmpty())
            line(previewSmallFont(option.font, true), c.warning, notice);
        painter->restore();
    }

    // Toggles through the model directly instead of opening an editor. The position of the click
    // is not looked at, so the whole row works as the checkbox. Returning true marks the event as
    // handled; other events, such as the press before the release, return false.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        // The cast yields null for any other model, a proxy included, and the rows would then no
        // longer react.
        auto *model = qobject_cast<const AutoFillPreviewModel *>(index.model());
        if (!model)
            return false;
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                             || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Select);
        if (!click && !key)
            return false;
        // index.model() hands out a const pointer, hence the const_cast before the tick can be
        // changed.
        const_cast<AutoFillPreviewModel *>(model)->toggle(index.row());
        return true;
    }
};

QFrame *previewChip(const QString &icon, ShellIconLabel::ColorRole colour, const QString &text, const char *tone,
                    QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setProperty("role", u"figureChip"_s);
    chip->setProperty("tone", QString::fromLatin1(tone));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(new ShellIconLabel(icon, colour, 14, chip));
    auto *label = new QLabel(text, chip);
    // Plain text keeps the label from reading markup into the wording it is given.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"chipText"_s);
    row->addWidget(label);
    return chip;
}

} // namespace

// Model, list and buttons are children of the dialog and are deleted with it, so whoever needs the
// selection must take it while the dialog still exists.
AutoFillPreviewDialog::AutoFillPreviewDialog(const ScheduleResult &result,
                                             const AutoFillPreviewModel::SlotLabel &slotLabel,
                                             const QHash<QString, NoticePreviewShift> &notice,
                                             const AutoFillPreviewFacts &facts, QWidget *parent)
    : QDialog(parent)
    , m_model(new AutoFillPreviewModel(result, slotLabel, notice, this))
    , m_list(new QListView(this))
    , m_title(new QLabel(this))
    , m_apply(new QPushButton(this))
{
    setObjectName(u"autoFillPreviewDialog"_s);
    setWindowTitle(u"Auto-Fill Preview"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    m_title->setObjectName(u"autoFillPreviewTitle"_s);
    m_title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(m_title);

    auto *content = new QWidget(this);
    // The size is fixed, so the list gets whatever height the chips and the note leave and scrolls
    // within it.
    content->setFixedSize(480, 460);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The figures run on to a second row when the organisation's word for its workers makes them too wide.
    auto *chips = new FlowLayout(6, 6);
    const AutoFillReview::PreviewFigures &f = facts.figures;
    chips->addWidget(
        previewChip(u"check_circle"_s, &ShellColors::success, QString::number(f.filled) + u" filled"_s, "", content));
    // Zero unfilled slots are shown in the subdued colour; from one upwards the chip turns to the
    // error colour and tone.
    chips->addWidget(previewChip(u"warning"_s, f.unfilled == 0 ? &ShellColors::subdued : &ShellColors::error,
                                 QString::number(f.unfilled) + u" unfilled"_s, f.unfilled == 0 ? "" : "error",
                                 content));
    chips->addWidget(previewChip(u"people"_s, &ShellColors::primary,
                                 QString::number(f.regularPercent) + u"% regular "_s + facts.workersLower, "",
                                 content));
    if (facts.shortNotice > 0)
        chips->addWidget(previewChip(u"notifications"_s, &ShellColors::warning,
                                     QString::number(facts.shortNotice) + u" at short notice"_s, "warning", content));
    column->addLayout(chips);
    // Both conditions are needed: the note explains the short-notice chip, and the threshold is
    // dereferenced in its text.
    if (facts.shortNotice > 0 && facts.thresholdHours) {
        auto *lawful = new QLabel(u"Short notice is lawful — it has to be recorded and the worker compensated, which "
                                  u"happens when you publish. Measured against this organisation’s configured "_s
                                      + QString::number(*facts.thresholdHours) + u" hours. "_s + facts.defaultsBasis,
                                  content);
        lawful->setObjectName(u"autoFillPreviewLawful"_s);
        lawful->setTextFormat(Qt::PlainText);
        lawful->setWordWrap(true);
        lawful->setProperty("role", u"note"_s);
        column->addWidget(lawful);
    }
    m_list->setObjectName(u"autoFillPreviewList"_s);
    m_list->setProperty("role", u"previewRows"_s);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is given as its parent to have
    // it deleted.
    m_list->setItemDelegate(new AutoFillPreviewDelegate(m_list));
    m_list->setMouseTracking(true);
    // Ticks in the model are the choice here; a highlighted selection beside them would suggest a
    // second one.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    column->addWidget(m_list, 1);
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout();
    auto *toggle = new QPushButton(u"Toggle all"_s, this);
    toggle->setObjectName(u"autoFillPreviewToggleAll"_s);
    toggle->setProperty("variant", u"text"_s);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"autoFillPreviewCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    m_apply->setObjectName(u"autoFillPreviewApply"_s);
    m_apply->setProperty("variant", u"filled"_s);
    buttons->addWidget(toggle);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);

    connect(toggle, &QPushButton::clicked, m_model, &AutoFillPreviewModel::toggleAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    // The one path by which title and button learn of a change, whether it came from a row or from
    // "Toggle all".
    connect(m_model, &AutoFillPreviewModel::selectionChanged, this, &AutoFillPreviewDialog::refresh);
    // No change has been signalled yet, so the first title and button text are set here.
    refresh();
}

// With 3 of 5 ticked the title reads "Auto-Fill Preview (3 of 5 selected)" and the button "Apply
// 3". At 0 the button is disabled, so an empty choice cannot be applied by pressing it.
void AutoFillPreviewDialog::refresh()
{
    const qsizetype selected = m_model->selectedCount();
    m_title->setText(u"Auto-Fill Preview ("_s + QString::number(selected) + u" of "_s
                     + QString::number(m_model->rowCount()) + u" selected)"_s);
    m_apply->setText(u"Apply "_s + QString::number(selected));
    m_apply->setEnabled(selected > 0);
}

namespace AutoFillPreview {

namespace {

// Returns no value when there are no proposals, when the screen has gone or when the user cancels.
// The lists are held by value across the waits, but api and service are references, so the caller
// must keep both alive until the task has finished.
QCoro::Task<std::optional<QMap<QString, EmployeeModel>>> showOver(QPointer<QWidget> screen, RotaApiRota &api,
                                                                  RotaApiService &service, ScheduleResult result,
                                                                  QList<ServiceUserModel> clients,
                                                                  AutoFillPreviewModel::SlotLabel slotLabel)
{
    if (result.proposals.isEmpty()) {
        if (screen)
            SnackBar::show(screen, u"Auto-Fill found no slots to fill"_s);
        co_return std::nullopt;
    }
    AutoFillPreviewFacts facts;
    facts.figures = AutoFillReview::previewFigures(result, clients);
    facts.workersLower = SectorVocabulary::instance().workerPluralLower();
    const QMap<QString, NoticePreviewResult> answers =
        co_await RotaPublish::fetchNoticePreview(api, service, result.proposals);
    // The screen may have been closed during the fetch, and its window is needed below as the
    // dialog's parent.
    if (!screen)
        co_return std::nullopt;
    QHash<QString, NoticePreviewShift> notice;
    for (const NoticePreviewResult &answer : answers) {
        // Threshold and basis are taken from the same answer, so the note never mixes two. Once a
        // threshold is set, later answers leave both alone: 48 followed by 72 keeps 48 and its
        // basis.
        if (!facts.thresholdHours) {
            facts.thresholdHours = answer.noticeThresholdHours;
            facts.defaultsBasis = answer.defaultsBasis;
        }
        // Keyed by ref, so a shift that appears in two answers keeps the later one.
        for (const NoticePreviewShift &shift : answer.shifts)
            notice.insert(shift.ref, shift);
    }
    // Counted from the finished hash and not while filling it, so a repeated ref counts once.
    for (const NoticePreviewShift &shift : std::as_const(notice))
        facts.shortNotice += shift.isShortNotice() ? 1 : 0;
    auto *dialog = new AutoFillPreviewDialog(result, slotLabel, notice, facts, screen->window());
    QPointer<AutoFillPreviewModel> model = dialog->model();
    // The selection is read before the dialog goes (it is deleted once it has answered).
    std::optional<QMap<QString, EmployeeModel>> chosen;
    // Only accepting emits this signal, so chosen stays empty after a cancel. The lambda writes to
    // it by reference, which works because the coroutine keeps it alive while it waits below.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&chosen, model] {
        if (model)
            chosen = model->selection();
    });
    co_await DialogAwait::openAndAwait(dialog);
    co_return chosen;
}

} // namespace

// Not a coroutine itself: it wraps the raw screen pointer in a guarded one before anything can
// wait, and moves the lists on instead of copying them again.
QCoro::Task<std::optional<QMap<QString, EmployeeModel>>> show(QWidget *screen, RotaApiRota &api,
                                                              RotaApiService &service, ScheduleResult result,
                                                              QList<ServiceUserModel> clients,
                                                              AutoFillPreviewModel::SlotLabel slotLabel)
{
    return showOver(QPointer<QWidget>(screen), api, service, std::move(result), std::move(clients),
                    std::move(slotLabel));
}

} // namespace AutoFillPreview
