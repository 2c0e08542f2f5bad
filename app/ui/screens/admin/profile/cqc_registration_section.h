// The profile form's regulator registration section: the provider id the admin types, and what the rota
// server last read about that provider from the regulator's public register (a spinner while asked, a
// notice when the answer failed, the status notices, the provider's rows, its locations and the time of
// the answer in UK time).
#pragma once

#include "app/models/compliance/compliance_evidence.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;
template<typename T>
class RecordTableModel;

/// One row of the locations list, known by its place in the answer.
struct CqcLocationRow
{
    QString id;
    CqcLocationSummary location;
};

class CqcRegistrationSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CqcRegistrationSection)

public:
    /// The notice shown above ten or more locations.
    static constexpr int locationsNoticeFrom = 10;

    explicit CqcRegistrationSection(QWidget *parent = nullptr);
    ~CqcRegistrationSection() override;

    QLineEdit *providerIdField() const { return m_providerId; }

    /// The request is on its way: a spinner.
    void showPending();
    /// The request failed: "Could not load your CQC registration just now.".
    void showFailed();
    /// The answer; none shows nothing.
    void showRegistration(const std::optional<CqcRegistration> &registration);
    /// Rating column narrower in the compact window class.
    void setCompact(bool compact);

    /// "As at " and the instant in UK wall-clock time ("02 Jul 2026, 00:30" for 23:30 UTC on 1 July).
    static QString asAtText(const QDateTime &fetchedAt);

private:
    void addNotice(const QString &text, const QString &icon, const QString &name);
    void addRow(const QString &title, const QString &value, const QString &name);
    void clearDetails();

    QLineEdit *m_providerId;
    QStackedWidget *m_area;
    QWidget *m_details;
    QVBoxLayout *m_detailsLayout;
    QListView *m_locations;
    RecordTableModel<CqcLocationRow> *m_locationModel;
    bool m_compact = false;
};
