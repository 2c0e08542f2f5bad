// A form's optional date: a button showing the date as "dd/MM/yyyy", or "Not set" (subdued) when there is
// none, that opens a calendar bounded by the earliest and latest days it accepts. Closing the calendar
// without a choice changes nothing.
//
//     auto *ends = new DateChoiceButton(u"rtwPermissionEnds"_s, this);
//     ends->setBounds(QDate(2016, 1, 1), QDate(2036, 1, 1));
//     connect(ends, &DateChoiceButton::dateChanged, this, [this] { ... });
//
// A picker that reaches a set span around today, and far enough to hold the record's own dates:
//
//     ends->setBounds(pickerBounds(today, 3650, 365, record.issued(), record.issued()));
#pragma once

#include <QDate>
#include <QPushButton>

#include <functional>
#include <optional>

/// The first and last days a date picker offers.
struct DateBounds
{
    QDate earliest;
    QDate latest;

    bool operator==(const DateBounds &) const = default;
};

/// From `daysBack` days before `today` to `daysAhead` days after it, reaching back to `first` and on to
/// `last` when they lie outside (a record's own dates stay pickable).
DateBounds pickerBounds(const QDate &today, int daysBack, int daysAhead, const std::optional<QDate> &first = {},
                        const std::optional<QDate> &last = {});

class DateChoiceButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateChoiceButton)

public:
    explicit DateChoiceButton(const QString &objectName, QWidget *parent = nullptr);

    std::optional<QDate> date() const { return m_date; }
    /// Sets or clears the date; a date outside the bounds is refused (returns false, nothing changes).
    bool setDate(const std::optional<QDate> &date);
    void setBounds(const QDate &earliest, const QDate &latest);
    void setBounds(const DateBounds &bounds) { setBounds(bounds.earliest, bounds.latest); }
    QDate earliest() const { return m_earliest; }
    QDate latest() const { return m_latest; }
    /// The day the calendar opens on when there is no date.
    void setFallback(const QDate &day) { m_fallback = day; }
    /// How the button words its date (by default "dd/MM/yyyy", or "Not set" without one).
    void setWording(std::function<QString(const std::optional<QDate> &)> wording);

    /// Opens the calendar (also on a click); the picked day, if any, becomes the date.
    void pick();

Q_SIGNALS:
    void dateChanged();

private:
    void refresh();

    std::optional<QDate> m_date;
    QDate m_earliest, m_latest, m_fallback;
    std::function<QString(const std::optional<QDate> &)> m_wording;
};
