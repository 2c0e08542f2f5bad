// A date box that also takes a day typed whole in the UK form (d/M/yyyy, so "5/3/2026" as well as
// "05/03/2026"), whatever its display format: select the text and type. The day shows in the display format
// once the box is left or Enter is pressed; a typed text that is not a day in range goes back to the last
// day. The arrows and typing into one part (day, month, year) work as in any QDateEdit. Month names are UK
// English (`DateText::editLocale`) whatever the machine's locale.
//
//     auto *from = new UkDateEdit(today, this);
//     from->setDisplayFormat(DateText::editFormat(DateText::Day));
//     from->setDateRange(first, last);
#pragma once

#include <QDateEdit>

class UkDateEdit final : public QDateEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UkDateEdit)

public:
    explicit UkDateEdit(QWidget *parent = nullptr);
    explicit UkDateEdit(QDate date, QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// The state of a text of digits, "/" and blanks only, read as d/M/yyyy (a prefix of it is Intermediate).
    QValidator::State typedState(const QString &text) const;
};
