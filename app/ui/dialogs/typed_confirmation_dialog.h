// The confirmation of a destructive step that only enables once the user has typed a given phrase
// (usually the name of what is about to go).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

struct TypedConfirmationOptions
{
    QString title;
    QStringList paragraphs; ///< shown above the prompt, one label each
    QString requiredText;   ///< the phrase that must be typed
    QString confirmLabel;
    QString prompt; ///< the instruction shown above the phrase
};

/// `text` with typographic quotes, primes, dashes, the ellipsis and the no-break space replaced by their
/// plain keyboard forms, then trimmed.
QString normaliseConfirmationText(const QString &text);
/// True exactly when the normalised `typed` equals the normalised `required` (case counts); never when
/// the normalised required text is empty.
bool confirmationMatches(const QString &required, const QString &typed);

class TypedConfirmationDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypedConfirmationDialog)

public:
    explicit TypedConfirmationDialog(TypedConfirmationOptions options, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    void updateConfirm();

    TypedConfirmationOptions m_options;
    QLineEdit *m_field;
    QPushButton *m_confirm;
};

/// Opens the dialog over `parent`'s window (no nested event loop) and answers true only when the user
/// pressed the confirm button; Cancel, Escape or closing the window answer false. The dialog deletes
/// itself when it closes.
QCoro::Task<bool> showTypedConfirmationDialog(QWidget *parent, TypedConfirmationOptions options);
