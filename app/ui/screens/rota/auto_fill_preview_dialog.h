// The preview of a scheduler run before anything reaches the grid: the figures as chips, the lawful
// short-notice line, one painted row per proposal with its checkbox, "Toggle all", "Cancel" and
// "Apply N". AutoFillPreview::show runs the whole step: the notice preview, the dialog and its answer.
#pragma once

#include "app/models/employee_model.h"
#include "app/services/core/rota/auto_fill_review.h"
#include "app/ui/screens/rota/auto_fill_preview_model.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class RotaApiRota;
class RotaApiService;
class ServiceUserModel;
struct NoticePreviewShift;
struct ScheduleResult;
namespace QCoro {
template<typename T>
class Task;
}

/// What the dialog shows above the list.
struct AutoFillPreviewFacts
{
    AutoFillReview::PreviewFigures figures;
    QString workersLower; ///< the organisation's plural word for workers, in lower case
    qsizetype shortNotice = 0;
    std::optional<qint64> thresholdHours; ///< set when a notice answer was received
    QString defaultsBasis;
};

class AutoFillPreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoFillPreviewDialog)

public:
    AutoFillPreviewDialog(const ScheduleResult &result, const AutoFillPreviewModel::SlotLabel &slotLabel,
                          const QHash<QString, NoticePreviewShift> &notice, const AutoFillPreviewFacts &facts,
                          QWidget *parent = nullptr);

    AutoFillPreviewModel *model() const { return m_model; }
    QListView *list() const { return m_list; }

private:
    void refresh();

    AutoFillPreviewModel *m_model;
    QListView *m_list;
    QLabel *m_title;
    QPushButton *m_apply;
};

namespace AutoFillPreview {
/// No proposals: "Auto-Fill found no slots to fill" and none. Otherwise fetches the notice preview, shows
/// the dialog over `screen` and gives the selected proposals when the user applies; none when the user
/// cancels or the screen is gone.
QCoro::Task<std::optional<QMap<QString, EmployeeModel>>> show(QWidget *screen, RotaApiRota &api,
                                                              RotaApiService &service, ScheduleResult result,
                                                              QList<ServiceUserModel> clients,
                                                              AutoFillPreviewModel::SlotLabel slotLabel);
} // namespace AutoFillPreview
