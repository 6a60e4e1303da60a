#pragma once
// Which database the program works on: a PostgreSQL server when one is named,
// else the data file beside the executable.

#include "core/Settings.h"

namespace settings {

// WOLAN_DB_SERVER in the environment, else [database] server= of the settings
// file: a libpq connection string or postgresql:// URI. Empty means the data
// file. No password belongs here: libpq reads ~/.pgpass (or PGPASSFILE).
QString databaseServer(const QString &iniPath = settings::iniPath());

}  // namespace settings
