// The confirmation before a publish when the server's checks of the saved rota report anything: short
// notice, the 48-hour average, the clients that could not be checked, and the disclaimer. "Back to the
// rota" answers no; "Publish anyway" yes.
#pragma once

#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/pre_publish_lines.h"

#include <QDate>
#include <QDialog>
#include <QList>

class RotaApiRota;
class ServiceUserModel;
namespace QCoro {
template<typename T>
class Task;
}

class PrePublishCheckDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrePublishCheckDialog)

public:
    explicit PrePublishCheckDialog(const PrePublishCheckReport &report, QWidget *parent = nullptr);
    /// With the planner's own blocking findings on the shifts about to go live, listed first.
    PrePublishCheckDialog(const PrePublishCheckReport &report, const PrePublishLines::PlannerFindings &planner,
                          QWidget *parent = nullptr);
};

namespace PrePublishChecks {
/// Runs the checks of every client over first..last. Nothing to report (from the server, nor a blocking
/// finding of the planner's own): true without asking. Otherwise the dialog's answer over `screen`; false
/// when the screen is gone before it could ask, so nothing goes live without the user's answer.
QCoro::Task<bool> confirm(QWidget *screen, RotaApiRota &api, QList<ServiceUserModel> clients, QDate first, QDate last,
                          PrePublishLines::PlannerFindings planner = {});
} // namespace PrePublishChecks
