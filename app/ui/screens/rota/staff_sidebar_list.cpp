/*
 * Builds one row per staff member, shows the rows as painted cards and lets active ones be dragged
 * out. New inputs pass through the fairness cache for the hours, then staffSidebarRows joins them
 * with the staff records, and the model publishes each field under its own role for the delegate
 * to read while painting. The revision last shown is the gate: the rows are rebuilt only when it
 * differs. Drags leave through the model's mime data, double clicks through a signal that carries
 * the staff id.
 */
#include "app/ui/screens/rota/staff_sidebar_list.h"

#include "app/ui/theme/ink_on.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/theme/shell_icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// These numbers are the contract between model and delegate: the delegate sees a row only through
// them and the display role. A new field needs an offset of its own, a setter in the model's
// constructor and a read in paint().
constexpr int sidebarRoleRole = RecordTableRoles::firstCustomRole;
constexpr int sidebarColorRole = RecordTableRoles::firstCustomRole + 1;
constexpr int sidebarFractionRole = RecordTableRoles::firstCustomRole + 2;
constexpr int sidebarLevelRole = RecordTableRoles::firstCustomRole + 3;
constexpr int sidebarFairnessTextRole = RecordTableRoles::firstCustomRole + 4;
constexpr int sidebarInactiveRole = RecordTableRoles::firstCustomRole + 5;
} // namespace

/// The staff rows; a card drags its staff member's id, as the grid's drop slots read it.
class StaffSidebarModel final : public RecordTableModel<StaffSidebarRow>
{
public:
    // The first function tells the base class which field identifies a row. The one column
    // supplies the name, which the delegate reads back as the display role.
    explicit StaffSidebarModel(QObject *parent)
        : RecordTableModel<StaffSidebarRow>([](const StaffSidebarRow &r) { return r.id; },
                                            {{u"Name"_s, [](const StaffSidebarRow &r) { return QVariant(r.name); }}},
                                            parent)
    {
        setRoleData(sidebarRoleRole, [](const StaffSidebarRow &r) { return QVariant(r.role); });
        setRoleData(sidebarColorRole, [](const StaffSidebarRow &r) { return QVariant(r.colorValue); });
        setRoleData(sidebarFractionRole, [](const StaffSidebarRow &r) { return QVariant(r.fairness.fraction); });
        // The level travels as an int and is cast back to FairnessLevel in paint(), so both ends
        // must change together.
        setRoleData(sidebarLevelRole, [](const StaffSidebarRow &r) { return QVariant(int(r.fairness.level)); });
        setRoleData(sidebarFairnessTextRole, [](const StaffSidebarRow &r) { return QVariant(r.fairness.text); });
        setRoleData(sidebarInactiveRole, [](const StaffSidebarRow &r) { return QVariant(r.inactive); });
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags base = RecordTableModel<StaffSidebarRow>::flags(index);
        // The validity test has to come first: an invalid index has row -1, which must not reach
        // at().
        if (!index.isValid() || at(index.row()).inactive)
            return base & ~Qt::ItemIsDragEnabled;
        return base | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {RotaGridView::staffMimeType()}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // Repeats the leaver rule of flags(), so a leaver yields no data even when a caller asks
        // for it directly. Without mime data the view starts no drag.
        if (indexes.isEmpty() || at(indexes.first().row()).inactive)
            return nullptr;
        // Belongs to the caller once returned. Only the first index is encoded, which is enough
        // because the view allows a single selection.
        auto *mime = new QMimeData();
        const StaffSidebarRow &row = at(indexes.first().row());
        // The id goes under the grid's own type, as UTF-8 bytes; the plain text holds just the
        // name and can't identify the person, as names may repeat.
        mime->setData(RotaGridView::staffMimeType(), row.id.toUtf8());
        mime->setText(row.name);
        return mime;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
};

// Keeps the order and number of the staff: leavers are marked, not left out.
QList<StaffSidebarRow> staffSidebarRows(const QList<EmployeeModel> &staff, const QHash<QString, double> &hours,
                                        const QDate &today)
{
    QList<StaffSidebarRow> rows;
    rows.reserve(staff.size());
    for (const EmployeeModel &e : staff) {
        StaffSidebarRow row;
        row.id = e.id();
        row.name = e.name();
        row.role = e.role();
        row.colorValue = e.colorValue();
        row.inactive = RotaStaffList::isInactive(e, today);
        // Someone missing from the hours map counts as having worked 0 hours, so they still get
        // fairness figures.
        row.fairness = fairnessFor(e, hours.value(e.id(), 0.0));
        rows.append(row);
    }
    return rows;
}

QSize StaffSidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The same height for every row, which the view's uniform item sizes rely on.
    return {option.rect.width(), rowHeight};
}

void StaffSidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ShellColors c = ShellTheme::current();
    const bool inactive = index.data(sidebarInactiveRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card: 56 pixels, then 3 pixels, the 4-pixel bar, 2 pixels and the bar's text.
    const QRectF card = QRectF(option.rect).adjusted(12, 5, -12, -(rowHeight - 61));
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path, inactive || (option.state & QStyle::State_MouseOver) ? c.surfaceVariant : c.surface);
    painter->setPen(c.outline);
    painter->drawPath(path);

    // Read as 64 bits because an opaque ARGB value such as 0xFF000000 is beyond a signed 32-bit
    // int. The alpha byte counts too: a value without it paints a transparent disc.
    const QColor own = inactive ? c.outlineStrong : QColor::fromRgba(QRgb(index.data(sidebarColorRole).toLongLong()));
    const QRectF avatar(card.left() + 10, card.center().y() - 16, 32, 32);
    painter->setPen(Qt::NoPen);
    painter->setBrush(own);
    painter->drawEllipse(avatar);
    const QString name = index.data(Qt::DisplayRole).toString();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    paintInkText(painter, avatar.toRect(), Qt::AlignCenter, name.isEmpty() ? u"?"_s : name.left(1).toUpper(),
                 inkOn(own, c));

    // Leaves 10 pixels on either side. In a row 240 wide the card spans 12 to 228 and the avatar
    // 22 to 54, so the texts run from 64 to 218. The 40 pixels of height are halved between name
    // and role.
    const QRectF texts(avatar.right() + 10, card.top() + 8, card.right() - avatar.right() - 20, card.height() - 16);
    // Set only after the initial is drawn, so a leaver's name is struck through but the letter in
    // the avatar is not. The name is then elided with the metrics of this same font, or its width
    // would be misjudged.
    bold.setStrikeOut(inactive);
    painter->setFont(bold);
    painter->setPen(inactive ? c.subdued : c.text);
    painter->drawText(texts.adjusted(0, 0, 0, -texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(name, Qt::ElideRight, int(texts.width())));
    painter->setFont(option.font);
    painter->setPen(c.subdued);
    painter->drawText(
        texts.adjusted(0, texts.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        option.fontMetrics.elidedText(index.data(sidebarRoleRole).toString(), Qt::ElideRight, int(texts.width())));

    const QRectF track(card.left() + 4, card.bottom() + 3, card.width() - 8, 4);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 2, 2);
    painter->fillPath(trackPath, c.outline);
    const double fraction = index.data(sidebarFractionRole).toDouble();
    // At 0 no fill is drawn and the bare track shows. The fill is a plain share of the track, 104
    // of 208 pixels at 0.5, and isn't limited here, so the fraction must not exceed 1.
    if (fraction > 0) {
        QPainterPath filled;
        filled.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 2, 2);
        painter->fillPath(filled, fairnessColor(FairnessLevel(index.data(sidebarLevelRole).toInt())));
    }
    QFont small = option.font;
    small.setPointSizeF(9);
    painter->setFont(small);
    painter->setPen(c.subdued);
    painter->drawText(QRectF(track.left(), track.bottom() + 2, track.width(), 16), Qt::AlignLeft | Qt::AlignTop,
                      index.data(sidebarFairnessTextRole).toString());
    painter->restore();
}

StaffSidebarList::StaffSidebarList(QWidget *parent)
    : QWidget(parent)
    , m_view(new QListView(this))
    , m_model(new StaffSidebarModel(this))
{
    setObjectName(u"staffSidebarList"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(12, 12, 12, 12);
    auto *hint = new QLabel(u"Drag to Assign"_s, this);
    hint->setProperty("role", u"subdued"_s);
    header->addWidget(hint, 1);
    auto *manage = new QToolButton(this);
    manage->setObjectName(u"manageEmployees"_s);
    manage->setIcon(ShellIcons::icon(u"people"_s, ShellTheme::current().primary, 20));
    manage->setToolTip(u"Manage Employees"_s);
    manage->setAutoRaise(true);
    connect(manage, &QToolButton::clicked, this, &StaffSidebarList::manageEmployeesRequested);
    header->addWidget(manage);
    column->addLayout(header);
    auto *divider = dividerLine(this);
    column->addWidget(divider);

    m_view->setObjectName(u"staffSidebarView"_s);
    m_view->setProperty("role", u"tiles"_s);
    m_view->setModel(m_model);
    // Parented to the view because setItemDelegate() takes no ownership.
    m_view->setItemDelegate(new StaffSidebarDelegate(m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row for all; it must go if sizeHint() ever varies by row.
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setDragEnabled(true);
    // Cards can be dragged out, but nothing can be dropped or reordered here.
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setDefaultDropAction(Qt::CopyAction);
    m_view->setMouseTracking(true);
    m_view->setAccessibleName(u"Staff"_s);
    // The id is looked up at the moment of the click, so it comes from the rows then shown.
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT availabilityRequested(m_model->at(index.row()).id);
    });
    column->addWidget(m_view, 1);
}

StaffSidebarList::~StaffSidebarList() = default;

void StaffSidebarList::setInputs(const StaffSidebarInputs &inputs)
{
    // The stored revision starts empty, so the first call gets through whatever its number, 0
    // included. Any other change, even of `today` alone, shows only if the caller also brings a
    // new revision.
    if (m_shownRevision == inputs.revision)
        return;
    const QHash<QString, double> &hours =
        m_fairness.hours(inputs.revision, inputs.assignments, inputs.shiftPatterns, inputs.breakMinutesByPattern);
    m_model->setRecords(staffSidebarRows(inputs.staff, hours, inputs.today));
    m_shownRevision = inputs.revision;
}

// Searches from the top and returns a copy, which stays valid after the rows are replaced.
std::optional<StaffSidebarRow> StaffSidebarList::row(const QString &staffId) const
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->at(i).id == staffId)
            return m_model->at(i);
    return std::nullopt;
}
