// A window-modal dialog that picks one calendar day: typed in the UK form (d/M/yyyy, so "5/3/1987" as well as
// "05/03/1987") or picked on the calendar, the two kept in step. Enter in the typed box confirms a valid day;
// Enter in the calendar's year box only moves the calendar to that year (it never closes the dialog); Esc and
// Cancel close it without a day.
//
//     DatePickerDialog::Options o{.objectName = u"employeeDatePicker"_s, .initial = QDate(1990, 1, 1),
//                                 .minimum = QDate(1950, 1, 1), .maximum = today};
//     auto *picker = new DatePickerDialog(o, this);
//     connect(picker, &DatePickerDialog::picked, this, [](const QDate &day) { ... });
//     picker->open();
//
// Object names: the dialog's own, then its parts (prefixed by the part prefix, else the dialog's name): + "Typed",
// + "Calendar", + "TypedError", + "Cancel", + "Ok".
//
// `TimePickerDialog` is its companion for a time of day, in the same frame: a typed box holding "HH:mm", focused
// with its text selected, so "21:40" typed at once replaces the time shown; Enter confirms a valid time.
//
//     auto *picker = new TimePickerDialog({.objectName = u"noteTimePicker"_s, .title = u"Time"_s,
//                                          .initial = QTime(9, 30)}, this);
//     connect(picker, &TimePickerDialog::picked, this, [](const QTime &time) { ... });
//     picker->open();
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>

#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

class DatePickerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerDialog)

public:
    struct Options
    {
        QString objectName = {};
        QString partPrefix = {}; ///< the prefix of the parts' object names; the object name when empty
        QString title = {};      ///< window title and heading; no heading when empty
        QDate initial = {};      ///< the day shown and selected first (clamped into the span)
        QDate minimum = {};
        QDate maximum = {};
    };

    explicit DatePickerDialog(const Options &options, QWidget *parent = nullptr);

    /// Reads a day typed as d/M/yyyy (one or two digits for day and month, four for the year); none when it
    /// is not a real day.
    static std::optional<QDate> parseUkDate(const QString &text);

    QCalendarWidget *calendar() const { return m_calendar; }
    QLineEdit *typedField() const { return m_typed; }
    /// The day chosen so far (the calendar's selection).
    QDate selectedDate() const;

Q_SIGNALS:
    /// The user confirmed `day` (emitted just before the dialog is accepted).
    void picked(const QDate &day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void typedChanged();
    void confirm();

    QCalendarWidget *m_calendar;
    QLineEdit *m_typed;
    QLabel *m_typedError;
    QPushButton *m_ok;
    /// The key press the calendar's year box let through, so the dialog does not take it as its default button.
    const QEvent *m_yearKey = nullptr;
};

class TimePickerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimePickerDialog)

public:
    struct Options
    {
        QString objectName = {};
        QString partPrefix = {}; ///< the prefix of the parts' object names; the object name when empty
        QString title = {};      ///< window title and heading; no heading when empty
        QTime initial = {};      ///< the time shown first (to the minute); midnight when invalid
    };

    explicit TimePickerDialog(const Options &options, QWidget *parent = nullptr);

    /// Reads a time typed as H:mm or HH:mm (a dot or no separator as well: "9.30", "2140"); none when it is
    /// not a time of day.
    static std::optional<QTime> parseTime(const QString &text);

    QLineEdit *typedField() const { return m_typed; }
    /// The time typed so far; none while the box does not hold a time.
    std::optional<QTime> time() const;

Q_SIGNALS:
    /// The user confirmed `time` (emitted just before the dialog is accepted).
    void picked(const QTime &time);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void typedChanged();
    void confirm();

    QLineEdit *m_typed;
    QLabel *m_typedError;
    QPushButton *m_ok;
};
