// What the two tabs of the Reports screen over a range of days (hours worked, adjustment breaches) share:
// the bar of range, print and export buttons, wrapping on a narrow window; the range picker; a load's
// bookkeeping, with print and export off until a load succeeds; and the export and print runs, their files
// named after the first day of the range.
#pragma once

#include "app/services/core/reports/csv_text.h"
#include "app/ui/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
namespace reportstab {
class ExportButton;
}
class BusyAction;
class QPushButton;
class QVBoxLayout;
class ReportsSource;
struct PdfReportRequest;

class RangeReportTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RangeReportTab)

public:
    ~RangeReportTab() override;

    /// Reads the rows of the range again; a newer load wins over an older one.
    virtual QCoro::Task<void> load() = 0;
    void setRange(const QDate &from, const QDate &to);
    /// Asks for a new range (not while a load runs) and loads it.
    QCoro::Task<void> pickRange();

    std::pair<QDate, QDate> range() const { return m_range; }
    bool isLoading() const { return m_loading; }
    ScreenLoad *screenLoad() const { return m_load; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    BusyAction *printAction() const { return m_print; }
    reportstab::ExportButton *exportButton() const { return m_export; }

protected:
    /// The buttons are named "<prefix>-range-button", "<prefix>-print-action", "<prefix>-print-button" and
    /// "<prefix>-export-button". The range opens on the current month.
    RangeReportTab(ReportsSource &source, const QString &prefix, const QString &printToolTip, QWidget *parent);

    /// Puts `content` under the bar, shown by a ScreenLoad with `texts`; `above` (may be null) sits between
    /// the bar and it.
    void mountBody(QWidget *content, const ScreenLoad::Texts &texts, QWidget *above = nullptr);
    /// The first and last days the range picker offers.
    virtual std::pair<QDate, QDate> pickerBounds() const = 0;
    /// Told after the controls have followed the state; `ready`: a load succeeded and none runs.
    virtual void controlsRefreshed(bool ready) { Q_UNUSED(ready); }

    /// Starts a load: its ticket, the controls off meanwhile.
    ScreenLoad::Ticket beginLoad();
    /// Ends the current load with `message` on the error page; print and export stay off.
    void loadFailed(const ScreenLoad::Ticket &ticket, const QString &message);
    /// Ends the current load with the rows shown (`any`: whether there are any).
    void loadDone(const ScreenLoad::Ticket &ticket, bool any);
    /// Whether the last load succeeded and none runs.
    bool isReady() const { return !m_loading && !m_failed; }

    /// What an export writes: "<stem>-<first day>.csv", or `noneText` in the message bar when not `any`.
    struct Export
    {
        QString stem;
        QString noneText;
        bool any = false;
        QStringList headings;
        std::function<QList<CsvRow>()> records;
        QString logText;
    };
    void startExport(const Export &job);
    /// Prints `request` with the organisation's letterhead as "<stem>-<first day>.pdf", while ready.
    void startPrint(PdfReportRequest request, const QString &stem, const QString &logText);

    ReportsSource &source() const { return m_source; }

private:
    void refreshControls();
    QString fileName(const QString &stem, const QString &extension) const;

    ReportsSource &m_source;
    std::pair<QDate, QDate> m_range;
    bool m_loading = true;
    bool m_failed = false;
    QPushButton *m_rangeButton;
    BusyAction *m_print;
    reportstab::ExportButton *m_export;
    QVBoxLayout *m_layout;
    ScreenLoad *m_load = nullptr;
};
