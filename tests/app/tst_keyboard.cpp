// The keyboard rule of every dialog: Enter on a focused "确定" presses it in
// every dialog the program makes; Enter in a picker list takes the highlighted
// row; an exact code fills its field without a picker; the add-member dialog
// reads in order; success boxes carry the information icon.
#include "BoxCatcher.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ReminderWindows.h"
#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/LoginForm.h"
#include "core/MessageBox.h"
#include "core/Schema.h"
#include "members/IntroducerPicker.h"
#include "members/MemberForm.h"
#include "members/Members.h"
#include "reminders/ReminderForms.h"
#include "sms/SmsState.h"
#include "stored_value/CountItemForm.h"
#include "stored_value/PackageForms.h"
#include "stored_value/RechargeForms.h"
#include "tests/TestSupport.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString kKey = QStringLiteral("testkey123");

// The codes overlap, and the tests below depend on it: card 10021 contains 1002 and item S011
// contains S01, so an exact match can be told from a mere containing one. Only 李娜 has a name with
// 李 in it.
void seed(db::Database &db)
{
    for (const auto &[card, name] : {std::pair{"1001", "王丽"}, std::pair{"1002", "王芳"}, std::pair{"10021", "李娜"}})
        db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[当前状态],[卡内余额],"
                               "[加入日期]) values(:hykh,:hyxm,'普通卡','不优惠','可用',0,'2026-01-01 00:00:00')"),
                {{QStringLiteral("hykh"), QString::fromUtf8(card)}, {QStringLiteral("hyxm"), QString::fromUtf8(name)}});
    for (const auto &[number, name] : {std::pair{"S01", "洗发"}, std::pair{"S011", "洗发护理"}, std::pair{"S02", "面部护理"}})
        db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[预售单价]) values(:spbh,:spmc,30)"),
                {{QStringLiteral("spbh"), QString::fromUtf8(number)}, {QStringLiteral("spmc"), QString::fromUtf8(name)}});
}

// A fresh data file and the program's windows as start-up makes them.
struct Program {
    // Members are destroyed in reverse order: the windows go first, then the context, then the
    // database helper, and the folder with the INI file last. Moving a declaration changes that
    // order.
    QTemporaryDir dir;
    TestDatabase data;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TloginForm> login;
    std::unique_ptr<TmainForm> main;
    sms::State sms;
    Program()
    {
        {
            // The inner block ends the life of the QSettings object, which writes its values to
            // disk. AppContext is given the same path right after it and has to find the backup
            // folder there.
            QSettings ini(dir.filePath(QStringLiteral("salon.INI")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("backup/folder"), dir.filePath(QStringLiteral("wlbak")));
        }
        ctx = std::make_unique<AppContext>(dir.filePath(QStringLiteral("salon.INI")));
        // The database is opened and seeded before any window is made, because the window
        // constructors receive the context and may read from it.
        data.openIn(ctx->db);
        seed(ctx->db);
        ctx->currentOperator = QStringLiteral("超级用户");
        login = std::make_unique<TloginForm>(*ctx, nullptr);
        main = std::make_unique<TmainForm>(*ctx, login.get());
        giveReminderWindows(*main, *ctx);
        // The two windows refer to each other. The main window takes the login window in its
        // constructor, so the link back can be set only once both exist.
        login->setMainForm(main.get());
    }
};

// Closes every modal window a pressed button opens, other than message
// boxes (BoxCatcher answers those) and the dialog under test.
class ModalCloser : public QObject {
public:
    explicit ModalCloser(QWidget *tested) : m_tested(tested)
    {
        // A modal dialog runs its own event loop inside the key press that opened it, so the
        // test's next statement is not reached until it closes. The timer still ticks in that
        // nested loop and can reject the dialog from there.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            auto *d = qobject_cast<QDialog *>(w);
            if (!d || d == m_tested || qobject_cast<QMessageBox *>(d))
                return;
            opened << d->metaObject()->className();
            d->reject();
        });
        // A tick every 20 ms fits about three times into the 60 ms the callers wait, so a window
        // that opens late in the key press is still noticed and closed.
        m_timer.start(20);
    }
    QStringList opened;

private:
    // Used for comparing addresses and never dereferenced.
    QWidget *m_tested;
    QTimer m_timer;
};

QPushButton *okButton(QDialog *d)
{
    // The text is a copy, so removing the ampersand leaves the button's own label and mnemonic
    // alone. isVisibleTo(d) asks whether the button would show if d were shown, which gives an
    // answer for a dialog that is still hidden. Null means no usable button, and pressOk then
    // reports zero clicks.
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text().remove(QLatin1Char('&')) == QStringLiteral("确定") && b->isVisibleTo(d) && b->isEnabled())
            return b;
    return nullptr;
}

// Shows d, focuses its "确定" and presses Enter. How often the button was
// pressed and whether something came of it: a box, a closed dialog or a
// window it opened.
struct Pressed {
    int clicks = 0;
    bool acted = false;
};
Pressed pressOk(QDialog *d)
{
    Pressed p;
    d->show();
    d->activateWindow();
    QPushButton *ok = okButton(d);
    if (!ok)
        return p;
    ok->setFocus();
    QSignalSpy clicks(ok, &QAbstractButton::clicked);
    // Both helpers must be running before the key goes down. If the click opens a box or a window,
    // keyClick does not return until something closes it.
    BoxCatcher boxes;
    ModalCloser closer(d);
    QTest::keyClick(ok, Qt::Key_Return);
    QTest::qWait(60);
    p.clicks = clicks.count();
    // Read before the hide below, which would otherwise make each dialog look closed. A press that
    // raises a warning and leaves the dialog open gives clicks 1 and acted true, through the box
    // alone.
    p.acted = !boxes.boxes.isEmpty() || !d->isVisible() || !closer.opened.isEmpty();
    d->hide();
    return p;
}

// Every dialog class of the program, read from its headers: a window added
// later joins the walk or fails it.
QSet<QString> dialogClassesInSources()
{
    // Maps each class name to its first public base, with no namespace, so a name declared in two
    // headers keeps the base read last.
    QHash<QString, QString> base;
    // Matches a class whose name is followed directly by an optional final and a public base. A
    // struct, a private base or a macro before the name is not matched, so a dialog declared that
    // way stays out of the check.
    const QRegularExpression decl(QStringLiteral("class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(\\w+)"));
    for (const QString &folder : {"app", "core", "members", "stored_value", "consumption", "goods", "reminders", "sms",
                                  "reports", "maintenance", "appointments"}) {
        // The iterator has no subdirectory flag, so headers in nested folders are not read. A new
        // source folder with dialogs must be added to the list above.
        QDirIterator it(QStringLiteral(SALON_SOURCE_DIR "/") + folder, {QStringLiteral("*.h")});
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            auto matches = decl.globalMatch(QString::fromUtf8(f.readAll()));
            while (matches.hasNext()) {
                const auto m = matches.next();
                base.insert(m.captured(1), m.captured(2));
            }
        }
    }
    QSet<QString> dialogs;
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        QString c = it.key();
        // Climbs from the class to its bases until QDialog is reached. With A deriving from B and
        // B from QDialog, the first step gives B and the second QDialog, so A is recorded. The
        // limit of six steps also ends the climb if names form a circle.
        for (int depth = 0; depth < 6 && base.contains(c); ++depth) {
            c = base.value(c);
            if (c == QStringLiteral("QDialog")) {
                dialogs.insert(it.key());
                break;
            }
        }
    }
    return dialogs;
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enterPressesFocusedOkInEveryDialog();
    void enterInPickerListTakesHighlightedRow();
    // Qt Test pairs this slot with the one of the same name without the suffix and runs that one
    // once for each row, so the two names must change together.
    void exactCodeFillsWithoutPicker_data();
    void exactCodeFillsWithoutPicker();
    void addMemberReadsInOrder();
    void successBoxesCarryInformationIcon();
    void fileChoosersRememberTheirFolder();
};

// Qt Test calls this once before the first test, so the application object is prepared before any
// window is built.
void TestKeyboard::initTestCase() { application::prepare(*qApp); }

void TestKeyboard::enterPressesFocusedOkInEveryDialog()
{
    Program p;
    AppContext &ctx = *p.ctx;
    // Windows made when first needed, each as its owner makes it.
    struct Made {
        const char *name;
        // Receives the widget that is to own the dialog. The lambdas below capture the context and
        // the SMS state by reference, so they may be called only while the Program lives.
        std::function<QDialog *(QWidget *)> make;
        bool mustAct = true;  // false: nothing to act on in this data file
    };
    const QList<Made> lazy{
        {"ThyxfForm",
         [&](QWidget *w) {
             auto *d = new ThyxfForm(ctx, p.sms, w);
             d->prepare({QStringLiteral("1001"), QStringLiteral("王丽")}, recharge::Mode::Member);
             return d;
         }},
        {"ThyjcczForm", [&](QWidget *w) { return new ThyjcczForm(ctx, p.sms, w); }},
        {"ThytcczForm", [&](QWidget *w) { return new ThytcczForm(ctx, p.sms, w); }},
        {"TjcxfForm",
         [&](QWidget *w) {
             auto *d = new TjcxfForm(ctx.db, w);
             d->prepareAddMember();
             return d;
         }},
        {"TtcxmszForm", [&](QWidget *w) { return new TtcxmszForm(ctx.db, w); }},
        {"TtaocszsForm",
         [&](QWidget *w) {
             auto *d = new TtaocszsForm(ctx.db, w);
             d->prepareAdd();
             return d;
         }},
        {"TtaocszForm", [&](QWidget *w) { return new TtaocszForm(ctx.db, w); }},
        {"TxztcForm",
         [&](QWidget *w) {
             auto *d = new TxztcForm(ctx.db, w);
             d->prepare();
             return d;
         },
         false},  // no package to choose
        {"IntroducerPicker",
         [&](QWidget *w) {
             auto *d = new IntroducerPicker(ctx.db, w);
             d->prepare();
             return d;
         }},
        {"ThyxxForm",
         [&](QWidget *w) {
             auto *d = new ThyxxForm(ctx, w);
             d->prepareAdd(p.sms);
             return d;
         }},
        {"MemberPickList",
         [&](QWidget *w) {
             auto *d = new MemberPickList(ctx, w);
             d->prepare(QStringLiteral("100"));
             return d;
         }},
        {"TtxnrForm", [&](QWidget *w) { return new TtxnrForm(ctx, w); }},
        {"TdqtxszForm", [&](QWidget *w) { return new TdqtxszForm(ctx, w); }},
    };
    // Owns the dialogs made on demand. It is declared after the Program and therefore destroyed
    // before it, so these dialogs are gone before the database they were given.
    QWidget host;
    QList<QDialog *> dialogs = p.main->findChildren<QDialog *>();
    // The dialogs that must show an effect. Those found under the main window are left out, as is
    // the package chooser, but they still have to register exactly one click.
    QSet<QDialog *> prepared;
    for (const Made &m : lazy) {
        dialogs << m.make(&host);
        if (m.mustAct)
            prepared << dialogs.last();
    }

    QSet<QString> walked, withoutOk;
    for (QDialog *d : dialogs) {
        // The name comes from the meta object, so a dialog class without Q_OBJECT would report its
        // base's name and then turn up as missing in the comparison with the headers.
        const QString name = QString::fromLatin1(d->metaObject()->className());
        // The comma expression shows the dialog and searches a second time, so a button that
        // becomes visible or enabled on showing counts too. Only a dialog that fails both searches
        // is filed as having none.
        if (!okButton(d) && !(d->show(), okButton(d))) {
            d->hide();
            withoutOk << name;
            continue;
        }
        const Pressed pressed = pressOk(d);
        // Zero clicks means Enter never reached the button, and two would mean that both the
        // button and some other handler acted on the same key.
        QVERIFY2(pressed.clicks == 1, qPrintable(name + QStringLiteral(": Enter on 确定 pressed it %1 times").arg(pressed.clicks)));
        // A dialog as start-up leaves it may have nothing to act on (a picker
        // not loaded yet); the prepared ones must show what they did.
        if (prepared.contains(d))
            QVERIFY2(pressed.acted, qPrintable(name + QStringLiteral(": 确定 showed nothing, opened nothing, stayed open")));
        walked << name;
    }
    // The dialogs are among those walked.
    for (const char *named : {"ThyxfForm", "TjcxfForm", "TtcxmszForm", "IntroducerPicker", "TuserinfoForm"})
        QVERIFY2(walked.contains(QString::fromLatin1(named)), named);
    // "添加到套餐" of "套餐信息" (its confirm is "保存") answers Enter the same way.
    TtaocszsForm package(ctx.db);
    package.prepareAdd();
    package.show();
    auto *add = package.findChild<QPushButton *>(QStringLiteral("addToPackage"));
    add->setFocus();
    QSignalSpy added(add, &QAbstractButton::clicked);
    {
        // ModalCloser is not used here, so a timer of its own rejects the window the button opens.
        // Without it keyClick would not return. The block ends the timer before the count is
        // checked.
        QTimer answer;
        connect(&answer, &QTimer::timeout, &package, [&package] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d != &package)
                d->done(QDialog::Rejected);
        });
        answer.start(10);
        QTest::keyClick(add, Qt::Key_Return);
        QTest::qWait(60);
    }
    QCOMPARE(added.count(), 1);
    package.hide();
    // Every dialog class of the sources is walked, or named here: made on
    // demand by a window walked above, or without a "确定" of its own.
    const QSet<QString> elsewhere{
        // no "确定": they close, print, export or answer with their own words
        "ManualWindow", "PhotoWindow", "TVarnPreview", "TysgcForm", "TtjbbForm",
        "StatisticsForm", "ThyqktjForm", "ThyxftjForm", "ThycztjForm", "TzhtjForm", "TygtctjForm", "TdhsptjForm",
        "TkcsptjForm", "TspxftjForm", "TmrtxForm", "TdqtxForm", "TdatabackupForm", "TdatarestoreForm", "TsjysForm",
        "TsjqlForm", "TfsdxForm", "TtxnrglForm", "TgjcxForm", "TyytjForm",
        // the till's windows: walked with their own keys in the consumption tests
        "TzjhyxfForm", "TxfcsForm", "ThythForm", "TxztkfsForm", "MemberBrowser", "TxzxfspForm", "TxgdjForm", "TygtcForm",
        "TzdydjForm", "TtcszForm", "TxfcssForm", "TxjjzForm", "TlhjzForm", "TgzdForm",
        // cards, passwords and exchanges of one member
        "ThykzzForm", "ThyhkForm", "ThykxxForm", "ThymmForm", "TxzdhspForm", "TdhslForm",
        "CountDialogBase",
    };
    QStringList missing;
    for (const QString &c : dialogClassesInSources())
        if (!walked.contains(c) && !withoutOk.contains(c) && !elsewhere.contains(c))
            missing << c;
    // A QSet has no stable order between runs, so the names are sorted to keep the failure message
    // the same.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("dialogs not walked: ") + missing.join(QLatin1Char(' '))));
    qInfo().noquote() << "walked" << walked.size() << "dialogs:" << QStringList(walked.begin(), walked.end()).join(' ');
}

void TestKeyboard::enterInPickerListTakesHighlightedRow()
{
    Program p;
    IntroducerPicker picker(p.ctx->db);
    QVERIFY(picker.prepare());
    picker.show();
    picker.list()->setFocus();
    // Row 1 is the second member. The expected card is read from the same row of the model, so the
    // check holds whatever order the picker sorts in.
    picker.list()->selectRow(1);
    QTest::keyClick(picker.list(), Qt::Key_Return);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(picker.chosen(), picker.model()->text(1, QStringLiteral("会员卡号")));

    // Enter in the search field takes the highlighted member too.
    QVERIFY(picker.prepare());
    picker.show();
    // Only 李娜 with card 10021 matches, so the highlighted member after filtering is known without
    // selecting a row.
    picker.searchEdit()->setText(QStringLiteral("李"));
    picker.searchEdit()->setFocus();
    QTest::keyClick(picker.searchEdit(), Qt::Key_Return);
    QCOMPARE(picker.chosen(), QStringLiteral("10021"));

    // The service list of "查询服务项目".
    TjcxfForm item(p.ctx->db);
    item.prepareAddMember();
    item.show();
    // S0 is contained in all three item numbers and equals none, so Enter has to open the search
    // panel and not fill the field.
    item.numberEdit()->setText(QStringLiteral("S0"));
    item.numberEdit()->setFocus();
    QTest::keyClick(item.numberEdit(), Qt::Key_Return);
    QVERIFY(item.searchPanel()->isVisible());
    QVERIFY(item.serviceList()->hasFocus() || item.serviceList()->isVisible());
    item.serviceList()->setFocus();
    // Rows count from zero, so this is the third service, S02. Enter then has to fill the number
    // and the name and close the panel again.
    item.serviceList()->selectRow(2);
    QTest::keyClick(item.serviceList(), Qt::Key_Return);
    QCOMPARE(item.numberEdit()->text(), QStringLiteral("S02"));
    QCOMPARE(item.nameLabel()->text(), QStringLiteral("面部护理"));
    QVERIFY(!item.searchPanel()->isVisible());
}

void TestKeyboard::exactCodeFillsWithoutPicker_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filled");  // empty: the picker opens
    QTest::newRow("exact, though a longer code contains it") << "S01" << "S01";
    QTest::newRow("exact with blanks") << " S02 " << "S02";
    QTest::newRow("several match") << "S0" << "";
    QTest::newRow("none match") << "X9" << "";
}

// Each row runs through three places that look up a code: the service item, the introducer of a
// new member, and the reminder's member list. An empty filled value means that the picker is
// expected.
void TestKeyboard::exactCodeFillsWithoutPicker()
{
    QFETCH(QString, typed);
    QFETCH(QString, filled);
    Program p;

    TjcxfForm item(p.ctx->db);
    item.prepareAddMember();
    item.show();
    item.numberEdit()->setText(typed);
    item.numberEdit()->setFocus();
    QTest::keyClick(item.numberEdit(), Qt::Key_Return);
    QCOMPARE(item.searchPanel()->isVisible(), filled.isEmpty());
    if (!filled.isEmpty()) {
        QCOMPARE(item.numberEdit()->text(), filled);
        // With no active window the application has no focus widget at all, as can happen on a
        // platform without a window manager, so that case is accepted too.
        QVERIFY(item.countsEdit()->hasFocus() || QApplication::focusWidget() == nullptr);
    }

    // The same rule for the introducer (card numbers 1001, 1002, 10021) and
    // the member of a reminder.
    const QString card = filled == QStringLiteral("S01") ? QStringLiteral("1002")
                         : filled == QStringLiteral("S02") ? QStringLiteral(" 1001 ")
                         : typed == QStringLiteral("S0") ? QStringLiteral("100")
                                                         : QStringLiteral("9999");
    // The card chosen above repeats the situation of the typed item: 1002 is exact though 10021
    // contains it, 1001 has blanks around it, 100 is contained in three cards, and 9999 in none.
    ThyxxForm member(*p.ctx);
    QVERIFY(member.prepareAdd(p.sms));
    member.show();
    auto *introducer = member.findChild<QLineEdit *>(QStringLiteral("introducerEdit"));
    introducer->setText(card);
    introducer->setFocus();
    ModalCloser closer(&member);
    QTest::keyClick(introducer, Qt::Key_Return);
    QTest::qWait(60);
    // The picker is a modal window, so the closer has recorded a class name exactly when no single
    // card was taken.
    QCOMPARE(closer.opened.isEmpty(), !filled.isEmpty());
    if (!filled.isEmpty())
        QCOMPARE(introducer->text(), card.trimmed());

    MemberPickList pick(*p.ctx);
    pick.prepare(card);
    QCOMPARE(pick.takeExact(card), !filled.isEmpty());
    if (!filled.isEmpty())
        QCOMPARE(pick.card(), card.trimmed());
}

void TestKeyboard::addMemberReadsInOrder()
{
    Program p;
    ThyxxForm form(*p.ctx);
    QVERIFY(form.prepareAdd(p.sms));
    form.show();
    // Without an active window there is no focus widget, and the loop below would fail at its
    // first step.
    QApplication::setActiveWindow(&form);
    auto *card = form.findChild<QLineEdit *>(members::field::card);
    card->setFocus();
    QStringList visited;
    // Each name is noted before Enter is pressed, so the list holds the eight stops starting with
    // the card field. Where the eighth Enter leads is not checked.
    for (int i = 0; i < 8; ++i) {
        QWidget *w = QApplication::focusWidget();
        QVERIFY(w);
        visited << w->objectName();
        QTest::keyClick(w, Qt::Key_Return);
    }
    const QStringList expected{members::field::card, members::field::name, members::field::deposit,
                               QStringLiteral("paymentBox"), members::field::level, members::field::method,
                               members::field::password, QStringLiteral("confirmEdit")};
    QCOMPARE(visited, expected);
}

void TestKeyboard::successBoxesCarryInformationIcon()
{
    QWidget w;
    // The boxes live on the stack one after another (often at one address):
    // each is answered as soon as it is up.
    QList<QMessageBox::Icon> icons;
    // Each present call blocks in its box, so the answer has to come from a timer that runs inside
    // the box's own event loop.
    QTimer answer;
    connect(&answer, &QTimer::timeout, &w, [&icons] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            icons << box->icon();
            box->done(QMessageBox::Ok);
        }
    });
    answer.start(10);
    ui::present(&w, Outcome::done(QStringLiteral("数据备份成功！")));
    ui::present(&w, Outcome::refuse(QStringLiteral("备份路径不能为空！"), Icon::Warning));
    // An icon given explicitly replaces the information icon that a done outcome otherwise
    // carries, so this one must appear as critical.
    ui::present(&w, Outcome::done(QStringLiteral("未能发送短信！"), Icon::Error));
    QCOMPARE(icons, (QList<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical}));
}

void TestKeyboard::fileChoosersRememberTheirFolder()
{
    QTemporaryDir dir;
    formutil::setFolderSettings(dir.filePath(QStringLiteral("salon.INI")));
    // The folders have to exist on disk, because a remembered folder that is missing gives the
    // fallback.
    QDir(dir.path()).mkpath(QStringLiteral("exports"));
    QDir(dir.path()).mkpath(QStringLiteral("photos"));
    const QString fallback = dir.filePath(QStringLiteral("模板文件"));
    QCOMPARE(formutil::lastFolder(QStringLiteral("export"), fallback), fallback);
    // The file itself need not exist. A file path is remembered as its folder, while the photos
    // path below is already a folder and is kept as it is.
    formutil::rememberFolder(QStringLiteral("export"), dir.filePath(QStringLiteral("exports/会员.xlsx")));
    formutil::rememberFolder(QStringLiteral("photo"), dir.filePath(QStringLiteral("photos")));
    QCOMPARE(formutil::lastFolder(QStringLiteral("export"), fallback), dir.filePath(QStringLiteral("exports")));
    QCOMPARE(formutil::lastFolder(QStringLiteral("photo"), fallback), dir.filePath(QStringLiteral("photos")));
    QCOMPARE(formutil::lastFolder(QStringLiteral("goodsImport"), fallback), fallback);
    // A remembered folder that is gone: the fallback again.
    QDir(dir.filePath(QStringLiteral("photos"))).removeRecursively();
    QCOMPARE(formutil::lastFolder(QStringLiteral("photo"), fallback), fallback);
    // Masks the permissions down to group and other reading, and expects neither bit on the
    // settings file.
    QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("salon.INI"))) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    formutil::setFolderSettings({});
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
