// Qt's own dialogs speak Chinese once the translations are installed; the
// program's own texts stay as they are.
#include "app/Translations.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void standardButtonsAreChinese();
};

void TestTranslations::standardButtonsAreChinese()
{
    QMessageBox before(QMessageBox::Question, QStringLiteral("提示信息"), QStringLiteral("是否确定？"),
                       QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(before.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));

    QVERIFY(translations::installQt(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), QStringLiteral("是否确定？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.text(), QStringLiteral("是否确定？"));
    QCOMPARE(box.windowTitle(), QStringLiteral("提示信息"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Close);
    QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    // Whatever the environment's locale (the test runs under LANG=C): the
    // default locale is Chinese and the file chooser's type column too.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("文件夹"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
