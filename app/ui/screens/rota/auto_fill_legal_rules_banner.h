// The red bar above the rota grid while the right-to-work, adjustment or sponsorship facts could not be
// loaded: Auto-Fill will not run until they are; Retry runs the legal-rules gate again.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

class AutoFillLegalRulesBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoFillLegalRulesBanner)

public:
    explicit AutoFillLegalRulesBanner(QWidget *parent = nullptr);

    /// Retry is disabled while a retry runs.
    void setRetrying(bool retrying);
    /// The server refused the facts to this account: the text says who can grant access instead.
    void setPermissionDenied(bool denied);
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QPushButton *m_retry;
    QLabel *m_label = nullptr;
};
