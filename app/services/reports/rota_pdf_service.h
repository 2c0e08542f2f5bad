// The rota in print: the weekly grid and the staff allocation list, both landscape A4.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <optional>

class ServiceUserModel;
class ShiftPattern;
namespace QCoro {
template<typename T>
class Task;
}

/// Everything both rota forms print.
struct RotaPrintInput
{
    RotaAssignments assignments;
    QList<ServiceUserModel> clients;
    QList<QDate> days;
    std::optional<OrganizationModel> organization;
    QList<ShiftPattern> shiftPatterns;
    bool draft = false; ///< the working copy, not what staff see: the print says so
};

class RotaPdfService
{
public:
    /// Nothing for no days; otherwise the grid, printed as "Rota_" + first day (yyyyMMdd) + ".pdf".
    static QCoro::Task<void> generateRotaPdf(RotaPrintInput input);
    /// "Weekly Care Rota" ("Weekly Care Rota — DRAFT" for the working copy): empty bytes for no days.
    static QCoro::Task<QByteArray> generateRotaPdfBytes(RotaPrintInput input);
    /// "Staff Allocation Report": empty bytes for no days.
    static QCoro::Task<QByteArray> generateListPdfBytes(RotaPrintInput input);
    /// "Rota_yyyyMMdd.pdf" of the first day.
    static QString gridDocumentName(const QList<QDate> &days);
};
