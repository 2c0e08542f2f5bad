// The leave records the leave screens show, from the shared leave models: shift conflicts, holiday-pay
// calculations, statutory annual-leave records and leave years.
#pragma once

#include "app/models/leave/annual_leave_record.h"
#include "app/models/leave/holiday_pay_calculation.h"
#include "app/models/leave/leave_shift_conflict.h"
#include "app/services/core/leave/leave_year.h"
