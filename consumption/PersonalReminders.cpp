/*
 * Reads and empties one scratch table; neither statement filters by member, so clearing removes
 * all its rows.
 */
#include "consumption/PersonalReminders.h"

namespace consumption {

db::Rows personalReminderRows(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [临时个人提醒] order by [编号] desc"));
}

void clearPersonalReminders(db::Database &db)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [临时个人提醒]"));
    t.commit();
}

}  // namespace consumption
