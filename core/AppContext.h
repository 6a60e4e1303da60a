#pragma once
// Run-time state shared by the windows: the one connection, the INI settings
// and the current operator.

#include "core/Database.h"
#include "core/Permissions.h"
#include "core/Settings.h"

#include <QString>

class QWidget;

struct AppContext {
    db::Database db;
    settings::Ini ini;
    QString currentOperator;

    // The connection writes for the desk the settings name.
    explicit AppContext(const QString &iniPath = settings::iniPath()) : ini(iniPath) { db.setDesk(ini.deskName()); }

    // Runs the permission check; shows the denial and returns false when refused.
    bool allowed(QWidget *parent, const QString &function);
};
