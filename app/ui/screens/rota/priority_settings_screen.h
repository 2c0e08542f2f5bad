// The priorities destination: the scheduling rules the rules engine and Auto-Fill apply. Switchable block
// rules are switched on and off, the two rest-period limits set, the score rules ordered (the order is
// their weight), everything reset to the catalogue defaults, and the rules in force printed. Every change
// is written at once as the full set of stored rule configs; the compliance_check switch is mirrored to
// the rota server's feature toggles first.
#pragma once

#include "app/models/priority_config.h"
#include "app/ui/layout/shell_screen.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class PrioritySettingsSource;
class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class ScreenLoad;

class PrioritySettingsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrioritySettingsScreen)

public:
    /// A null source is the shared one.
    explicit PrioritySettingsScreen(QWidget *parent = nullptr, PrioritySettingsSource *source = nullptr);
    ~PrioritySettingsScreen() override;

    static void registerForPriorities();

    /// Reads the configs again (on creation and by Retry).
    QCoro::Task<void> reload();
    /// Switches one block or score rule through the save path.
    void setRuleEnabled(const QString &ruleKey, bool enabled);
    /// Moves a score card from `from` to the insertion place `to` (counted before the card is taken out).
    void moveScoreRule(int from, int to);
    /// Checks and saves one rest-period limit as typed.
    void saveRestParam(const QString &ruleKey, const QString &name, const QString &text);
    /// Asks "Reset priorities?" and, on Reset, writes the catalogue defaults and reads them back.
    QCoro::Task<void> resetToDefaults();
    QCoro::Task<void> printPriorities();

    const QList<PriorityConfig> &blockConfigs() const { return m_blockConfigs; }
    const QList<PriorityConfig> &scoreConfigs() const { return m_scoreConfigs; }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    ScreenLoad *screenLoad() const { return m_load; }
    QAction *resetAction() const { return m_reset; }
    BusyAction *printAction() const { return m_print; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using Change = std::function<void(QList<PriorityConfig> &blocks, QList<PriorityConfig> &scores)>;
    QCoro::Task<void> applyAndPersist(QString action, Change change);
    void setLoading(bool loading);
    /// The reset label and the rest fields' arrangement follow the window's size class.
    void applyScreenSize();
    /// Lays the cards out again from the lists (after a load).
    void rebuildCards();
    /// Brings every card's switch, badge, chip, fields and note in line with the lists.
    void refreshCards();
    QWidget *blockTile(const PriorityConfig &config);
    QWidget *scoreCard(const PriorityConfig &config);
    QLineEdit *restField(const QString &name);

    PrioritySettingsSource &m_source;
    QList<PriorityConfig> m_blockConfigs;
    QList<PriorityConfig> m_scoreConfigs;
    bool m_isLoading = true;
    bool m_isSaving = false;
    bool m_loadFailed = false;
    ScreenLoad *m_load;
    QWidget *m_content;
    QVBoxLayout *m_blockLayout = nullptr;
    QVBoxLayout *m_scoreLayout = nullptr;
    QHash<QString, QPointer<QWidget>> m_cards; ///< by rule key
    QHash<QString, QPointer<QLineEdit>> m_restFields;
    QPointer<QLabel> m_lowRestNote;
    BusyAction *m_print;
    QAction *m_reset;
};
