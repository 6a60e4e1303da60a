#pragma once
// What the program sets on its application object before any window exists:
// name, icon, font, the Chinese of Qt's own dialogs and the dialogs' keys.
// Tests that drive windows as the program does call it too.

class QApplication;

namespace application {

void prepare(QApplication &app);

}  // namespace application
