#pragma once
// A list's listener on the change notifier. One commit announces several
// kinds (a checkout: the member, his bills, the stock); the list re-reads
// once, right after the commit, not once per kind. A replaced data file
// (Everything) is always wanted.

#include "core/Changes.h"

#include <functional>

class QObject;

namespace changes {

using Wanted = std::function<bool(Changes::Kind kind, const QString &card)>;

// Calls reread once after every commit that announced a change wanted
// accepts. The watch ends with owner.
void watch(Changes &changes, QObject *owner, Wanted wanted, std::function<void()> reread);

// Accepts the given kinds, for any card.
Wanted kinds(std::initializer_list<Changes::Kind> list);

}  // namespace changes
