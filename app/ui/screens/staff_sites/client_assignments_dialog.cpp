/*
 * Lets the user tick which clients use a shift pattern and how many staff each one needs, then
 * works out the resulting changes. rowsFor turns clients into rows, the table model holds and
 * edits them, and the dialog shows the model and emits saveRequested when Save is pressed. The
 * rows taken back from the dialog go to invalidCountNames for checking and then to writesFor,
 * which returns only real changes. Counts stay as typed text until those last two steps. setSaving
 * freezes the model and the buttons while a save runs.
 */
#include "app/ui/screens/staff_sites/client_assignments_dialog.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/theme/button_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

/// A whole number of at least 1, or none.
std::optional<int> clientAssignmentCount(const QString &text)
{
    // Surrounding spaces are accepted, so " 3 " gives 3. Empty text, "0", "-2", "2.5" and numbers
    // too large for an int all give no value.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

/// The "Staff" box of a ticked row: digits only.
class AssignmentCountDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(u"assignmentCountEditor"_s);
        // This is a hint to input methods such as on-screen keyboards, not a validator. Other
        // characters can still arrive, so the text is checked later by clientAssignmentCount.
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setPlaceholderText(u"Staff"_s);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast holds because createEditor makes nothing but QLineEdit. The edit role returns
        // the raw count text.
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
};

} // namespace

namespace clientassignments {

QList<ClientAssignmentRow> rowsFor(const ShiftPattern &pattern, const QList<ServiceUserModel> &clients,
                                   const QList<ShiftPattern> &patterns)
{
    QList<ClientAssignmentRow> rows;
    rows.reserve(clients.size());
    for (const ServiceUserModel &client : clients) {
        // The row keeps the migrated client, so the tick, the count and the later comparison in
        // writesFor share one starting point.
        const ServiceUserModel migrated = client.migrateLegacyStaffingRequirements(patterns);
        const auto found = migrated.shiftStaffingRequirements().constFind(pattern.id());
        const bool selected = found != migrated.shiftStaffingRequirements().cend();
        // An unticked client starts with "1" ready for when it is ticked. A stored 0 would come up
        // ticked with "0", which invalidCountNames then reports until it is changed.
        rows.append({migrated, selected, selected ? QString::number(*found) : u"1"_s});
    }
    return rows;
}

QStringList invalidCountNames(const QList<ClientAssignmentRow> &rows)
{
    QStringList names;
    // Unticked rows are skipped whatever their text, because their count is never written.
    for (const ClientAssignmentRow &row : rows)
        if (row.selected && !clientAssignmentCount(row.countText))
            names.append(row.client.name());
    return names;
}

QList<ClientAssignmentWrite> writesFor(const QString &patternId, const QList<ClientAssignmentRow> &rows,
                                       const QList<ShiftPattern> &patterns)
{
    QList<ClientAssignmentWrite> writes;
    for (const ClientAssignmentRow &row : rows) {
        // Comparing against the migrated map means that a client whose only difference is the
        // migration itself produces no write.
        const QMap<QString, int> requirements =
            row.client.migrateLegacyStaffingRequirements(patterns).shiftStaffingRequirements();
        const bool has = requirements.contains(patternId);
        // Run invalidCountNames first: here a ticked row with unreadable text falls back to 1 and
        // would be written as 1. For an unticked row the count plays no part.
        const int count = clientAssignmentCount(row.countText).value_or(1);
        // With a stored count of 2, a ticked "2" is skipped, a ticked "3" is written, and an
        // unticked row is written as a removal. A client that neither had the pattern nor has it
        // ticked is skipped, even if its count text differs.
        if (has == row.selected && (!row.selected || requirements.value(patternId) == count))
            continue;
        // The write carries the whole map, so the copy keeps the client's entries for other
        // patterns and changes just this one.
        QMap<QString, int> changed = requirements;
        if (row.selected)
            changed.insert(patternId, count);
        else
            changed.remove(patternId);
        writes.append({row.client.id(), changed});
    }
    return writes;
}

} // namespace clientassignments

// --- model --------------------------------------------------------------------------------------

ClientAssignmentsModel::ClientAssignmentsModel(QList<ClientAssignmentRow> rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
{
}

ClientAssignmentsModel::~ClientAssignmentsModel() = default;

int ClientAssignmentsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent reports none; the same goes for columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}
int ClientAssignmentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ClientAssignmentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ClientAssignmentRow &row = m_rows.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return row.client.name();
        if (role == Qt::CheckStateRole)
            return row.selected ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // The count is hidden while the row is unticked but stays in countText, so ticking the client
    // again brings the earlier figure back.
    if (role == Qt::DisplayRole)
        return row.selected ? row.countText : QString();
    if (role == Qt::EditRole)
        return row.countText;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role == Qt::ToolTipRole && row.selected)
        return u"Staff"_s;
    return {};
}

QVariant ClientAssignmentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? ChildEntityLabel::instance().singular().value() : u"Staff"_s;
}

bool ClientAssignmentsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The lock is checked here as well as in flags(), so an editor that commits late cannot alter
    // rows that are being saved.
    if (!index.isValid() || m_locked || index.row() >= m_rows.size())
        return false;
    ClientAssignmentRow &row = m_rows[index.row()];
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        row.selected = value.toInt() == Qt::Checked;
        // Both cells are announced, because the tick also decides whether the count is shown and
        // editable.
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
        return true;
    }
    if (index.column() == 1 && role == Qt::EditRole && row.selected) {
        // The text is stored unchecked, so a wrong entry stays visible for the user to correct.
        row.countText = value.toString();
        Q_EMIT dataChanged(index, index);
        return true;
    }
    return false;
}

Qt::ItemFlags ClientAssignmentsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No flags at all makes every cell disabled, which blocks ticking and editing together.
    if (m_locked)
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    const bool selected = m_rows.at(index.row()).selected;
    return selected ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled;
}

void ClientAssignmentsModel::setLocked(bool locked)
{
    m_locked = locked;
    // Signals the whole table so that the view repaints with the new flags. An empty model is
    // skipped because it has no valid last row.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1));
}

// --- dialog -------------------------------------------------------------------------------------

ClientAssignmentsDialog::ClientAssignmentsDialog(const ShiftPattern &pattern, QList<ClientAssignmentRow> rows,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_model(new ClientAssignmentsModel(std::move(rows), this))
{
    setObjectName(u"clientAssignmentsDialog"_s);
    ChildEntityLabel &words = ChildEntityLabel::instance();
    const QString title = pattern.name() + u" \u2014 "_s + words.singular().value() + u" Assignments"_s;
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(u"clientAssignmentsTitle"_s);
    heading->setProperty("role", u"dialogTitle"_s);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // The width is the parent window's less 128, held between 240 and 500. A window of 600 gives
    // 472, one of 300 gives 240, and without a parent the assumed 800 gives 500.
    const int screenWidth = parent && parent->window() ? parent->window()->width() : 800;
    const QSize content(qMin(500, qMax(240, screenWidth - 128)), 400);
    // With no clients the table is never created, so m_table stays null and table() returns null.
    if (m_model->rowCount() == 0) {
        auto *empty = new QLabel(u"No "_s + words.pluralLower() + u" configured yet."_s, this);
        empty->setObjectName(u"clientAssignmentsEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("role", u"subdued"_s);
        empty->setFixedSize(content);
        layout->addWidget(empty);
    } else {
        m_table = new QTableView(this);
        m_table->setObjectName(u"clientAssignmentsTable"_s);
        m_table->setModel(m_model);
        // The view does not take ownership of a delegate, so the table is made its parent.
        m_table->setItemDelegateForColumn(1, new AssignmentCountDelegate(m_table));
        m_table->setFixedSize(content);
        m_table->setShowGrid(false);
        m_table->setFrameShape(QFrame::NoFrame);
        m_table->setFocusPolicy(Qt::ClickFocus);
        m_table->setSelectionMode(QAbstractItemView::NoSelection);
        // Together with the item flags, this opens the count editor on a single click in a ticked
        // row.
        m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
        m_table->verticalHeader()->hide();
        m_table->verticalHeader()->setDefaultSectionSize(40);
        m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
        m_table->horizontalHeader()->resizeSection(1, 90);
        layout->addWidget(m_table);
    }

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setObjectName(u"clientAssignmentsCancel"_s);
    m_cancel->setProperty("variant", u"text"_s);
    m_save = new QPushButton(u"Save"_s, this);
    m_save->setObjectName(u"clientAssignmentsSave"_s);
    m_save->setProperty("variant", u"filled"_s);
    // As a child of the Save button, the spinner is drawn on top of it and positioned in its
    // coordinates.
    m_spinner = new BusySpinner(m_save, 18);
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_table && m_table->currentIndex().isValid()) // commit a count still being typed
            m_table->setCurrentIndex({});
        // Emitted only after the open editor has been committed, so a receiver calling rows() sees
        // the last typed count. The dialog does not close itself here; that is left to the
        // receiver.
        Q_EMIT saveRequested();
    });
}

ClientAssignmentsDialog::~ClientAssignmentsDialog() = default;

// Returns the list by value, so the caller holds a snapshot that later edits do not touch.
QList<ClientAssignmentRow> ClientAssignmentsDialog::rows() const
{
    return m_model->rows();
}

void ClientAssignmentsDialog::setSaving()
{
    m_model->setLocked(true);
    m_cancel->setEnabled(false);
    m_save->setEnabled(false);
    m_save->setText(QString());
    // Centres the spinner using the button's current size: a button 80 wide with a spinner 18 wide
    // puts it at x = 31.
    m_spinner->move((m_save->width() - m_spinner->width()) / 2, (m_save->height() - m_spinner->height()) / 2);
    m_spinner->show();
}
