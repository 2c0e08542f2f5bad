// What the organisation's document store holds and under which retention rule, the organisation-wide
// legal hold (placed with a reason, lifted after a question), and the printed schedule. Opened from the
// admin settings as a page of its own.
#pragma once

#include "app/models/care_notes/document_records.h"
#include "app/ui/layout/shell_screen.h"

#include <QDialog>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DataProtectionSource;
class FormField;
class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenLoad;

/// "Hold every document?": answers the trimmed reason, or nothing when cancelled.
class OrgLegalHoldDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrgLegalHoldDialog)

public:
    explicit OrgLegalHoldDialog(QWidget *parent = nullptr);
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent);

    FormField *reasonField() const { return m_reason; }
    QPushButton *placeButton() const { return m_place; }
    QString reason() const { return m_answer; }

private:
    void submit();

    FormField *m_reason;
    QPushButton *m_place;
    QString m_answer;
};

class RetentionScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetentionScreen)

public:
    explicit RetentionScreen(QWidget *parent = nullptr, DataProtectionSource *source = nullptr);
    ~RetentionScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> toggleHold();
    QCoro::Task<void> print();

    QAction *printAction() const { return m_print; }
    QAction *refreshAction() const { return m_refresh; }
    ScreenLoad *screenLoad() const { return m_load; }
    bool holdOn() const { return m_holdOn; }
    /// The subtitle the printed schedule carries.
    QString printSubtitle() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSchedule();
    void rebuildHoldCard();
    void sizeTiles();
    void refreshActions();

    DataProtectionSource &m_source;
    bool m_started = false;
    bool m_loading = true;
    bool m_printing = false;
    bool m_changingHold = false;
    std::optional<RetentionSchedule> m_schedule;
    bool m_holdOn = false;
    std::optional<QString> m_holdReason;

    QAction *m_print;
    QAction *m_refresh;
    ScreenLoad *m_load;
    QVBoxLayout *m_column;
    QWidget *m_holdSlot;
    QList<QWidget *> m_tiles;
};
