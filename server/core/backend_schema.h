// The numbered schema of the back end's database file (accounts, documents, stored files).
#pragma once

#include "server/core/sql_database.h"

#include <vector>

namespace backend {

/// Migration 1 creates the tables; later changes append migrations, never edit earlier ones.
const std::vector<Migration> &backendMigrations();

} // namespace backend
