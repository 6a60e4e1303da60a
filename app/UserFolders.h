#pragma once
// The user's own folders of an installed program: the data file under the
// user's data folder, the settings under the configuration folder. The
// delivered data file is copied there on the first start; a program run
// from its build folder (a writable data/ beside it) keeps everything there.

#include <QString>

namespace userfolders {

struct Prepared {
    bool copied = false;  // the delivered data file was copied on this start
    QString refused;      // why the folders or the copy could not be made
};

// Makes the folders (owner only) and, when the data file is absent and no
// server is named in iniPath, copies the delivered file: mode 0600, under a
// temporary name, synced, then renamed. Does nothing in the build layout.
Prepared prepare(const QString &iniPath);

// The one notice after the first start: where the data and the settings are.
QString firstStartNotice(const QString &dataFile, const QString &iniPath);

}  // namespace userfolders
