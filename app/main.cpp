// Start-up: splash, the one connection, every window once (login first),
// the input-method setting, then the event loop.

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ReminderWindows.h"
#include "app/Startup.h"
#include "app/Translations.h"
#include "app/UserFolders.h"
#include "core/AppContext.h"
#include "core/InputMethod.h"
#include "core/LoginForm.h"
#include "core/MessageBox.h"
#include "core/Settings.h"
#include "core/SplashForm.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    translations::chineseEnvironment();
    QApplication app(argc, argv);
    application::prepare(app);

    auto *splash = new TsplashForm;
    splash->show();
    splash->repaint();
    app.processEvents();

    AppContext ctx;
    // Installed: the user's folders, and the delivered data file on the first start.
    const userfolders::Prepared home = userfolders::prepare(ctx.ini.path());
    if (!home.refused.isEmpty()) {
        splash->hide();
        ui::error(nullptr, home.refused, QStringLiteral("数据库错误"));
        return 1;
    }
    if (const auto refused = startup::openDataFile(ctx, settings::dataFile())) {
        splash->hide();
        ui::error(nullptr, *refused, QStringLiteral("数据库错误"));
        return 1;
    }
    if (home.copied)
        ui::information(nullptr, userfolders::firstStartNotice(settings::dataFile(), ctx.ini.path()),
                        QStringLiteral("数据文件位置"));

    int rc = 1;
    ui::guarded(nullptr, [&] {
        TloginForm login(ctx, splash);  // principal window: closing it ends the program
        TmainForm main(ctx, &login);
        giveReminderWindows(main, ctx);
        login.setMainForm(&main);

        inputmethod::Switcher im(ctx.ini.input());
        if (im.active())
            app.installEventFilter(&im);

        login.show();
        rc = app.exec();
    });
    ctx.db.close();
    return rc;
}
