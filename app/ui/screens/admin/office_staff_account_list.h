// One list of office-staff accounts on the admin settings page (the admins, or the other office staff):
// a tile per account with its edit and delete buttons, the load-failure row when the last poll failed,
// or a notice when there are none. The page feeds it every poll's answer.
#pragma once

#include "app/models/office_staff_model.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListView;
template<typename T>
class RecordTableModel;

class OfficeStaffAccountList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfficeStaffAccountList)

public:
    enum class Kind { admins, staff };

    /// `objectName` names the list (its parts take it as a prefix).
    OfficeStaffAccountList(Kind kind, const QString &objectName, QWidget *parent = nullptr);
    ~OfficeStaffAccountList() override;

    /// The accounts of this list, in the server's order.
    void setAccounts(const QList<OfficeStaffModel> &accounts);
    /// Shows the load-failure row with `error` instead of the accounts.
    void setFailure(const QString &error);

    const QList<OfficeStaffModel> &accounts() const { return m_accounts; }
    QListView *view() const { return m_view; }
    /// What shows instead of accounts: the failure row's or the empty notice's text; empty with accounts.
    QString noticeText() const;

    static QString loadFailureText(const QString &error);

Q_SIGNALS:
    void editRequested(const OfficeStaffModel &account);
    void deleteRequested(const OfficeStaffModel &account);

private:
    void fitHeight();

    Kind m_kind;
    QList<OfficeStaffModel> m_accounts;
    RecordTableModel<OfficeStaffModel> *m_model;
    QListView *m_view;
    QWidget *m_failureRow;
    QLabel *m_failureText;
    QLabel *m_empty;
};
