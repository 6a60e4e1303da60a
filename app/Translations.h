#pragma once
// Qt's own Chinese translations (qt6-translations-l10n), so the standard
// dialogs (print, page set-up, file chooser, colour, message box buttons)
// speak Chinese like the rest of the program. The program's own texts are
// not translated: they are Chinese already. The default locale becomes
// zh_CN whatever the environment's, so dates and file types read Chinese too.

class QCoreApplication;

namespace translations {

// Before the application object exists: the system locale becomes zh_CN
// for Qt, whatever LANG says.
void chineseEnvironment();
// Installs qtbase_zh_CN from Qt's translations folder; false when it is missing.
bool installQt(QCoreApplication &app);

}  // namespace translations
