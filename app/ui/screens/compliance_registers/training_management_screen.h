// The organisation's training sessions: a name, a day or a range, a place and the staff who attend. Staff
// assigned to a training are kept off rota shifts on its days by the rules engine, so this is where those
// blocks are made. Sessions are polled from the server; each is added, edited, deleted and printed here.
//
// Object names: "trainingScreen", "print-training" (the print action), "trainingList", "trainingNew".
#pragma once

#include "app/models/compliance/training_model.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>

#include <memory>
#include <optional>

class ComplianceRegistersSource;
class QAction;
class QPushButton;
template<typename T>
class RecordListPane;
namespace QCoro {
template<typename T>
class Task;
}

class TrainingManagementScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrainingManagementScreen)

public:
    /// `timers` drive the sessions poll (tests step it by hand); Qt's timers when empty.
    explicit TrainingManagementScreen(ComplianceRegistersSource &source, PollTimerFactory timers = {},
                                      QWidget *parent = nullptr);
    ~TrainingManagementScreen() override;

    static void registerForTraining();

    QCoro::Task<void> showTrainingDialog(std::optional<TrainingModel> training);
    QCoro::Task<void> confirmDelete(QString trainingId);
    QCoro::Task<void> print();

    RecordListPane<TrainingModel> *pane() const { return m_pane; }
    QAction *printAction() const { return m_print; }
    bool isLoaded() const { return m_loaded; }

private:
    void listen();

    ComplianceRegistersSource &m_source;
    std::unique_ptr<PollStream<QList<TrainingModel>>> m_stream;
    PollStream<QList<TrainingModel>>::Subscription m_subscription;
    QList<TrainingModel> m_trainings;
    bool m_loaded = false;

    QAction *m_print;
    RecordListPane<TrainingModel> *m_pane;
    QPushButton *m_new;
};
