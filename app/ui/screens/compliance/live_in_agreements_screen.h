// One live-in worker's written daily-average agreements: listed in the server's order, a new one
// recorded, one in force ended by giving it a last day, and all of them printed. Opened from the
// employees screen for a staff member the server already knows.
#pragma once

#include "app/models/rota/live_in_agreement.h"
#include "app/ui/layout/shell_screen.h"

#include <QDialog>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DataProtectionSource;
class DateChoiceButton;
class FormField;
class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ScreenLoad;

namespace liveinagreements {
/// The agreed hours a day as whole minutes (halves away from zero: 7.5 gives 450, 7.99 gives 479); none
/// for a text that is not a number, 0 or less, or above 24.
std::optional<qint64> minutesFromHoursText(const QString &text);
/// "7.50 hours a day".
QString dailyAverageText(qint64 minutes);
/// The print's subtitle: the name, the count, and the first agreement in force on `today`.
QString printSubtitle(const QString &name, const QList<LiveInAgreement> &agreements, const QDate &today);
/// [earliest, latest] widened so that `held` lies inside.
std::pair<QDate, QDate> boundsHolding(QDate earliest, QDate latest, const std::optional<QDate> &held);
} // namespace liveinagreements

/// "Record an agreement": checks the hours and the dates, then creates the agreement on the server.
class LiveInAgreementDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveInAgreementDialog)

public:
    LiveInAgreementDialog(DataProtectionSource &source, QString staffId, QWidget *parent = nullptr);

    FormField *hoursField() const { return m_hours; }
    DateChoiceButton *agreedOn() const { return m_agreed; }
    DateChoiceButton *effectiveFrom() const { return m_from; }
    DateChoiceButton *endsOn() const { return m_to; }
    QPlainTextEdit *notes() const { return m_notes; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }

    QCoro::Task<void> save();

private:
    void rebound();
    void showError(const QString &text);

    DataProtectionSource &m_source;
    QString m_staffId;
    FormField *m_hours;
    DateChoiceButton *m_agreed;
    DateChoiceButton *m_from;
    DateChoiceButton *m_to;
    QPlainTextEdit *m_notes;
    QLabel *m_error;
    QPushButton *m_save;
};

class LiveInAgreementsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveInAgreementsScreen)

public:
    LiveInAgreementsScreen(QString staffId, QString staffName, QWidget *parent = nullptr,
                           DataProtectionSource *source = nullptr);
    ~LiveInAgreementsScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> record();
    QCoro::Task<void> end(LiveInAgreement agreement);
    QCoro::Task<void> print();

    QAction *printAction() const { return m_print; }
    QPushButton *addButton() const { return m_add; }
    bool isLoading() const { return m_loading; }
    const std::optional<QList<LiveInAgreement>> &agreements() const { return m_agreements; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAgreements();
    void refreshActions();

    QString m_staffId;
    QString m_staffName;
    DataProtectionSource &m_source;
    bool m_started = false;
    bool m_loading = true;
    bool m_printing = false;
    std::optional<QList<LiveInAgreement>> m_agreements;

    QAction *m_print;
    ScreenLoad *m_load;
    QVBoxLayout *m_column;
    QPushButton *m_add;
};
