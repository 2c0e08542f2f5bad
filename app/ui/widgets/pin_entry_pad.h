// The six-digit PIN pad of the lock screen and the lock settings pages: six dots, a message line and a
// keypad, driven by taps or the keyboard.
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

class PinEntryPad final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PinEntryPad)

public:
    static constexpr int kLength = 6;

    explicit PinEntryPad(QWidget *parent = nullptr);

    /// While disabled the keys ignore taps and typed digits are swallowed without being taken.
    void setPadEnabled(bool enabled);
    bool isPadEnabled() const { return m_enabled; }
    void setErrorText(const std::optional<QString> &text);
    QString errorText() const;
    /// Empties the digits; the pad never clears itself.
    void clear();
    const QString &digits() const { return m_digits; }

Q_SIGNALS:
    /// The sixth digit was taken.
    void completed(const QString &pin);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeDigit(QChar digit);
    void deleteDigit();
    void refresh();

    QString m_digits;
    bool m_enabled = true;
    QWidget *m_dots = nullptr;
    QLabel *m_error = nullptr;
    QList<QPushButton *> m_keys;
};
