/*
 * Builds both reminder windows once, with the main window as parent, and registers openers that
 * reuse them. The lambdas keep references to main and ctx, so both must outlive the windows.
 */
#include "app/ReminderWindows.h"

#include "app/MainForm.h"
#include "appointments/Appointments.h"
#include "core/AppContext.h"
#include "reminders/ReminderForms.h"
#include "sms/FsdxForm.h"

#include <QDate>

void giveReminderWindows(TmainForm &main, AppContext &ctx)
{
    auto *viewer = new TdqtxForm(ctx, &main);
    // prepare() runs before each showing, since the same window is reused.
    main.setOpener(TmainForm::Window::DueReminderViewer, [viewer] {
        viewer->prepare();
        viewer->exec();
    });
    auto *daily = new TmrtxForm(ctx, &main);
    daily->smsOpener = [&main](const QString &numbers) {
        main.smsForm()->prepareNumbers(numbers);
        main.smsForm()->exec();
    };
    daily->bookingsOfDay = [&ctx](const QDate &day) { return appointments::dayRows(ctx.db, day); };
    main.setOpener(TmainForm::Window::DailyReminders, [daily] { daily->run(QDate::currentDate()); });
}
