// The facts an organisation's own data protection impact assessment needs, its appropriate policy
// document with every adopted version, and the log of destroyed care records; prints the policy history
// and the disposal log. Opened from the admin settings as a page of its own.
#pragma once

#include "app/models/compliance/data_protection_models.h"
#include "app/ui/layout/shell_screen.h"

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DataProtectionSource;
class QAction;
class QVBoxLayout;
class ScreenLoad;

namespace dataprotection {
/// The version in force: the highest version number without a superseded instant; none when every
/// version is superseded or there are none.
std::optional<PolicyDocument> currentVersion(const QList<PolicyDocument> &history);
/// "Care note", "Duty of candour record", "Regulatory notification"; another code with "_" as blanks.
QString recordTypeLabel(const QString &code);
/// "organisation_deleted" worded; another code with "_" as blanks.
QString reasonText(const QString &code);
/// The printed policy history's subtitle: "{n} version(s)", then the current version's adoption date.
QString policySubtitle(const QList<PolicyDocument> &history);
} // namespace dataprotection

class DataProtectionScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataProtectionScreen)

public:
    explicit DataProtectionScreen(QWidget *parent = nullptr, DataProtectionSource *source = nullptr);
    ~DataProtectionScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> openEditor();
    QCoro::Task<void> print();
    void showAdoptedText(const PolicyDocument &version);

    QAction *printAction() const { return m_print; }
    QAction *refreshAction() const { return m_refresh; }
    ScreenLoad *screenLoad() const { return m_load; }
    bool hasLoaded() const { return m_loadedOnce; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRecords();
    void addPolicySection();
    void addDisposals();
    void refreshActions();

    DataProtectionSource &m_source;
    bool m_started = false;
    bool m_loading = true;
    bool m_printing = false;
    bool m_loadedOnce = false;
    std::optional<DpiaFacts> m_facts;
    QList<PolicyDocument> m_history;
    std::optional<CareRecordDisposalReport> m_disposals;

    QAction *m_print;
    QAction *m_refresh;
    ScreenLoad *m_load;
    QVBoxLayout *m_column;
};
