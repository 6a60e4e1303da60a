#include "consumption/ConsumptionPage.h"

#include "core/AppContext.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Schema.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace consumptionpage {

db::Rows history(const db::Database &db, const QString &card)
{
    return db.query(QStringLiteral("select [消费日期],[付款方式],[消费金额],[消费次数],[现金],[储值卡],[微信],[支付宝],"
                                   "[信用卡],[代金券],[消费备注],[消费编号],[所得积分] from [会员消费] "
                                   "where [会员卡号]=:hykh order by [消费编号] DESC"),
                    {{QStringLiteral("hykh"), card}});
}

db::Rows historyGoods(const db::Database &db, const QString &number)
{
    return db.query(QStringLiteral("select [商品名称],([单价]*[折扣率]) as [单价],[数量],[折后金额] as [合计金额] "
                                   "from [消费商品] where [消费编号]=:xfbh"),
                    {{QStringLiteral("xfbh"), number}});
}

db::Rows dueReminders(const db::Database &db, const QString &card, const QDate &today)
{
    return db.query(QStringLiteral("select a.[编号],a.[到期时间] as [提醒时间],b.[会员姓名],a.[事件名称] as [提醒名称],"
                                   "b.[联系电话],b.[联系地址],a.[备注] as [提醒备注] "
                                   "from [到期提醒] a inner join [会员信息] b on a.[会员卡号]=b.[会员卡号] "
                                   "where a.[会员卡号]=:hykh and a.[到期时间]>=:time1 and a.[到期时间]<=:time2"),
                    {{QStringLiteral("hykh"), card},
                     {QStringLiteral("time1"), num::dayStart(today)},
                     {QStringLiteral("time2"), num::dayEnd(today)}});
}

db::Rows personalReminders(const db::Database &db)
{
    return db.query(QStringLiteral("select * from [临时个人提醒] order by [编号] desc"));
}

void clearPersonalReminders(db::Database &db)
{
    db::Transaction t(db);
    db.exec(QStringLiteral("delete from [临时个人提醒]"));
    t.commit();
}

db::Rows exchanges(const db::Database &db, const QString &card)
{
    return db.query(QStringLiteral("select [兑换日期],[商品编号],[商品名称],[兑换数量],[兑换分数],[剩余积分] "
                                   "from [兑换商品记录] where [会员卡号]=:hykh"),
                    {{QStringLiteral("hykh"), card}});
}

db::Rows hangBills(const db::Database &db, const QString &card)
{
    return db.query(QStringLiteral("select * from [挂帐单] where [会员卡号]=:hykh order by [挂帐单号]"),
                    {{QStringLiteral("hykh"), card}});
}

}  // namespace consumptionpage

namespace {

QPixmap defaultPhoto(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(QColor(0xf3, 0xee, 0xf6));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc9, 0xb6, 0xd6));
    p.drawEllipse(QPointF(w / 2, h * 0.38), w * 0.2, w * 0.2);
    QPainterPath body;
    body.moveTo(w * 0.16, h);
    body.cubicTo(w * 0.16, h * 0.62, w * 0.84, h * 0.62, w * 0.84, h);
    p.drawPath(body);
    p.setPen(QColor(0x9a, 0x86, 0xa8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return pm;
}

QPushButton *laterButton(const QString &caption, QWidget *parent)
{
    // These commands come with the consumption and reminder functions.
    auto *b = new QPushButton(caption, parent);
    b->setEnabled(false);
    b->setMinimumWidth(80);
    return b;
}

QTableView *listView(QWidget *parent, const QString &name, RowsModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

void money(RowsModel *m, const QStringList &columns)
{
    for (const QString &c : columns)
        m->setFormat(c, RowsModel::Format::Money);
}

}  // namespace

ConsumptionPage::ConsumptionPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ConsumptionPage"));
    auto *lay = new QVBoxLayout(this);

    // Top: lookup, the member's photo and data.
    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ml = new QHBoxLayout(member);
    m_photo = new QLabel(member);
    m_photo->setObjectName(QStringLiteral("memberPhoto"));
    m_photo->setFixedSize(112, 140);
    m_photo->setAlignment(Qt::AlignCenter);
    ml->addWidget(m_photo);

    auto *right = new QVBoxLayout;
    auto *lookupRow = new QHBoxLayout;
    lookupRow->addWidget(new QLabel(QStringLiteral("输入会员卡号："), member));
    m_lookup = new QLineEdit(member);
    m_lookup->setObjectName(QStringLiteral("lookup"));
    m_lookup->setPlaceholderText(QStringLiteral("回车键确认会员卡号或联系电话"));
    m_lookup->setMinimumWidth(240);
    inputmethod::markFreeText(m_lookup);
    lookupRow->addWidget(m_lookup);
    lookupRow->addWidget(laterButton(QStringLiteral("浏览会员"), member));
    lookupRow->addWidget(laterButton(QStringLiteral("散客消费"), member));
    auto *clearButton = new QPushButton(QStringLiteral("清除信息"), member);
    clearButton->setObjectName(QStringLiteral("clearMember"));
    clearButton->setMinimumWidth(80);
    connect(clearButton, &QPushButton::clicked, this, &ConsumptionPage::clear);
    lookupRow->addWidget(clearButton);
    lookupRow->addWidget(laterButton(QStringLiteral("添加会员"), member));
    lookupRow->addStretch();
    right->addLayout(lookupRow);

    auto *data = new QGridLayout;
    data->setHorizontalSpacing(6);
    data->setVerticalSpacing(6);
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("会员卡号："), QStringLiteral("cardValue")},
        {QStringLiteral("会员姓名："), QStringLiteral("nameValue")},
        {QStringLiteral("会员等级："), QStringLiteral("levelValue")},
        {QStringLiteral("优惠方式："), QStringLiteral("methodValue")},
        {QStringLiteral("会员积分："), QStringLiteral("pointsValue")},
        {QStringLiteral("卡内余额："), QStringLiteral("balanceValue")},
        {QStringLiteral("剩余次数："), QStringLiteral("countsValue")},
        {QStringLiteral("累计消费："), QStringLiteral("totalValue")},
        {QStringLiteral("当前状态："), QStringLiteral("stateValue")},
        {QStringLiteral("联系电话："), QStringLiteral("phoneValue")},
        {QStringLiteral("联系地址："), QStringLiteral("addressValue")},
        {QStringLiteral("其它信息："), QStringLiteral("otherValue")},
    };
    for (int i = 0; i < fields.size(); ++i) {
        auto *caption = new QLabel(fields[i].first, member);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new QLabel(member);
        value->setObjectName(fields[i].second);
        value->setMinimumWidth(130);
        value->setStyleSheet(QStringLiteral("QLabel { color: #1f4e96; border-bottom: 1px solid #d9c7e3; }"));
        data->addWidget(caption, i / 4, (i % 4) * 2);
        data->addWidget(value, i / 4, (i % 4) * 2 + 1);
        m_values << value;
    }
    for (int c = 1; c < 8; c += 2)
        data->setColumnStretch(c, 1);
    right->addLayout(data);
    ml->addLayout(right, 1);
    lay->addWidget(member);

    // Bottom: the five sub-pages.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("consumptionTabs"));

    auto *bills = new QWidget(m_tabs);
    auto *bl = new QVBoxLayout(bills);
    auto *billButtons = new QHBoxLayout;
    billButtons->addWidget(laterButton(QStringLiteral("增加消费"), bills));
    billButtons->addWidget(laterButton(QStringLiteral("计次消费"), bills));
    billButtons->addStretch();
    bl->addLayout(billButtons);
    auto *split = new QSplitter(Qt::Horizontal, bills);
    m_history = new RowsModel(this);
    m_history->setHidden({QStringLiteral("消费编号"), QStringLiteral("所得积分")});
    money(m_history, {QStringLiteral("消费金额"), QStringLiteral("现金"), QStringLiteral("储值卡"), QStringLiteral("微信"),
                      QStringLiteral("支付宝"), QStringLiteral("信用卡"), QStringLiteral("代金券")});
    m_historyList = listView(split, QStringLiteral("historyList"), m_history);
    m_goods = new RowsModel(this);
    money(m_goods, {QStringLiteral("单价"), QStringLiteral("合计金额")});
    m_goodsList = listView(split, QStringLiteral("historyGoodsList"), m_goods);
    split->addWidget(m_historyList);
    split->addWidget(m_goodsList);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    bl->addWidget(split, 1);
    m_tabs->addTab(bills, QStringLiteral("会员消费"));

    auto *reminders = new QWidget(m_tabs);
    auto *rl = new QVBoxLayout(reminders);
    auto *rrow = new QHBoxLayout;
    m_due = new QRadioButton(QStringLiteral("到期提醒"), reminders);
    m_due->setObjectName(QStringLiteral("dueChoice"));
    m_event = new QRadioButton(QStringLiteral("事件提醒"), reminders);
    m_event->setObjectName(QStringLiteral("eventChoice"));
    m_due->setChecked(true);
    rrow->addWidget(m_due);
    rrow->addWidget(m_event);
    rrow->addSpacing(24);
    rrow->addWidget(laterButton(QStringLiteral("增加提醒"), reminders));
    rrow->addWidget(laterButton(QStringLiteral("修改提醒"), reminders));
    rrow->addWidget(laterButton(QStringLiteral("删除提醒"), reminders));
    rrow->addStretch();
    rl->addLayout(rrow);
    m_reminders = new RowsModel(this);
    m_reminders->setHidden({QStringLiteral("编号"), QStringLiteral("提醒格式")});
    m_reminders->setFormat(QStringLiteral("提醒时间"), RowsModel::Format::Date);
    m_remindersList = listView(reminders, QStringLiteral("remindersList"), m_reminders);
    rl->addWidget(m_remindersList, 1);
    m_tabs->addTab(reminders, QStringLiteral("提醒记录"));

    auto *exchange = new QWidget(m_tabs);
    auto *el = new QVBoxLayout(exchange);
    auto *erow = new QHBoxLayout;
    erow->addWidget(laterButton(QStringLiteral("增加商品"), exchange));
    erow->addWidget(laterButton(QStringLiteral("修改商品"), exchange));
    erow->addWidget(laterButton(QStringLiteral("删除商品"), exchange));
    erow->addStretch();
    el->addLayout(erow);
    m_exchanges = new RowsModel(this);
    m_exchanges->setFormat(QStringLiteral("兑换日期"), RowsModel::Format::Date);
    el->addWidget(listView(exchange, QStringLiteral("exchangesList"), m_exchanges), 1);
    m_tabs->addTab(exchange, QStringLiteral("兑换商品"));

    auto *hang = new QWidget(m_tabs);
    auto *hl = new QVBoxLayout(hang);
    auto *hrow = new QHBoxLayout;
    hrow->addWidget(laterButton(QStringLiteral("取单"), hang));
    hrow->addWidget(laterButton(QStringLiteral("删除"), hang));
    hrow->addStretch();
    hl->addLayout(hrow);
    m_hangBills = new RowsModel(this);
    m_hangBills->setHidden({QStringLiteral("编号")});  // the table's leading key
    m_hangBills->setFormat(QStringLiteral("挂帐金额"), RowsModel::Format::Money);
    hl->addWidget(listView(hang, QStringLiteral("hangBillsList"), m_hangBills), 1);
    m_tabs->addTab(hang, QStringLiteral("挂帐单据"));

    auto *notes = new QWidget(m_tabs);
    auto *nl = new QVBoxLayout(notes);
    m_notes = new QPlainTextEdit(notes);
    m_notes->setObjectName(QStringLiteral("memberNotes"));
    inputmethod::markFreeText(m_notes);
    nl->addWidget(m_notes, 1);
    auto *nrow = new QHBoxLayout;
    nrow->addStretch();
    nrow->addWidget(laterButton(QStringLiteral("保存备注"), notes));
    nl->addLayout(nrow);
    m_tabs->addTab(notes, QStringLiteral("备注信息"));

    lay->addWidget(m_tabs, 1);
    showDefaultPhoto();
}

ConsumptionPage::ReminderKind ConsumptionPage::reminderKind() const
{
    return m_event->isChecked() ? ReminderKind::Event : ReminderKind::Due;
}

void ConsumptionPage::showDefaultPhoto() { m_photo->setPixmap(defaultPhoto(m_photo->size())); }

void ConsumptionPage::clear()
{
    m_card.clear();
    m_lookup->clear();
    m_notes->clear();
    for (QLabel *v : m_values)
        v->clear();
    showDefaultPhoto();
    openLists(schema::kNoMatch);
}

void ConsumptionPage::reset()
{
    m_due->setChecked(true);
    clear();
    showFirstSubPage();
}

void ConsumptionPage::showFirstSubPage() { m_tabs->setCurrentIndex(0); }

void ConsumptionPage::openLists(const QString &card)
{
    ui::guarded(this, [&] {
        m_history->setRows(consumptionpage::history(m_ctx.db, card));
        const QString first = m_history->shownCount() > 0 ? m_history->text(0, QStringLiteral("消费编号")) : schema::kNoMatch;
        m_goods->setRows(consumptionpage::historyGoods(m_ctx.db, first));
        if (reminderKind() == ReminderKind::Due) {
            m_reminders->setRows(consumptionpage::dueReminders(m_ctx.db, card, QDate::currentDate()));
        } else {
            if (card == schema::kNoMatch)
                consumptionpage::clearPersonalReminders(m_ctx.db);
            m_reminders->setRows(consumptionpage::personalReminders(m_ctx.db));
        }
        m_exchanges->setRows(consumptionpage::exchanges(m_ctx.db, card));
        m_hangBills->setRows(consumptionpage::hangBills(m_ctx.db, card));
    });
}
