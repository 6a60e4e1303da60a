/*
 * Runs the till page around one current customer, m_customer, and hands the work of its commands
 * to the consumption, reminders and receipts functions. A customer enters through lookup(),
 * browseMembers() or walkIn(), and each ends in select(), which stores him and then fills the
 * labels, photo, remark and lists. Database work runs inside ui::guarded(), refusals are shown
 * with ui::present(), and a bill, count or return dialog follows only when an opening succeeded.
 * After a commit the change notifier calls refresh(), which reads the customer again and reopens
 * the lists. The flag m_loading is shared by openLists() and the history list's row handler, so
 * that filling the lists does not trigger further reloads.
 */
#include "consumption/ConsumptionPage.h"

#include "consumption/BillForm.h"
#include "consumption/CountForms.h"
#include "consumption/ReturnForms.h"
#include "consumption/TillUi.h"
#include "consumption/HangBills.h"
#include "consumption/MemberBrowser.h"
#include "consumption/PeerWindows.h"
#include "consumption/PersonalReminders.h"
#include "consumption/Receipts.h"
#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "members/MemberActions.h"
#include "members/MemberPasswordForm.h"
#include "members/PhotoWindow.h"
#include "core/FormUtil.h"
#include "reminders/ReminderForms.h"
#include "reminders/Reminders.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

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
    // The half-pixel inset puts the one-pixel pen on pixel centres; without it the antialiased
    // frame would blur over two pixels and be cut at the edge.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return pm;
}

// The caption doubles as the object name, so two buttons with one caption share a name unless the
// caller sets another, as is done for clearMember.
QPushButton *pageButton(const QString &caption, QWidget *parent, const QString &tip = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    b->setMinimumWidth(80);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}


// The model is attached here, before the caller connects anything: a view has no selection model
// until it has a model, and the constructor connects to the history list's selection model.
QTableView *listView(QWidget *parent, const QString &name, RowsModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// Columns are addressed by their header text, so a name here must match the column name delivered
// by the query.
void money(RowsModel *m, const QStringList &columns)
{
    for (const QString &c : columns)
        m->setFormat(c, RowsModel::Format::Money);
}

}  // namespace

// Creates the widgets first and connects them afterwards, since the handlers need the finished
// members. The page starts without a customer; m_customer stays empty until select() is called.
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
    m_photo->setToolTip(QStringLiteral("双击放大照片"));
    // A QLabel has no double-click signal, so the page watches the label's events in
    // eventFilter().
    m_photo->installEventFilter(this);
    ml->addWidget(m_photo);

    auto *right = new QVBoxLayout;
    auto *lookupRow = new QHBoxLayout;
    lookupRow->addWidget(new QLabel(QStringLiteral("输入会员卡号："), member));
    m_lookup = new QLineEdit(member);
    m_lookup->setObjectName(QStringLiteral("lookup"));
    m_lookup->setPlaceholderText(QStringLiteral("回车键确认会员卡号或联系电话"));
    m_lookup->setMinimumWidth(240);
    m_lookup->setStyleSheet(QStringLiteral("QLineEdit { font-size: 15px; padding: 3px 6px; }"));
    inputmethod::markFreeText(m_lookup);
    lookupRow->addWidget(m_lookup);
    auto *browse = pageButton(QStringLiteral("浏览会员"), member, QStringLiteral("浏览会员（F3）"));
    auto *walkInButton = pageButton(QStringLiteral("散客消费"), member, QStringLiteral("散客消费（F4）"));
    auto *clearButton = pageButton(QStringLiteral("清除信息"), member);
    clearButton->setObjectName(QStringLiteral("clearMember"));
    auto *addMemberButton = pageButton(QStringLiteral("添加会员"), member);
    for (QPushButton *b : {browse, walkInButton, clearButton, addMemberButton})
        lookupRow->addWidget(b);
    lookupRow->addStretch();
    right->addLayout(lookupRow);

    auto *data = new QGridLayout;
    data->setHorizontalSpacing(6);
    data->setVerticalSpacing(6);
    // The order is shared with the texts in showCustomer(), which are assigned by index; insert or
    // move a field in both places. The second string is the object name that dataLabel() searches
    // for.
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
    // Four fields go in a row, and each takes two grid columns, caption then value. Field 5, for
    // example, lands in row 1 with its caption in column 2 and its value in column 3.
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
    // The values sit in the odd columns 1, 3, 5 and 7; they take the spare width while the
    // captions keep theirs.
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
    auto *addBill = pageButton(QStringLiteral("增加消费"), bills, QStringLiteral("增加消费（F2）"));
    addBill->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; color: #8e2c68; }"));
    billButtons->addWidget(addBill);
    auto *countBill = pageButton(QStringLiteral("计次消费"), bills);
    billButtons->addWidget(countBill);
    auto *hint = new QLabel(QStringLiteral("双击或回车查看消费单，右键（菜单键）更多操作"), bills);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    billButtons->addSpacing(16);
    billButtons->addWidget(hint);
    billButtons->addStretch();
    bl->addLayout(billButtons);
    auto *split = new QSplitter(Qt::Horizontal, bills);
    m_history = new RowsModel(this);
    // The bill number is hidden but must stay in the rows: currentBillNumber() reads it, and
    // paging continues from it.
    m_history->setHidden({QStringLiteral("消费编号"), QStringLiteral("所得积分")});
    money(m_history, {QStringLiteral("消费金额"), QStringLiteral("现金"), QStringLiteral("储值卡"), QStringLiteral("微信"),
                      QStringLiteral("支付宝"), QStringLiteral("信用卡"), QStringLiteral("代金券")});
    m_historyList = listView(split, QStringLiteral("historyList"), m_history);
    m_goods = new RowsModel(this);
    money(m_goods, {QStringLiteral("单价"), QStringLiteral("合计金额")});
    m_goodsList = listView(split, QStringLiteral("historyGoodsList"), m_goods);
    split->addWidget(m_historyList);
    split->addWidget(m_goodsList);
    // The indexes follow the addWidget() order above: 0 is the history, 1 its goods.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    bl->addWidget(split, 1);
    m_tabs->addTab(bills, QStringLiteral("会员消费"));

    m_historyMenu = new QMenu(this);
    m_historyMenu->setObjectName(QStringLiteral("historyMenu"));
    m_historyMenu->addAction(QStringLiteral("增加消费"), this, &ConsumptionPage::openNewBill);
    m_historyMenu->addAction(QStringLiteral("计次消费"), this, &ConsumptionPage::openCountConsumption);
    m_historyMenu->addAction(QStringLiteral("修改消费"), this, &ConsumptionPage::openViewBill);
    m_historyMenu->addAction(QStringLiteral("会员退货"), this, &ConsumptionPage::openReturn);
    m_historyMenu->addAction(QStringLiteral("打印小票"), this, &ConsumptionPage::reprint);
    m_historyMenu->addSeparator();
    // Tab 2 is the exchange page because the tabs are added in the order bills, reminders,
    // exchange, hang bills, notes. A tab inserted before it shifts this index.
    m_historyMenu->addAction(QStringLiteral("兑换商品"), this, [this] { m_tabs->setCurrentIndex(2); });
    // Undo sits last, away from the pointer, so that it is not hit by accident.
    m_historyMenu->addSeparator();
    m_historyMenu->addAction(QStringLiteral("删除当前消费"), this, &ConsumptionPage::deleteConsumption);

    auto *reminders = new QWidget(m_tabs);
    auto *rl = new QVBoxLayout(reminders);
    auto *rrow = new QHBoxLayout;
    m_due = new QRadioButton(QStringLiteral("到期提醒"), reminders);
    m_due->setObjectName(QStringLiteral("dueChoice"));
    m_event = new QRadioButton(QStringLiteral("事件提醒"), reminders);
    m_event->setObjectName(QStringLiteral("eventChoice"));
    // Checked before any list is opened, so reminderKind() starts as Due.
    m_due->setChecked(true);
    rrow->addWidget(m_due);
    rrow->addWidget(m_event);
    rrow->addSpacing(24);
    auto *addReminderButton = pageButton(QStringLiteral("增加提醒"), reminders);
    auto *modifyReminderButton = pageButton(QStringLiteral("修改提醒"), reminders);
    auto *deleteReminderButton = pageButton(QStringLiteral("删除提醒"), reminders);
    for (QPushButton *b : {addReminderButton, modifyReminderButton, deleteReminderButton})
        rrow->addWidget(b);
    rrow->addStretch();
    rl->addLayout(rrow);
    m_reminders = new RowsModel(this);
    // The hidden number column identifies the row for modifyReminder() and deleteReminder().
    m_reminders->setHidden({QStringLiteral("编号"), QStringLiteral("提醒格式")});
    m_reminders->setFormat(QStringLiteral("提醒时间"), RowsModel::Format::Date);
    m_remindersList = listView(reminders, QStringLiteral("remindersList"), m_reminders);
    rl->addWidget(m_remindersList, 1);
    m_tabs->addTab(reminders, QStringLiteral("提醒记录"));

    auto *exchange = new QWidget(m_tabs);
    auto *el = new QVBoxLayout(exchange);
    auto *erow = new QHBoxLayout;
    auto *addExchangeButton = pageButton(QStringLiteral("增加商品"), exchange);
    auto *correctButton = pageButton(QStringLiteral("修改商品"), exchange);
    auto *undoButton = pageButton(QStringLiteral("删除商品"), exchange);
    for (QPushButton *b : {addExchangeButton, correctButton, undoButton})
        erow->addWidget(b);
    erow->addStretch();
    el->addLayout(erow);
    m_exchanges = new RowsModel(this);
    // The hidden line number is what correctExchange() and undoExchange() pass on to name the row.
    m_exchanges->setHidden({QStringLiteral("行号")});
    m_exchanges->setFormat(QStringLiteral("兑换日期"), RowsModel::Format::Date);
    m_exchangeList = listView(exchange, QStringLiteral("exchangesList"), m_exchanges);
    el->addWidget(m_exchangeList, 1);
    m_tabs->addTab(exchange, QStringLiteral("兑换商品"));

    auto *hang = new QWidget(m_tabs);
    auto *hl = new QVBoxLayout(hang);
    auto *hrow = new QHBoxLayout;
    auto *takeUp = pageButton(QStringLiteral("取单"), hang);
    auto *removeHang = pageButton(QStringLiteral("删除"), hang);
    hrow->addWidget(takeUp);
    hrow->addWidget(removeHang);
    hrow->addStretch();
    hl->addLayout(hrow);
    m_hangBills = new RowsModel(this);
    m_hangBills->setHidden({QStringLiteral("编号")});  // the table's leading key
    m_hangBills->setFormat(QStringLiteral("挂帐金额"), RowsModel::Format::Money);
    m_hangBills->setFormat(QStringLiteral("挂帐时间"), RowsModel::Format::DateTime);
    m_hangList = listView(hang, QStringLiteral("hangBillsList"), m_hangBills);
    hl->addWidget(m_hangList, 1);
    m_tabs->addTab(hang, QStringLiteral("挂帐单据"));

    auto *notes = new QWidget(m_tabs);
    auto *nl = new QVBoxLayout(notes);
    m_notes = new QPlainTextEdit(notes);
    m_notes->setObjectName(QStringLiteral("memberNotes"));
    // Tab moves the focus on instead of entering a tab character into the remark.
    m_notes->setTabChangesFocus(true);
    inputmethod::markFreeText(m_notes);
    nl->addWidget(m_notes, 1);
    auto *nrow = new QHBoxLayout;
    nrow->addStretch();
    auto *saveNotes = pageButton(QStringLiteral("保存备注"), notes);
    nrow->addWidget(saveNotes);
    nl->addLayout(nrow);
    m_tabs->addTab(notes, QStringLiteral("备注信息"));

    lay->addWidget(m_tabs, 1);

    // Commands and keys.
    tillui::onEnter(m_lookup, [this] { lookup(); });
    connect(browse, &QPushButton::clicked, this, &ConsumptionPage::browseMembers);
    connect(walkInButton, &QPushButton::clicked, this, &ConsumptionPage::walkIn);
    connect(clearButton, &QPushButton::clicked, this, [this] {
        clear();
        m_lookup->setFocus();
    });
    connect(addMemberButton, &QPushButton::clicked, this, &ConsumptionPage::addMember);
    connect(addBill, &QPushButton::clicked, this, &ConsumptionPage::openNewBill);
    connect(countBill, &QPushButton::clicked, this, &ConsumptionPage::openCountConsumption);
    connect(m_historyList, &QTableView::doubleClicked, this, &ConsumptionPage::openViewBill);
    tillui::onEnter(m_historyList, [this] { openViewBill(); });
    // openLists() fills the goods list itself and then makes the first bill current. Without the
    // m_loading test that change of row would read the goods a second time.
    connect(m_historyList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_loading)
            reloadHistoryGoods();
    });
    tillui::onContextMenu(m_historyList, [this](const QPoint &global, bool) { m_historyMenu->exec(global); });
    // Every click of a choice rebuilds its list.
    connect(m_due, &QRadioButton::clicked, this, [this] { reloadReminders(); });
    connect(m_event, &QRadioButton::clicked, this, [this] { reloadReminders(); });
    connect(addReminderButton, &QPushButton::clicked, this, &ConsumptionPage::addReminder);
    connect(modifyReminderButton, &QPushButton::clicked, this, &ConsumptionPage::modifyReminder);
    connect(deleteReminderButton, &QPushButton::clicked, this, &ConsumptionPage::deleteReminder);
    connect(m_remindersList, &QTableView::doubleClicked, this, &ConsumptionPage::modifyReminder);
    connect(&m_ctx.db.changes(), &Changes::reminders, this, [this] { reloadReminders(); });
    connect(addExchangeButton, &QPushButton::clicked, this, &ConsumptionPage::addExchange);
    connect(correctButton, &QPushButton::clicked, this, &ConsumptionPage::correctExchange);
    connect(undoButton, &QPushButton::clicked, this, &ConsumptionPage::undoExchange);
    connect(m_exchangeList, &QTableView::doubleClicked, this, &ConsumptionPage::correctExchange);
    tillui::onEnter(m_exchangeList, [this] { correctExchange(); });
    connect(takeUp, &QPushButton::clicked, this, &ConsumptionPage::takeUpHang);
    connect(removeHang, &QPushButton::clicked, this, &ConsumptionPage::deleteHang);
    connect(m_hangList, &QTableView::doubleClicked, this, &ConsumptionPage::takeUpHang);
    tillui::onEnter(m_hangList, [this] { takeUpHang(); });
    tillui::onKey(m_hangList, Qt::Key_Delete, [this] { deleteHang(); });
    connect(saveNotes, &QPushButton::clicked, this, &ConsumptionPage::saveRemark);

    const QList<QPair<int, std::function<void()>>> keys{
        {Qt::Key_F2, [this] { openNewBill(); }},
        {Qt::Key_F3, [this] { browseMembers(); }},
        {Qt::Key_F4, [this] { walkIn(); }},
        {Qt::Key_F6, [this] {
             m_lookup->setFocus();
             m_lookup->selectAll();
         }}};
    // Each shortcut works only while the focus is in this page or one of its children, so the same
    // keys stay free elsewhere. The connection keeps its own copy of run, which is why the local
    // list may go out of scope.
    for (const auto &[key, run] : keys) {
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, run);
    }
    m_lookup->setToolTip(QStringLiteral("F2 增加消费  F3 浏览会员  F4 散客消费  F6 回到此处"));

    showPhoto();

    // The member on the page and his lists follow what commands commit:
    // bills, hang bills, exchanges, recharges and reminders of his card.
    changes::watch(
        ctx.db.changes(), this,
        [this](Changes::Kind kind, const QString &card) {
            using K = Changes::Kind;
            // With nobody on the page there is nothing to read again, whatever was committed.
            if (m_customer.isEmpty())
                return false;
            if (kind == K::Members)
                return true;  // he may have been deleted
            // A change without a card may concern anyone and counts as his. With card "A1" on the
            // page, a Consumption change for "B2" is ignored, while one for "A1" or with an empty
            // card leads to refresh().
            const bool his = card.isEmpty() || card == m_customer.card;
            return his && (kind == K::Member || kind == K::Consumption || kind == K::Exchange ||
                           kind == K::Recharges || kind == K::Reminders);
        },
        [this] { refresh(); });
}

// A null state falls back to the page's own m_ownSms, so m_sms can be dereferenced after this
// call. An existing bill form is told at once; the return form receives the current state whenever
// returnForm() is called.
void ConsumptionPage::setSmsState(sms::State *state)
{
    m_sms = state ? state : &m_ownSms;
    if (m_bill)
        m_bill->setSmsState(m_sms);
}

// Due is the fallback: it is returned whenever the event choice is not checked.
ConsumptionPage::ReminderKind ConsumptionPage::reminderKind() const
{
    return m_event->isChecked() ? ReminderKind::Event : ReminderKind::Due;
}

// Returns null for an unknown name, so callers must test the result.
QLabel *ConsumptionPage::dataLabel(const QString &name) const
{
    for (QLabel *l : m_values)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

// The page's dialogs are its children too, so findChildren() also reaches their buttons. Comparing
// window() leaves those out, because a dialog is a window of its own. The first match wins, and
// null means there is none.
QPushButton *ConsumptionPage::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption && b->window() == window())
            return b;
    return nullptr;
}

// The form is created on first use and reused for later bills; the page owns it as its Qt parent.
// It gets the SMS state here once, and setSmsState() passes on later changes.
TzjhyxfForm *ConsumptionPage::billForm()
{
    if (!m_bill) {
        m_bill = new TzjhyxfForm(m_ctx, this);
        m_bill->setSmsState(m_sms);
    }
    return m_bill;
}

TxfcsForm *ConsumptionPage::countForm()
{
    if (!m_count)
        m_count = new TxfcsForm(m_ctx, this);
    return m_count;
}

// The state is set on each call, not just at creation, since setSmsState() does not update this
// form.
ThythForm *ConsumptionPage::returnForm()
{
    if (!m_return)
        m_return = new ThythForm(m_ctx, this);
    m_return->setSmsState(m_sms);
    return m_return;
}

TxztkfsForm *ConsumptionPage::refundForm()
{
    if (!m_refund)
        m_refund = new TxztkfsForm(this);
    return m_refund;
}

MemberBrowser *ConsumptionPage::memberBrowser()
{
    if (!m_browser)
        m_browser = new MemberBrowser(m_ctx, this);
    return m_browser;
}

// ---- the current customer -------------------------------------------------

void ConsumptionPage::clear()
{
    // Emptied first, because showCustomer() and showPhoto() below draw whatever m_customer holds.
    m_customer = {};
    // The result is ignored on purpose of flow: even when this fails, the page must still stop
    // showing the former customer.
    ui::guarded(this, [&] { consumption::clearPersonalReminders(m_ctx.db); });
    m_lookup->clear();
    m_notes->clear();
    showCustomer();
    showPhoto();
    // kNoMatch takes the place of a card, so the lists go through the same path as for a customer,
    // apart from the rebuild of event reminders, which openLists() skips for it.
    openLists(schema::kNoMatch);
}

void ConsumptionPage::reset()
{
    // Must precede clear(), whose openLists() reads the choice. setChecked() emits no clicked(),
    // so this line alone reloads nothing.
    m_due->setChecked(true);
    clear();
    showFirstSubPage();
}

void ConsumptionPage::showFirstSubPage() { m_tabs->setCurrentIndex(0); }

void ConsumptionPage::lookup()
{
    // The consumption:: prefix in the call below is needed: inside this class a plain lookup would
    // name this method.
    consumption::Lookup found;
    if (!ui::guarded(this, [&] { found = consumption::lookup(m_ctx.db, m_lookup->text()); }))
        return;
    // On a miss the current customer stays on the page, and the typed text is selected so that the
    // next entry replaces it.
    if (!found.customer) {
        ui::present(this, found.outcome);
        m_lookup->setFocus();
        m_lookup->selectAll();
        return;
    }
    select(*found.customer);
}

void ConsumptionPage::browseMembers()
{
    // An empty card means nothing was chosen; the current customer is then left as he is.
    const QString card = memberBrowser()->choose();
    if (card.isEmpty())
        return;
    std::optional<consumption::Customer> c;
    // Two cases end here: the read failed, or the card no longer yields a customer. Neither
    // changes the page.
    if (!ui::guarded(this, [&] { c = consumption::readCustomer(m_ctx.db, card); }) || !c)
        return;
    select(*c);
}

void ConsumptionPage::walkIn()
{
    // The walk-in customer is read from the database like a member and then takes the same path
    // through select(), so the page needs no separate state for him.
    consumption::Customer c;
    if (!ui::guarded(this, [&] { c = consumption::walkIn(m_ctx.db); }))
        return;
    select(c);
}

// Replaces the current customer and everything shown for him, including an unsaved remark in the
// notes box. The focus ends in the emptied lookup field, ready for the next card.
void ConsumptionPage::select(const consumption::Customer &c)
{
    m_customer = c;
    // The event reminders of the member shown before are not his.
    ui::guarded(this, [&] { consumption::clearPersonalReminders(m_ctx.db); });
    showCustomer();
    showPhoto();
    m_notes->setPlainText(c.remark);
    // Must come after the clearing above: with the event choice active, openLists() rebuilds the
    // personal reminders, and a later clearing would remove them again.
    openLists(c.card);
    m_lookup->clear();
    m_lookup->setFocus();
}

void ConsumptionPage::showCustomer()
{
    const consumption::Customer &c = m_customer;
    const bool none = c.isEmpty();
    // Same order as the fields in the constructor. Amounts, points and counts are left blank for
    // an empty customer, so that no zero balance appears when nobody is selected.
    const QStringList texts{c.card,
                            c.name,
                            c.level,
                            c.discountMethod,
                            none ? QString() : num::points(c.points) + QStringLiteral("分"),
                            none ? QString() : c.balance.yuanText(),
                            none ? QString() : QString::number(c.counts) + QStringLiteral("次"),
                            none ? QString() : c.cumulative.yuanText(),
                            c.state,
                            c.telephone,
                            c.address,
                            c.other};
    for (int i = 0; i < m_values.size() && i < texts.size(); ++i)
        m_values[i]->setText(texts[i]);
    // Blue marks a usable customer and red any other. The new style sheet replaces the
    // constructor's one entirely, so the lower border has to be repeated here.
    if (QLabel *state = dataLabel(QStringLiteral("stateValue")))
        state->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; border-bottom: 1px solid #d9c7e3; }")
                                 .arg(c.usable() ? QStringLiteral("#0000ff") : QStringLiteral("#ff0000")));
}

void ConsumptionPage::showPhoto()
{
    // Stays null when the check refuses the path or the file cannot be loaded; both lead to the
    // drawn portrait, without a message. A loaded picture keeps its proportions: one of 300 x 300
    // becomes 112 x 112, centred in the 112 x 140 label.
    QPixmap picture;
    if (consumption::canShowPhoto(m_customer.photo).ok)
        picture.load(m_customer.photo);
    if (picture.isNull())
        m_photo->setPixmap(defaultPhoto(m_photo->size()));
    else
        m_photo->setPixmap(picture.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ConsumptionPage::enlargePhoto()
{
    // Unlike showPhoto(), this was asked for by the user, so a refusal is shown to him.
    if (!ui::present(this, consumption::canShowPhoto(m_customer.photo)))
        return;
    QPixmap picture(m_customer.photo);
    // A file can pass the check and still not load as a picture. The outcome for an empty path is
    // then presented in place of an empty window.
    if (picture.isNull()) {
        ui::present(this, consumption::canShowPhoto(QString()));
        return;
    }
    if (!m_photoWindow)
        m_photoWindow = new PhotoWindow(this);
    m_photoWindow->showPhoto(picture, window());
}

bool ConsumptionPage::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the left double click; all other events go on to QWidget.
    if (watched == m_photo && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        enlargePhoto();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ConsumptionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the page is shown, a card can be typed or scanned at once.
    m_lookup->setFocus();
}

// Reads the current customer again after a commit. When the read fails, the page keeps its old
// data.
void ConsumptionPage::refresh()
{
    if (m_customer.isEmpty())
        return;
    std::optional<consumption::Customer> c;
    if (!ui::guarded(this, [&] {
            // The walk-in card has its own reader, just as in walkIn(); other cards go through
            // readCustomer().
            if (m_customer.card == schema::kWalkInCard)
                c = consumption::walkIn(m_ctx.db);
            else
                c = consumption::readCustomer(m_ctx.db, m_customer.card);
        }))
        return;
    if (!c) {  // deleted, or the data file was replaced
        clear();
        return;
    }
    const QString remark = m_notes->toPlainText();
    // Compared with the old m_customer, so this must happen before the assignment below; otherwise
    // a remark changed at another desk would look like an edit made here. If "A" was loaded and
    // the box now holds "AB", the text is kept; if it still holds "A", it is replaced by the newly
    // read remark.
    const bool remarkEdited = remark.trimmed() != m_customer.remark;
    m_customer = *c;
    showCustomer();
    if (!remarkEdited)
        m_notes->setPlainText(m_customer.remark);
    openLists(m_customer.card);  // the newest bill first, as after a lookup
}

void ConsumptionPage::addMember() { members::addMember(m_ctx, *m_sms, this); }

// ---- lists ----------------------------------------------------------------

void ConsumptionPage::openLists(const QString &card)
{
    // Set until the current rows are chosen at the end, and tested by the history list's row
    // handler.
    m_loading = true;
    ui::guarded(this, [&] {
        const consumption::MemberLists l = consumption::memberLists(m_ctx.db, card);
        // The paging functions below run after this method has returned, so they take the database
        // by pointer and the card by copy, and refer to nothing local such as l.
        const db::Database *db = &m_ctx.db;
        // The first page is already in l.history; the function supplies further ones. It continues
        // from the number of the last row shown, which needs the rows ordered by that number. The
        // hang bills below continue from the count of rows shown instead.
        m_history->setPaged(l.history,
                            [db, card](const ListRows &shown, int n) {
                                return consumption::historyRows(*db, card, n, shown.text(shown.count() - 1, "消费编号"));
                            },
                            consumption::kPageRows);
        m_goods->setList(l.historyGoods);
        m_exchanges->setList(l.exchanges);
        m_hangBills->setPaged(l.hangs,
                              [db, card](const ListRows &shown, int n) {
                                  return consumption::hangRows(*db, card, shown.count(), n);
                              },
                              consumption::kPageRows);
        // Due reminders arrive with the other lists. Event reminders are first worked out for the
        // card and today's date and then read back.
        if (reminderKind() == ReminderKind::Due) {
            m_reminders->setList(l.reminders);
        } else {
            // For kNoMatch there is no member to rebuild for, so the rows are read as the clearing
            // left them.
            if (card != schema::kNoMatch)
                reminders::rebuildPersonal(m_ctx.db, card, QDate::currentDate());
            m_reminders->setRows(consumption::personalReminderRows(m_ctx.db));
        }
    });
    // The first row becomes current, so that opening, taking up or correcting works without a
    // click. The reminders list is not included; its commands handle a missing row themselves.
    for (QTableView *v : {m_historyList, m_hangList, m_exchangeList})
        if (v->model()->rowCount() > 0)
            v->setCurrentIndex(v->model()->index(0, 0));
    tillui::fitColumns(m_historyList, QStringLiteral("消费备注"));
    tillui::fitColumns(m_goodsList, QStringLiteral("商品名称"));
    tillui::fitColumns(m_hangList, QStringLiteral("备注信息"));
    tillui::fitColumns(m_exchangeList, QStringLiteral("商品名称"));
    tillui::fitColumns(m_remindersList);
    // Reset only after the rows above were made current, since that step is what sets off the
    // handler.
    m_loading = false;
}

// Reads the goods of the current bill alone. Without a bill, kNoMatch is passed instead of an
// empty number.
void ConsumptionPage::reloadHistoryGoods()
{
    const QString number = currentBillNumber();
    ui::guarded(this, [&] {
        m_goods->setList(consumption::historyGoodsRows(m_ctx.db, number.isEmpty() ? schema::kNoMatch : number));
    });
    tillui::fitColumns(m_goodsList, QStringLiteral("商品名称"));
}

void ConsumptionPage::reloadReminders()
{
    // With nobody open the choice only switches the list's columns.
    const QString card = m_customer.isEmpty() ? schema::kNoMatch : m_customer.card;
    ui::guarded(this, [&] {
        if (reminderKind() == ReminderKind::Due) {
            m_reminders->setList(consumption::dueReminderRows(m_ctx.db, card, QDate::currentDate()));
        } else {
            // The rebuild has to come first: personalReminderRows() takes no card and returns what
            // the last rebuild left behind.
            if (!m_customer.isEmpty())
                reminders::rebuildPersonal(m_ctx.db, card, QDate::currentDate());
            m_reminders->setRows(consumption::personalReminderRows(m_ctx.db));
        }
    });
    tillui::fitColumns(m_remindersList);
}

// ---- reminders --------------------------------------------------------------

void ConsumptionPage::addReminder()
{
    // The operator's right is checked before the customer, so a refusal comes first even on an
    // empty page.
    if (!formutil::runCommand(this, [&] { return reminders::mayAdd(m_ctx.db, m_ctx.currentOperator); }))
        return;
    if (m_customer.isEmpty()) {
        ui::warning(this, reminders::msg::kNoMemberToAdd);
        return;
    }
    // The chosen kind decides which dialog opens. Each lives on the stack and is gone after
    // exec(); the list is renewed by the reminders signal connected in the constructor.
    if (reminderKind() == ReminderKind::Due) {
        TdqtxszForm form(m_ctx, this);
        form.prepareAdd(m_customer.card);
        form.exec();
    } else {
        TtxnrForm form(m_ctx, this);
        form.prepareAdd(m_customer.card, m_customer.name);
        form.exec();
    }
}

void ConsumptionPage::modifyReminder()
{
    if (!formutil::runCommand(this, [&] { return reminders::mayModify(m_ctx.db, m_ctx.currentOperator); }))
        return;
    const int row = formutil::currentRow(m_remindersList);
    // A row below 0 means no current row and becomes nullopt, so no number is ever read from
    // outside the list.
    const std::optional<qint64> id =
        row < 0 ? std::nullopt : std::optional<qint64>(m_reminders->value(row, QStringLiteral("编号")).toLongLong());
    if (m_customer.isEmpty() || !id) {
        ui::warning(this, reminders::msg::kNoMember);
        return;
    }
    // Both kinds share one list and one number column, so the choice tells which kind the id
    // belongs to. That holds because a click on either choice reloads the list.
    if (reminderKind() == ReminderKind::Due) {
        TdqtxszForm form(m_ctx, this);
        // The dialog opens only if the reminder could be loaded into it.
        if (form.prepareModify(*id))
            form.exec();
    } else {
        TtxnrForm form(m_ctx, this);
        if (form.prepareModify(*id))
            form.exec();
    }
}

void ConsumptionPage::deleteReminder()
{
    if (!formutil::runCommand(this, [&] { return reminders::mayDelete(m_ctx.db, m_ctx.currentOperator); }))
        return;
    const int row = formutil::currentRow(m_remindersList);
    const std::optional<qint64> id =
        row < 0 ? std::nullopt : std::optional<qint64>(m_reminders->value(row, QStringLiteral("编号")).toLongLong());
    // Without a customer or a row this ends silently, whereas modifyReminder() shows a warning.
    if (m_customer.isEmpty() || !id)
        return;
    ui::DialogAsker asker(this);
    // The asker is passed into the command, so the question is put from within the deletion and
    // the answer acts before anything is reported back.
    formutil::runCommand(this, [&] {
        return reminderKind() == ReminderKind::Due
                   ? reminders::deleteDue(m_ctx.db, *id, reminders::msg::kDeleteReminder, asker)
                   : reminders::deleteEvent(m_ctx.db, *id, reminders::msg::kDeleteReminder, asker);
    });
}

// Returns an empty string when no bill is current. openViewBill() and reprint() then stop;
// openReturn() and deleteConsumption() pass it on and present the outcome they receive.
QString ConsumptionPage::currentBillNumber() const
{
    const QModelIndex i = m_historyList->currentIndex();
    if (!i.isValid() || m_history->shownCount() == 0)
        return {};
    return m_history->text(i.row(), QStringLiteral("消费编号"));
}

// Gives nullopt instead of a special number when no row is current. The hang bill commands pass
// that on to the consumption functions, while the exchange commands do nothing.
std::optional<qint64> ConsumptionPage::currentRowId(QTableView *view, RowsModel *model, const QString &column) const
{
    const QModelIndex i = view->currentIndex();
    if (!i.isValid() || model->shownCount() == 0)
        return std::nullopt;
    return model->value(i.row(), column).toLongLong();
}

// ---- bills ----------------------------------------------------------------

void ConsumptionPage::openNewBill()
{
    // The dialog is handed over rather than run here, so the opening function can ask for a
    // password in the middle of its checks.
    PasswordDialog password(m_ctx, this);
    consumption::BillOpening o;
    if (!ui::guarded(this, [&] { o = consumption::openNewBill(m_ctx.db, m_ctx.currentOperator, m_customer, password); }))
        return;
    // A missing bill means the opening did not succeed; the outcome carries the message.
    // takeUpHang() and openViewBill() follow the same rule.
    if (!o.bill) {
        ui::present(this, o.outcome);
        return;
    }
    runBill(*o.bill);
}

void ConsumptionPage::openViewBill()
{
    const QString number = currentBillNumber();
    if (number.isEmpty())
        return;
    // Viewing takes neither the operator nor a password dialog, unlike opening a new bill.
    consumption::BillOpening o;
    if (!ui::guarded(this, [&] { o = consumption::openViewBill(m_ctx.db, m_customer, number); }))
        return;
    if (!o.bill) {
        ui::present(this, o.outcome);
        return;
    }
    runBill(*o.bill);
}

void ConsumptionPage::takeUpHang()
{
    // May be nullopt; it is passed on as it is, together with the customer, and a refusal returns
    // in the outcome.
    const auto row = currentRowId(m_hangList, m_hangBills, QStringLiteral("编号"));
    consumption::BillOpening o;
    if (!ui::guarded(this, [&] { o = consumption::takeUpHang(m_ctx.db, m_ctx.currentOperator, m_customer, row); }))
        return;
    if (!o.bill) {
        ui::present(this, o.outcome);
        return;
    }
    runBill(*o.bill);
}

void ConsumptionPage::deleteHang()
{
    const auto row = currentRowId(m_hangList, m_hangBills, QStringLiteral("编号"));
    ui::DialogAsker asker(this);
    Outcome o;
    if (!ui::guarded(this, [&] { o = consumption::deleteHang(m_ctx.db, m_ctx.currentOperator, row, asker); }))
        return;
    ui::present(this, o);
}

// Common end of openNewBill(), openViewBill() and takeUpHang(). The focus then returns to the
// lookup field for the next customer.
void ConsumptionPage::runBill(const consumption::Bill &bill)
{
    // The committed bill re-reads the member and his lists through the notifier.
    billForm()->run(bill, m_customer);
    m_lookup->setFocus();
}


void ConsumptionPage::reprint()
{
    const QString number = currentBillNumber();
    if (number.isEmpty())
        return;
    std::optional<report::Document> doc;
    // Name and remaining counts come from the customer on the page, so the slip carries the counts
    // as they stand now, not those at the time of the bill. Without a document nothing is printed.
    if (!ui::guarded(this, [&] {
            doc = receipts::reprint(m_ctx.db, number,
                                    {.customerName = m_customer.name, .remainingCounts = m_customer.counts});
        }) ||
        !doc)
        return;
    receipts::print(*doc, 1, this);
}

// ---- remark and exchanges ---------------------------------------------------

void ConsumptionPage::saveRemark()
{
    Outcome o;
    if (!ui::guarded(this, [&] { o = consumption::saveRemark(m_ctx.db, m_customer.card, m_notes->toPlainText()); }))
        return;
    // Stored trimmed, because refresh() compares the trimmed box text with it. After saving "VIP "
    // both sides are "VIP", so the text no longer counts as an unsaved edit. A refused save leaves
    // the old value, and the text stays marked as edited.
    if (ui::present(this, o))
        m_customer.remark = m_notes->toPlainText().trimmed();
}

// The committed exchange re-reads the member and his lists through the notifier.
void ConsumptionPage::addExchange()
{
    // An addition has no existing row, hence the 0; correcting and undoing pass the line number of
    // the current row.
    peerwindows::exchange(peerwindows::Exchange::Add, m_ctx, m_customer.card, 0, this);
}

void ConsumptionPage::correctExchange()
{
    if (const auto row = currentRowId(m_exchangeList, m_exchanges, QStringLiteral("行号")))
        peerwindows::exchange(peerwindows::Exchange::Correct, m_ctx, m_customer.card, *row, this);
}

void ConsumptionPage::undoExchange()
{
    if (const auto row = currentRowId(m_exchangeList, m_exchanges, QStringLiteral("行号")))
        peerwindows::exchange(peerwindows::Exchange::Undo, m_ctx, m_customer.card, *row, this);
}

// ---- count consumption, returns and deletions ------------------------------

// The committed command re-read the member and his lists through the notifier.
void ConsumptionPage::afterUndo() { m_lookup->setFocus(); }

// Works in two steps: the consumption function decides whether counting may start, then the dialog
// runs. present() returns false for a refusal, which ends the command before the dialog is
// created.
void ConsumptionPage::openCountConsumption()
{
    PasswordDialog password(m_ctx, this);
    Outcome o;
    if (!ui::guarded(this, [&] {
            o = consumption::openCountConsumption(m_ctx.db, m_ctx.currentOperator, m_customer, password);
        }))
        return;
    if (!ui::present(this, o))
        return;
    if (countForm()->run(m_customer))
        afterUndo();
}

void ConsumptionPage::openReturn()
{
    PasswordDialog password(m_ctx, this);
    consumption::ReturnOpening o;
    if (!ui::guarded(this, [&] {
            o = consumption::openReturn(m_ctx.db, m_ctx.currentOperator, m_customer, currentBillNumber(), password);
        }))
        return;
    // The session is what the return form works on; without it the outcome explains why the return
    // cannot start.
    if (!o.session) {
        ui::present(this, o.outcome);
        return;
    }
    if (returnForm()->run(*o.session, m_customer))
        afterUndo();
}

void ConsumptionPage::deleteConsumption()
{
    ui::DialogAsker asker(this);
    // Wraps the page's refund dialog, so that the deletion can ask how to refund while it runs.
    // The asker serves its questions in the same way.
    RefundByDialog refund(refundForm());
    consumption::DeleteResult r;
    if (!ui::guarded(this, [&] {
            r = consumption::deleteConsumption(m_ctx.db, m_ctx.currentOperator, m_customer, currentBillNumber(), asker,
                                               refund);
        }))
        return;
    // The written flag decides here, not the outcome: a message is presented only when nothing was
    // deleted.
    if (!r.written) {
        ui::present(this, r.outcome);
        return;
    }
    afterUndo();
}
