// The right-to-work register: every staff member with a one-line verdict on their position today, counted
// in five tiles, filtered by employment type, the organisation's current checks printed, and a worker's
// right-to-work card opened from their row. The register records nothing itself.
//
// Object names: "print-rtw-checks" (the print action), "rtw-error", "rtw-tile-" + inScope, validCheck,
// expiringSoon, noValidCheck, outOfScope (the counts), "rtw-filter", "rtw-rows", "rtw-no-match".
#pragma once

#include "app/services/core/worker_checks/right_to_work_register.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/screen_load.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QListView;
class RecordFilterProxy;
class RightToWorkRegisterSource;
class ScreenLoad;
template<typename T>
class RecordTableModel;
namespace QCoro {
template<typename T>
class Task;
}

/// A row as the register's list holds it: the row itself, shared so that filtering moves pointers rather
/// than records, and its verdict and type label, worked out once per load.
struct RightToWorkRegisterEntry
{
    std::shared_ptr<const RightToWorkRegisterRow> row{};
    RightToWorkCard::StatusLine verdict{};
    QString typeLabel{};
};

class RightToWorkScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RightToWorkScreen)

public:
    /// Without `today` the register reads the machine's date at each load.
    explicit RightToWorkScreen(std::optional<QDate> today = std::nullopt, QWidget *parent = nullptr);
    ~RightToWorkScreen() override;

    static void registerForRightToWork();

    QCoro::Task<void> reload();
    QCoro::Task<void> print();
    /// Opens the worker's card; the register loads again when it closes.
    void openWorker(const QString &employeeId);

    bool isLoading() const { return m_loading; }
    QString errorText() const;
    QAction *printAction() const { return m_print; }
    QListView *rows() const { return m_list; }
    QString tileText(const QString &key) const;
    void setFilter(const QString &employmentType);

private:
    /// The register's own read: the staff (then the id bridge), the checks, the overrides and the scope
    /// facts, built into rows for `day`.
    struct Register
    {
        QList<RightToWorkRegisterRow> rows;
        QList<RightToWorkCheckModel> checks;
    };
    QCoro::Task<Register> readRegister(ScreenLoad::Ticket ticket, QDate day);
    QDate today() const;
    void refresh();

    std::optional<QDate> m_today;
    RightToWorkRegisterSource &m_source;
    bool m_loading = true;
    bool m_printing = false;
    bool m_loadedOnce = false;
    bool m_loadFailed = false; ///< the last load failed
    QString m_filter = QStringLiteral("all");
    QList<RightToWorkRegisterEntry> m_entries;         ///< every row, in the register's order
    QList<const RightToWorkRegisterRow *> m_shownRows; ///< the rows the filter keeps, in that order
    QList<RightToWorkCheckModel> m_checks;
    std::optional<RightToWorkGapsSummary> m_summary;

    QAction *m_print;
    ScreenLoad *m_load;
    QLabel *m_error;
    QHash<QString, QLabel *> m_tiles;
    QComboBox *m_filterBox;
    QListView *m_list;
    QLabel *m_noMatch;
    RecordTableModel<RightToWorkRegisterEntry> *m_model; ///< every row of the last good load
    RecordFilterProxy *m_proxy;                          ///< the employment-type filter in front of it
};
