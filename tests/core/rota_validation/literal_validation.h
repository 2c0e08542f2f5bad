// A plain, list-walking rendering of assignment validation, kept only to check the indexed one against.
#pragma once

#include "tests/core/rota_validation/validation_world.h"

ValidationResult literalValidateAssignment(const ValidationWorld &world, const EmployeeModel &worker,
                                           const QString &slotId);
