/*
 * Asks whether the current operator may use a function; ok turns true in one place, so a check
 * that ends early counts as refused.
 */
#include "core/AppContext.h"

#include "core/MessageBox.h"

bool AppContext::allowed(QWidget *parent, const QString &function)
{
    bool ok = false;
    ui::guarded(parent, [&] {
        if (auto denial = permissions::check(db, currentOperator, function))
            ui::error(parent, *denial);
        else
            ok = true;
    });
    return ok;
}
