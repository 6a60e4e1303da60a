#include "app/Application.h"

#include "app/Icons.h"
#include "app/Translations.h"
#include "core/FormUtil.h"

#include <QApplication>
#include <QFont>

namespace application {

void prepare(QApplication &app)
{
    // Only the name: a display name would be appended to every window caption.
    app.setApplicationName(QStringLiteral("沃岚美容院管理系统"));
    app.setDesktopFileName(QStringLiteral("wolan-salon"));  // the menu entry's icon and name
    app.setWindowIcon(icons::appIcon());
    app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    app.setQuitOnLastWindowClosed(false);  // the login window ends the program
    translations::installQt(app);          // a missing package leaves Qt's dialogs in English
    formutil::installDialogKeys(app);
}

}  // namespace application
