// The employee dialog's holiday entry: the days of leave the form holds, each row with its remove glyph,
// and the Add Date and Add Range pickers (today to a year ahead). It edits the form's list in place.
#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class QLabel;
class QListView;
template<typename T>
class RecordTableModel;

class EmployeeHolidaysPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeHolidaysPanel)

public:
    /// Edits `holidays` (which outlives the panel, as the dialog's form holds it); `today` opens the pickers.
    EmployeeHolidaysPanel(QList<QDate> &holidays, std::function<QDate()> today, QWidget *parent = nullptr);
    ~EmployeeHolidaysPanel() override;

    /// Adds the days of a picked range (or one day when `last` is none).
    void addHolidays(const QDate &first, const std::optional<QDate> &last = std::nullopt);
    void removeHoliday(int row);
    /// Shows the list as the form holds it.
    void refresh();

    /// The holiday dates, one row each with its remove glyph.
    QListView *holidayList() const { return m_list; }

private:
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickRange();

    QList<QDate> &m_holidays;
    std::function<QDate()> m_today;
    RecordTableModel<QDate> *m_model;
    QListView *m_list;
    QLabel *m_none;
};
