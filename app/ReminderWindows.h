#pragma once
// Hands the main window the reminder windows it opens: the due-reminder view
// (section 3, entry 2) and the daily window after every login.

class TmainForm;
struct AppContext;

void giveReminderWindows(TmainForm &main, AppContext &ctx);
