#pragma once
// The scratch list 临时个人提醒: the open member's event reminders due today,
// shown under the choice "事件提醒" of the consumption page.

#include "core/Database.h"

namespace consumption {

// Newest first.
db::Rows personalReminderRows(const db::Database &db);
// Another member (or none) is open: his rows go.
void clearPersonalReminders(db::Database &db);

}  // namespace consumption
