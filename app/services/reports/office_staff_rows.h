// Row builder of the office-staff accounts register (the accounts come from the rota server client).
#pragma once

#include "app/services/core/reports/report_types.h"

struct OfficeStaffModel;

namespace reportrows {

/// Admins first, then by user name. "Username", "Display name", "Role (label only)", "Admin access",
/// "Sensitive HR", "Password change pending".
QList<ReportRow> buildOfficeStaffRows(const QList<OfficeStaffModel> &accounts);

} // namespace reportrows
