// Which changes to the duties this application helps record are still to come and which are in force,
// from the notices written into the program (nothing is fetched), judged against the moment the screen
// opened so statuses do not move at midnight; prints what it shows.
#pragma once

#include "app/ui/layout/shell_screen.h"

#include <QDateTime>

namespace QCoro {
template<typename T>
class Task;
}
class DataProtectionSource;
class QAction;
class QVBoxLayout;

class RegulatoryUpdatesScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegulatoryUpdatesScreen)

public:
    /// `asOf`: the moment the screen opened; `source`: the print preview (none: the process-wide one).
    explicit RegulatoryUpdatesScreen(QDateTime asOf, QWidget *parent = nullptr, DataProtectionSource *source = nullptr);
    ~RegulatoryUpdatesScreen() override;

    static void registerForRegulatoryUpdates();

    QCoro::Task<void> print();
    QAction *printAction() const { return m_print; }
    const QDateTime &asOf() const { return m_asOf; }
    /// "regulatory-updates-" and the as-of date.
    QString printFileName() const;

private:
    QWidget *noticeCard(int index);

    QDateTime m_asOf;
    DataProtectionSource &m_source;
    QAction *m_print;
};
