// The range of a report: a first and a last day, each picked on a calendar between two bounds. OK stays
// disabled while the last day lies before the first.
#pragma once

#include <QDate>
#include <QDialog>

#include <optional>
#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
class DateChoiceButton;
class QPushButton;

class ReportRangeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportRangeDialog)

public:
    ReportRangeDialog(std::pair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent = nullptr);

    /// The confirmed range, or none when the user cancelled.
    static QCoro::Task<std::optional<std::pair<QDate, QDate>>> ask(QWidget *parent, std::pair<QDate, QDate> range,
                                                                   QDate earliest, QDate latest);

    std::pair<QDate, QDate> range() const;
    DateChoiceButton *firstButton() const { return m_first; }
    DateChoiceButton *lastButton() const { return m_last; }
    QPushButton *okButton() const { return m_ok; }

private:
    void check();

    DateChoiceButton *m_first;
    DateChoiceButton *m_last;
    QPushButton *m_ok;
};
