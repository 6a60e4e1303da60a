#include "reminders/EventRemindersPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace reminders {

namespace {
int firstDigit(const QString &s) { return s.isEmpty() || !s.at(0).isDigit() ? -1 : s.at(0).digitValue(); }

// This year's birthday; 29 February falls on the 28th in other years.
QDate birthdayIn(int year, int month, int day)
{
    QDate d(year, month, day);
    if (!d.isValid() && month == 2 && day == 29)
        d = QDate(year, 2, 28);
    return d;
}
}  // namespace

BirthdayNotice birthdayNotice(const db::Database &db)
{
    const db::Rows r = db.query(QStringLiteral("select * from [提醒项目]"));
    if (r.isEmpty())
        return {};
    return {r.flag(0, QStringLiteral("生日提醒")), int(r.integer(0, QStringLiteral("生日提醒天数")))};
}

bool dueToday(const QString &kind, const QString &format, const QDate &today, const BirthdayNotice &birthday)
{
    const QString f = format.trimmed();
    switch (firstDigit(kind)) {
    case 1: {  // once: the stored date, "yyyy-mm-dd"
        const QDate d = QDate::fromString(f.left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() && d == today;
    }
    case 2: {  // weekly: one character per weekday, Monday first
        const int pos = today.dayOfWeek() - 1;
        return pos < f.size() && f.at(pos) == QLatin1Char('1');
    }
    case 3: {  // monthly: the day of the month
        bool ok = false;
        const int day = f.toInt(&ok);
        return ok && day == today.day();
    }
    case 4: {  // yearly: MMDD
        if (f.size() < 4)
            return false;
        bool okM = false, okD = false;
        const int m = f.left(2).toInt(&okM), d = f.mid(2, 2).toInt(&okD);
        return okM && okD && m == today.month() && d == today.day();
    }
    case 5: {  // birthday: MMDD, announced the given days ahead within this year
        if (!birthday.on || f.size() < 4)
            return false;
        bool okM = false, okD = false;
        const int m = f.left(2).toInt(&okM), d = f.mid(2, 2).toInt(&okD);
        if (!okM || !okD)
            return false;
        const QDate bd = birthdayIn(today.year(), m, d);
        if (!bd.isValid())
            return false;
        const qint64 ahead = today.daysTo(bd);
        return ahead >= 0 && ahead <= birthday.days;
    }
    default:
        return false;
    }
}

void rebuildDueToday(db::Database &db, const QDate &today)
{
    db::Transaction t(db);
    const BirthdayNotice birthday = birthdayNotice(db);
    db.exec(QStringLiteral("delete from [临时事件提醒]"));
    const db::Rows all = db.query(QStringLiteral("select * from [事件提醒]"));
    for (int i = 0; i < all.count(); ++i) {
        if (!dueToday(all.text(i, QStringLiteral("提醒方式")), all.text(i, QStringLiteral("提醒格式")), today, birthday))
            continue;
        db.exec(QStringLiteral("insert into [临时事件提醒] ([编号],[会员卡号],[会员姓名],[提醒状态],[提醒方式],"
                               "[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                               "values(:bh,:hykh,:hyxm,:txzt,:txfs,:txgs,:txsj,:txnr,:lxjg)"),
                {{QStringLiteral("bh"), all.value(i, QStringLiteral("编号"))},
                 {QStringLiteral("hykh"), all.text(i, QStringLiteral("会员卡号"))},
                 {QStringLiteral("hyxm"), all.text(i, QStringLiteral("会员姓名"))},
                 {QStringLiteral("txzt"), all.text(i, QStringLiteral("提醒状态"))},
                 {QStringLiteral("txfs"), all.text(i, QStringLiteral("提醒方式"))},
                 {QStringLiteral("txgs"), all.text(i, QStringLiteral("提醒格式"))},
                 {QStringLiteral("txsj"), all.text(i, QStringLiteral("提醒时间"))},
                 {QStringLiteral("txnr"), all.text(i, QStringLiteral("提醒内容"))},
                 {QStringLiteral("lxjg"), all.text(i, QStringLiteral("联系结果"))}});
    }
    t.commit();
}

db::Rows eventList(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [临时事件提醒] order by [编号] desc"));
}

}  // namespace reminders

EventRemindersPage::EventRemindersPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("EventRemindersPage"));
    auto *lay = new QVBoxLayout(this);

    auto *top = new QGroupBox(QStringLiteral("事件提醒"), this);
    auto *row = new QHBoxLayout(top);
    row->addWidget(new QLabel(QStringLiteral("输入会员卡号或姓名："), top));
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("reminderSearch"));
    m_search->setMaximumWidth(220);
    inputmethod::markFreeText(m_search);
    row->addWidget(m_search);
    // The commands of the page come with the reminder functions.
    for (const QString &caption : {QStringLiteral("查询"), QStringLiteral("全部")}) {
        auto *b = new QPushButton(caption, top);
        b->setEnabled(false);
        row->addWidget(b);
    }
    row->addSpacing(24);
    for (const QString &caption : {QStringLiteral("添加提醒内容"), QStringLiteral("修改提醒内容"),
                                   QStringLiteral("删除提醒内容"), QStringLiteral("提醒内容过滤")}) {
        auto *b = new QPushButton(caption, top);
        b->setEnabled(false);
        row->addWidget(b);
    }
    row->addStretch();
    lay->addWidget(top);

    auto *box = new QGroupBox(QStringLiteral("今日事件提醒"), this);
    auto *boxLay = new QVBoxLayout(box);
    m_model = new RowsModel(this);
    m_model->setHidden({QStringLiteral("编号"), QStringLiteral("提醒格式")});
    m_list = new QTableView(box);
    m_list->setObjectName(QStringLiteral("eventList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    boxLay->addWidget(m_list);
    lay->addWidget(box, 1);
}

void EventRemindersPage::rebuildToday()
{
    ui::guarded(this, [&] {
        reminders::rebuildDueToday(m_ctx.db, QDate::currentDate());
        m_model->setRows(reminders::eventList(m_ctx.db));
    });
    m_mode = Mode::DueToday;
    formutil::fitColumns(m_list);
}
