#pragma once
// Salted one-way password hashes (Argon2id through libsodium).

#include <QString>

namespace password {

// The stored form of a new password (the caller trims it first where the rule says so).
QString hash(const QString &plain);
// Checks typed text, as typed, against a stored value. A stored value that is
// not a hash (a delivered plain value) is compared as typed.
bool matches(const QString &typed, const QString &stored);
bool isHash(const QString &stored);

}  // namespace password
