#pragma once
// Operators: login and the checks on their passwords.

#include "core/Outcome.h"

#include <QStringList>

namespace db { class Database; }

namespace operators {

QStringList names(const db::Database &db);

// Checks the chosen operator and the typed password (untrimmed).
// Focus names: "operators" (the list), "password".
Outcome login(const db::Database &db, const QString &op, const QString &typed);

}  // namespace operators
