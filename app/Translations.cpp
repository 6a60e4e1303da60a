#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace translations {

namespace {
// Texts of Qt's file chooser that its Chinese file leaves out (their context
// was renamed in Qt 6).
class FileTypes : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(source, "Folder") == 0)
            return QStringLiteral("文件夹");
        if (qstrcmp(source, "Drive") == 0)
            return QStringLiteral("驱动器");
        return {};
    }
    bool isEmpty() const override { return false; }
};
}  // namespace

void chineseEnvironment()
{
    // Qt reads the system locale from these once; the file chooser shows its
    // dates in it.
    qputenv("LC_ALL", "zh_CN.UTF-8");
}

bool installQt(QCoreApplication &app)
{
    // Chinese whatever the environment says (LANG=C.UTF-8 included): dates,
    // file types and the texts of Qt's own dialogs.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QCoreApplication::installTranslator(new FileTypes(&app));
    auto *qt = new QTranslator(&app);
    if (!qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

}  // namespace translations
