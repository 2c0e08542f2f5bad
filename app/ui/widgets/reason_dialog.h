// The question before a decision that takes a note: a title, an optional line of explanation, a
// "Reason (optional)" field and a confirm button beside Cancel. A refusal (reject, decline, revoke) confirms
// in red; an approval (signing hours off) in the normal filled button. The reason comes back as typed.
//
//     const std::optional<QString> reason =
//         co_await ReasonDialog::ask(this, u"Reject swap?"_s, u"Reject"_s, u"swapReject"_s);
//     if (!self || !reason)
//         co_return; // cancelled, or the screen went away meanwhile
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

class ReasonDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReasonDialog)

public:
    /// What the confirm button does: refuse or take away (red), or approve (the filled primary button).
    enum class Tone {
        refusal,
        approval,
    };

    struct Texts
    {
        QString title;             ///< the window title and the dialog's heading
        QString message = {};      ///< a line under the heading; none when empty
        QString confirm;           ///< the confirm button's label
        QString names = {};        ///< object-name stem: <names>Dialog, Title, Text, Reason, Cancel, Confirm
        QString fieldLabel = {};   ///< the field's label; "Reason (optional)" when empty
        QString fieldName = {};    ///< the field's object name in place of <names>Reason
        QString confirmName = {};  ///< the confirm button's object name in place of <names>Confirm
        bool required = false;     ///< the confirm button waits for a reason other than blanks
        Tone tone = Tone::refusal; ///< red for a refusal, filled for an approval
    };

    ReasonDialog(const Texts &texts, QWidget *parent);
    ~ReasonDialog() override;

    /// The reason as typed (not trimmed).
    QString reason() const;
    QLabel *titleLabel() const { return m_title; }
    QPlainTextEdit *reasonField() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    /// Opens the question over `parent` (window-modal) and answers the reason as typed once confirmed; none
    /// when cancelled. Plain arguments rather than Texts: an aggregate temporary inside a caller's co_await
    /// is what the compiler mishandles in coroutine frames.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString title, QString confirm, QString names,
                                                   QString message = {}, Tone tone = Tone::refusal);

    /// The withdrawal of a record entered in error: the explanation, "Why was it entered in error?" and
    /// "Withdraw", enabled once a reason other than blanks is typed. Answers the reason trimmed; none when
    /// cancelled.
    static QCoro::Task<std::optional<QString>> askForWithdrawalReason(QWidget *parent, QString title,
                                                                      QString explanation);
    /// The reason for a change saved as a new record superseding the old: the explanation, "Why is it
    /// changing?" and "Save change", enabled once a reason other than blanks is typed. Answers the reason
    /// trimmed; none when cancelled.
    static QCoro::Task<std::optional<QString>> askForChangeReason(QWidget *parent, QString title, QString explanation);

private:
    QLabel *m_title;
    QPlainTextEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
