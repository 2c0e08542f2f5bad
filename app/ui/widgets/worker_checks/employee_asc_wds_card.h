// "Skills for Care record": one staff member's fifteen workforce data set answers, each picked from a
// list (the Skills for Care code lists read from the server, the fixed lists, the years, yes or no), never
// typed, so a code Skills for Care would reject cannot be entered. Save hands the edited record to the
// opener's save action; the card itself writes to neither store. Below the fields, the staff file's
// documents.
//
// Object names: "ascwds-count", "ascwds-error", "ascwds-spec-line", "ascwds-field-" + wire key (a drop-down,
// or a read-only box when the field's code list is unavailable), "ascwds-note-" + wire key, "ascwds-save".
#pragma once

#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/asc_wds_record.h"
#include "app/ui/widgets/screen_action.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace QCoro {
template<typename T>
class Task;
}

class EmployeeAscWdsCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeAscWdsCard)

public:
    using SaveAction = std::function<QCoro::Task<void>(AscWdsRecord)>;
    using ReferenceFetch = std::function<QCoro::Task<AscWdsReference>()>;

    struct Options
    {
        QString employeeId;
        QString employeeName;
        AscWdsRecord stored;
        SaveAction save;
        /// The staff member's server id for the documents panel; none shows no panel.
        std::optional<QString> documentsOwnerId = std::nullopt;
        /// Where the code lists come from; empty: the shared server service.
        ReferenceFetch reference = {};
        /// The year the year lists end at; 0: the current year of the application clock.
        int currentYear = 0;
    };

    explicit EmployeeAscWdsCard(Options options, QWidget *parent = nullptr);
    ~EmployeeAscWdsCard() override;

    QCoro::Task<void> loadReference();
    QCoro::Task<void> save();

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const AscWdsRecord &workingRecord() const { return m_working; }
    QString countText() const;
    QString errorText() const;
    QPushButton *saveButton() const { return m_saveButton; }

private:
    /// How a save runs: the card busy meanwhile; a failure on the card's error line, a success in the bar.
    ScreenAction::Report saveReport();
    void build();
    void refreshCount();
    QWidget *fieldControl(const QString &key, QWidget *parent, QVBoxLayout *column);

    Options m_options;
    AscWdsRecord m_working;
    AscWdsReference m_reference;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_error;
    int m_year;

    QVBoxLayout *m_column;
    BusySpinner *m_spinner;
    QWidget *m_body = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_errorBox = nullptr;
    QPushButton *m_saveButton = nullptr;
    BusySpinner *m_saveSpinner = nullptr;
};

/// Opens the card in a window of its own over `parent`; the window deletes itself on close.
QWidget *openEmployeeAscWdsCard(QWidget *parent, EmployeeAscWdsCard::Options options);
