/*
 * Presents accounts as a tile list, with an error row or an empty notice taking its place when
 * there is nothing to list. All three start hidden; setAccounts() and setFailure() each choose the
 * one to show. Clicks on a tile's buttons leave as signals carrying the account, so the owner does
 * the editing or deleting and then supplies the new list.
 */
#include "app/ui/screens/admin/office_staff_account_list.h"

#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// " anna" gives "A"; a blank name gives "?".
QString officeStaffAvatarLetter(const QString &username)
{
    const QString trimmed = username.trimmed();
    return trimmed.isEmpty() ? u"?"_s : trimmed.left(1).toUpper();
}

} // namespace

// The failure row is the parent of its text, so it has to be declared before it among the members.
// The kind fixes the wording and styling here, once.
OfficeStaffAccountList::OfficeStaffAccountList(Kind kind, const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_model(new RecordTableModel<OfficeStaffModel>(
          [](const OfficeStaffModel &a) { return a.id; },
          {{u"Username"_s, [](const OfficeStaffModel &a) { return QVariant(a.username); }}}, this))
    , m_view(teamscreens::makeTileList(objectName))
    , m_failureRow(new QWidget(this))
    , m_failureText(new QLabel(m_failureRow))
    , m_empty(new QLabel(this))
{
    setObjectName(objectName + u"Section"_s);
    const bool admins = kind == Kind::admins;
    m_model->setRoleData(TileRoles::subtitle, [admins](const OfficeStaffModel &a) {
        return QVariant(admins ? u"Admin \u2022 "_s + a.role : u"Role: "_s + a.role);
    });
    m_model->setRoleData(TileRoles::avatar,
                         [](const OfficeStaffModel &a) { return QVariant(officeStaffAvatarLetter(a.username)); });
    // Position is the link: icons, tips and colours run in parallel, and the click handler takes 0
    // as edit.
    m_model->setRoleData(TileRoles::buttons, [](const OfficeStaffModel &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    m_model->setRoleData(TileRoles::buttonTips, [](const OfficeStaffModel &) {
        return QVariant(QStringList{u"Edit account"_s, u"Delete account"_s});
    });
    m_model->setRoleData(TileRoles::buttonColors, [](const OfficeStaffModel &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    // Marks each admin tile as selected; the other kind leaves this role unset.
    if (admins)
        m_model->setRoleData(TileRoles::selected, [](const OfficeStaffModel &) { return QVariant(true); });

    m_view->setParent(this);
    m_view->setModel(m_model);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAccessibleName(admins ? u"Admin accounts"_s : u"Office staff accounts"_s);
    auto *delegate = new TileRowDelegate(m_view);
    m_view->setItemDelegate(delegate);
    connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
        // m_accounts and the model are always replaced together, so the one's size bounds the
        // other's rows.
        if (!index.isValid() || index.row() >= m_accounts.size())
            return;
        // A copy, because a receiver may replace the records while the signal is being handled.
        const OfficeStaffModel account = m_model->at(index.row());
        // Every button other than 0 counts as delete, so a third button would need its own branch.
        if (button == 0)
            Q_EMIT editRequested(account);
        else
            Q_EMIT deleteRequested(account);
    });

    m_failureRow->setObjectName(objectName + u"LoadFailed"_s);
    auto *failureLayout = new QHBoxLayout(m_failureRow);
    failureLayout->setContentsMargins(0, 4, 0, 4);
    failureLayout->addWidget(new ShellIconLabel(u"error"_s, &ShellColors::error, 20, m_failureRow), 0, Qt::AlignTop);
    m_failureText->setObjectName(objectName + u"LoadFailedText"_s);
    // The error is shown literally, not read as markup.
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setWordWrap(true);
    m_failureText->setProperty("role", u"error"_s);
    failureLayout->addWidget(m_failureText, 1);

    m_empty->setObjectName(objectName + u"Empty"_s);
    m_empty->setWordWrap(true);
    // Having no admins is styled as an error, having no other staff as a quiet remark.
    if (admins) {
        m_empty->setText(u"No admin accounts found."_s);
        m_empty->setProperty("role", u"error"_s);
    } else {
        m_empty->setText(u"No other office staff accounts found."_s);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setProperty("role", u"subdued"_s);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_failureRow);
    layout->addWidget(m_empty);
    layout->addWidget(m_view);
    m_failureRow->hide();
    m_empty->hide();
    m_view->hide();
}

OfficeStaffAccountList::~OfficeStaffAccountList() = default;

QString OfficeStaffAccountList::loadFailureText(const QString &error)
{
    return u"Couldn't load office staff accounts. Other settings on this page are unaffected.\n"_s + error;
}

// The height is fitted last, once the model holds the new rows.
void OfficeStaffAccountList::setAccounts(const QList<OfficeStaffModel> &accounts)
{
    m_accounts = accounts;
    m_model->setRecords(accounts);
    m_failureRow->hide();
    m_empty->setVisible(accounts.isEmpty());
    m_view->setVisible(!accounts.isEmpty());
    fitHeight();
}

// Drops the earlier accounts as well, so none can be acted on after a failed load.
void OfficeStaffAccountList::setFailure(const QString &error)
{
    m_accounts.clear();
    m_model->setRecords({});
    m_failureText->setText(loadFailureText(error));
    m_failureRow->show();
    m_empty->hide();
    m_view->hide();
}

// isHidden() reports the widget's own state, so this also works before the page is on screen, when
// isVisible() would be false.
QString OfficeStaffAccountList::noticeText() const
{
    if (!m_failureRow->isHidden())
        return m_failureText->text();
    if (!m_empty->isHidden())
        return m_empty->text();
    return {};
}

void OfficeStaffAccountList::fitHeight()
{
    // The page scrolls as a whole: the list is as tall as its rows.
    int height = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_view->sizeHintForRow(row);
    // Three rows of 60 pixels give 182.
    m_view->setFixedHeight(height + 2);
}
