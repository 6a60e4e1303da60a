/*
 * Asks how money goes back to a customer, and runs the modal window in which goods of one paid
 * bill are returned. run copies the opened session and the customer into the window. Typed or
 * picked goods go through the session's own methods, and the tables, the total and the proposed
 * amount are redrawn from it. confirm hands the raw field texts and the session to
 * consumption::confirmReturn, which may call back into the refund dialog through RefundByDialog. A
 * written return is kept in m_result, and run hands it over once the window closes.
 */
#include "consumption/ReturnForms.h"

#include "consumption/TillUi.h"
#include "consumption/Receipts.h"
#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

// ---- 选择退款方式 -------------------------------------------------------------

TxztkfsForm::TxztkfsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TxztkfsForm"));
    setWindowTitle(QStringLiteral("选择退款方式"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 14);
    m_record = new QLabel(this);
    m_record->setObjectName(QStringLiteral("refundRecord"));
    m_record->setWordWrap(true);
    m_record->setStyleSheet(QStringLiteral("color: #8e2c68; font-weight: bold;"));
    lay->addWidget(m_record);
    auto *note = new QGroupBox(QStringLiteral("说明："), this);
    auto *nl = new QVBoxLayout(note);
    for (const QString &t : {QStringLiteral("选择现金方式，确定后将本次消费金额以现金形式返回给客户。"),
                             QStringLiteral("选择储值卡方式，本次消费金额将会全部返回到储值卡余额中。")}) {
        auto *l = new QLabel(t, note);
        l->setWordWrap(true);
        nl->addWidget(l);
    }
    m_asPaidNote = new QLabel(note);
    m_asPaidNote->setWordWrap(true);
    nl->addWidget(m_asPaidNote);
    lay->addWidget(note);
    m_cash = new QRadioButton(QStringLiteral("现金"), this);
    m_cash->setObjectName(QStringLiteral("cashChoice"));
    m_card = new QRadioButton(QStringLiteral("储值卡"), this);
    m_card->setObjectName(QStringLiteral("cardChoice"));
    m_asPaid = new QRadioButton(QStringLiteral("原路退回"), this);
    m_asPaid->setObjectName(QStringLiteral("asPaidChoice"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_cash);
    group->addButton(m_card);
    group->addButton(m_asPaid);
    auto *choices = new QHBoxLayout;
    choices->addSpacing(20);
    choices->addWidget(m_cash);
    choices->addSpacing(30);
    choices->addWidget(m_card);
    choices->addSpacing(30);
    choices->addWidget(m_asPaid);
    choices->addStretch();
    lay->addLayout(choices);
    QPushButton *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("qd"), 72);
    QPushButton *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("qx"), 72, false);
    ok->setDefault(true);
    lay->addSpacing(6);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedWidth(460);
}

// Puts one offer on the dialog, waits for the answer and reads it from the radio buttons.
// ThythForm keeps a single instance for all its returns, so each text, visibility and check mark
// that depends on the offer is set again on every call.
std::optional<consumption::Refund> TxztkfsForm::choose(const consumption::RefundOffer &offer)
{
    using consumption::Refund;
    m_record->setText(offer.what);
    m_record->setVisible(!offer.what.isEmpty());
    m_asPaid->setVisible(offer.asPaidOffered);
    m_asPaidNote->setVisible(offer.asPaidOffered);
    if (offer.asPaidOffered)
        m_asPaidNote->setText(QStringLiteral("选择原路退回，各部分按原付款方式退还：") +
                              consumption::refundText(offer.parts, Refund::AsPaid) + QStringLiteral("。"));
    // 原路退回 is preselected only if it is also offered, since its button is hidden otherwise. A
    // proposal of AsPaid without the offer ends at m_cash, as a proposal of Cash does.
    QRadioButton *start = offer.proposed == Refund::AsPaid && offer.asPaidOffered ? m_asPaid
                          : offer.proposed == Refund::StoredValue                ? m_card
                                                                                 : m_cash;
    start->setChecked(true);
    start->setFocus();
    adjustSize();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    if (m_asPaid->isChecked() && offer.asPaidOffered)
        return Refund::AsPaid;
    return m_card->isChecked() ? Refund::StoredValue : Refund::Cash;
}

// ---- 会员退货 -----------------------------------------------------------------

ThythForm::ThythForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ThythForm"));
    setWindowTitle(QStringLiteral("会员退货"));
    auto *lay = new QVBoxLayout(this);

    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ml = new QGridLayout(member);
    ml->setHorizontalSpacing(8);
    // The second text of each pair is the object name by which run finds the value label through
    // memberLabel, so an entry renamed here must be renamed there too.
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("会员卡号："), QStringLiteral("cardValue")},
        {QStringLiteral("会员姓名："), QStringLiteral("nameValue")},
        {QStringLiteral("会员级别："), QStringLiteral("levelValue")},
        {QStringLiteral("会员积分："), QStringLiteral("pointsValue")},
        {QStringLiteral("累计消费："), QStringLiteral("cumulativeValue")},
        {QStringLiteral("卡内余额："), QStringLiteral("balanceValue")}};
    for (int i = 0; i < fields.size(); ++i) {
        // Three pairs per row, caption and value in neighbouring columns: i = 4 (累计消费) lands in
        // row 1, columns 2 and 3.
        ml->addWidget(new QLabel(fields[i].first, member), i / 3, (i % 3) * 2, Qt::AlignRight);
        ml->addWidget(tillui::valueLabel(member, fields[i].second), i / 3, (i % 3) * 2 + 1);
        ml->setColumnStretch((i % 3) * 2 + 1, 1);
    }
    lay->addWidget(member);

    auto *items = new QGroupBox(QStringLiteral("添加详细退货项目"), this);
    auto *il = new QVBoxLayout(items);
    m_original = new QLabel(items);
    m_original->setObjectName(QStringLiteral("originalBill"));
    m_original->setStyleSheet(QStringLiteral("color: #8e2c68; font-weight: bold;"));
    il->addWidget(m_original);
    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(new QLabel(QStringLiteral("请输入商品编码或名称："), items));
    m_entry = formutil::lineEdit(items, QStringLiteral("goodsEntry"), true);
    m_entry->setPlaceholderText(QStringLiteral("扫描条码或输入编码、名称后回车"));
    entryRow->addWidget(m_entry, 1);
    QPushButton *query = formutil::pushButton(items, QStringLiteral("查询"), QStringLiteral("queryButton"), 64, false);
    QPushButton *remove = formutil::pushButton(items, QStringLiteral("删除"), QStringLiteral("removeButton"), 64, false);
    entryRow->addWidget(query);
    entryRow->addWidget(remove);
    il->addLayout(entryRow);

    // The goods panel: the goods of the bill with what is left to return.
    m_panel = new QFrame(items);
    m_panel->setObjectName(QStringLiteral("goodsPanel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setStyleSheet(QStringLiteral("QFrame#goodsPanel { background: #fff8fc; border: 1px solid #d8b9cc; border-radius: 4px; }"));
    auto *pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(6, 6, 6, 6);
    m_panelRows = new RowsModel(this);
    m_panelRows->setFormat(QStringLiteral("单价"), RowsModel::Format::Money);
    m_panelList = new QTableView(m_panel);
    m_panelList->setObjectName(QStringLiteral("panelList"));
    ui::setupList(m_panelList, m_panelRows);
    m_panelList->horizontalHeader()->setStretchLastSection(true);
    m_panelList->setMinimumHeight(110);
    pl->addWidget(m_panelList, 1);
    auto *qrow = new QHBoxLayout;
    qrow->addWidget(new QLabel(QStringLiteral("消费数目："), m_panel));
    m_quantity = formutil::lineEdit(m_panel, consumption::field::returnQuantity);
    m_quantity->setMaximumWidth(90);
    m_quantity->setAlignment(Qt::AlignRight);
    // The pattern limits the characters, not the number: "1.2.3" or "-2" can still be typed.
    // ReturnSession::add parses the text and refuses what is not a quantity above zero.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), m_quantity));
    formutil::fallbackWhenEmpty(m_quantity, QStringLiteral("1"));
    qrow->addWidget(m_quantity);
    qrow->addStretch();
    QPushButton *panelOk = formutil::pushButton(m_panel, QStringLiteral("确定"), QStringLiteral("panelOk"), 64, false);
    QPushButton *panelCancel =
        formutil::pushButton(m_panel, QStringLiteral("取消"), QStringLiteral("panelCancel"), 64, false);
    qrow->addWidget(panelOk);
    qrow->addWidget(panelCancel);
    pl->addLayout(qrow);
    il->addWidget(m_panel, 2);
    m_panel->hide();

    m_lines = new RowsModel(this);
    m_lines->setHidden({QStringLiteral("商品编号")});
    for (const QString &c : {QStringLiteral("单价"), QStringLiteral("折后单价"), QStringLiteral("合计金额")})
        m_lines->setFormat(c, RowsModel::Format::Money);
    m_linesList = new QTableView(items);
    m_linesList->setObjectName(QStringLiteral("returnLines"));
    ui::setupList(m_linesList, m_lines);
    m_linesList->horizontalHeader()->setStretchLastSection(true);
    m_linesList->setMinimumHeight(130);
    il->addWidget(m_linesList, 3);
    auto *sumRow = new QHBoxLayout;
    sumRow->addStretch();
    sumRow->addWidget(new QLabel(QStringLiteral("商品金额合计："), items));
    m_amountTotal = tillui::totalLabel(items, QStringLiteral("amountTotal"));
    sumRow->addWidget(m_amountTotal);
    il->addLayout(sumRow);
    lay->addWidget(items, 1);

    auto *money = new QGroupBox(QStringLiteral("退货金额"), this);
    auto *gl = new QVBoxLayout(money);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("此次退货金额共计："), money));
    m_amount = formutil::lineEdit(money, consumption::field::returnAmount);
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setMaximumWidth(150);
    m_amount->setStyleSheet(
        QStringLiteral("QLineEdit { color: #c0392b; font-weight: bold; font-size: 20px; padding: 2px 4px; }"));
    formutil::holdsMoney(m_amount);
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("元"), money));
    amountRow->addSpacing(24);
    amountRow->addWidget(new QLabel(QStringLiteral("退货"), money));
    m_pointsBase = formutil::lineEdit(money, consumption::field::pointsBase);
    m_pointsBase->setAlignment(Qt::AlignRight);
    m_pointsBase->setMaximumWidth(80);
    formutil::holdsMoney(m_pointsBase);
    amountRow->addWidget(m_pointsBase);
    amountRow->addWidget(new QLabel(QStringLiteral("元积一分"), money));
    amountRow->addStretch();
    gl->addLayout(amountRow);
    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("消费备注："), money));
    m_remark = formutil::lineEdit(money, QStringLiteral("returnRemark"), true);
    remarkRow->addWidget(m_remark, 1);
    gl->addLayout(remarkRow);
    QPushButton *ok = formutil::pushButton(money, QStringLiteral("确定"), QStringLiteral("confirmButton"), 96, false);
    QPushButton *cancel = formutil::pushButton(money, QStringLiteral("取消"), QStringLiteral("closeButton"), 96, false);
    ok->setMinimumHeight(32);
    cancel->setMinimumHeight(32);
    m_print = new QCheckBox(QStringLiteral("打印退货小票"), money);
    m_print->setObjectName(QStringLiteral("printCheck"));
    m_print->setChecked(true);
    QHBoxLayout *buttons = formutil::buttonRow({ok, cancel});
    buttons->insertWidget(0, m_print);
    gl->addLayout(buttons);
    lay->addWidget(money);

    m_refund = new TxztkfsForm(this);

    tillui::onEnter(m_entry, [this] { entryEntered(); });
    tillui::onEnter(m_panelList, [this] { panelChosen(); });
    tillui::onEnter(m_quantity, [this] { panelChosen(); });
    // Escape normally rejects a QDialog, which would drop the lines entered so far; in these two
    // fields it is bound to closing the goods panel.
    for (QWidget *w : std::initializer_list<QWidget *>{m_panelList, m_quantity})
        tillui::onKey(w, Qt::Key_Escape, [this] { closePanel(); });
    tillui::onKey(m_linesList, Qt::Key_Delete, [this] { removeLine(); });
    tillui::enterMovesOnAll(money);
    connect(m_panelList, &QTableView::doubleClicked, this, &ThythForm::panelChosen);
    connect(panelOk, &QPushButton::clicked, this, &ThythForm::panelChosen);
    connect(panelCancel, &QPushButton::clicked, this, &ThythForm::closePanel);
    connect(query, &QPushButton::clicked, this, &ThythForm::query);
    connect(remove, &QPushButton::clicked, this, &ThythForm::removeLine);
    connect(ok, &QPushButton::clicked, this, &ThythForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 640);
}

QLabel *ThythForm::memberLabel(const QString &name) const { return findChild<QLabel *>(name); }

// Fills the window from an opened session and blocks until it closes. Session and customer are
// copied, so lines added or removed here do not touch the caller's objects. The figures shown are
// those of the opening; confirmReturn reads the bill and the member again before it books.
std::optional<consumption::ReturnResult> ThythForm::run(const consumption::ReturnSession &session,
                                                      const consumption::Customer &customer)
{
    m_session = session;
    m_customer = customer;
    // The window can be run again: without the reset a cancelled run would hand back the result of
    // the one before.
    m_result.reset();
    memberLabel(QStringLiteral("cardValue"))->setText(customer.card);
    memberLabel(QStringLiteral("nameValue"))->setText(customer.name);
    memberLabel(QStringLiteral("levelValue"))->setText(consumption::levelCaption(session.level, session.rates.product));
    memberLabel(QStringLiteral("pointsValue"))->setText(num::points(customer.points) + QStringLiteral("分"));
    memberLabel(QStringLiteral("cumulativeValue"))->setText(customer.cumulative.yuanText());
    memberLabel(QStringLiteral("balanceValue"))->setText(customer.balance.yuanText());
    m_original->setText(QStringLiteral("退货原单：") + session.original + QStringLiteral("　可退金额：") +
                        session.paidLeft.twoDecimals() + QStringLiteral("元"));
    m_entry->clear();
    m_remark->clear();
    // The points base is set once per run and left alone by reloadLines, so a value typed by the
    // cashier survives later changes to the lines, unlike the refund amount.
    m_pointsBase->setText(session.pointsBase);
    m_panel->hide();
    reloadLines();
    // The goods of the bill are offered at once.
    openPanel(QString());
    exec();
    return m_result;
}

// Redraws the lines, the total and the refund amount from m_session after a change to the lines.
// An amount typed by hand is overwritten here. The last line becomes the current one, so 删除 acts
// on it unless another is picked.
void ThythForm::reloadLines()
{
    m_lines->setRows(m_session.lineRows());
    tillui::fitColumns(m_linesList, QStringLiteral("商品名称"));
    if (m_lines->rowCount() > 0)
        m_linesList->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, 0));
    // Total and proposal can differ: with lines worth 50.00 and 30.00 left of what was paid, the
    // label reads 50.00元 and the amount field gets 30.00.
    m_amountTotal->setText(m_session.amountTotal.twoDecimals() + QStringLiteral("元"));
    m_amount->setText(m_session.proposedAmount().twoDecimals());
}

// Loads the goods that can still come back, narrows them to the filter and moves the focus there;
// an empty filter shows them all. The quantities are those left on the bill and do not fall as
// lines are entered: with 3 left and 2 already entered the panel still says 3, and
// ReturnSession::add refuses another 2.
void ThythForm::openPanel(const QString &filter)
{
    m_panelRows->setRows(m_session.panelRows());
    const QString typed = filter.trimmed();
    if (typed.isEmpty())
        m_panelRows->clearFilter();
    else
        m_panelRows->setFilter([typed](const RowsModel &m, int r) {
            return consumption::goodsMatches(m.sourceValue(r, QStringLiteral("商品编号")).toString(),
                                             m.sourceValue(r, QStringLiteral("商品名称")).toString(), typed);
        });
    m_quantity->setText(QStringLiteral("1"));
    m_panel->show();
    tillui::fitColumns(m_panelList, QStringLiteral("商品名称"));
    if (m_panelRows->rowCount() > 0)
        m_panelList->setCurrentIndex(m_panelRows->index(0, 0));
    m_panelList->setFocus();
}

void ThythForm::closePanel()
{
    m_panelRows->clearFilter();
    m_panel->hide();
    m_entry->clear();
    m_entry->setFocus();
}

// One Enter has three ways out: the text was the barcode of goods on the bill and one piece was
// added, the add was refused and the reason is shown, or the text becomes the filter of the goods
// panel.
void ThythForm::entryEntered()
{
    consumption::ReturnSession::EntryResult r;
    if (!ui::guarded(this, [&] { r = m_session.addByEntry(m_ctx.db, m_entry->text()); }))
        return;
    if (r.added) {
        m_entry->clear();
        reloadLines();
        return;
    }
    if (!r.openPanel) {
        ui::present(this, r.outcome);
        return;
    }
    openPanel(r.panelFilter);
}

// Goes straight to the panel without the barcode lookup of entryEntered, so the text is compared
// with goods numbers and names alone.
void ThythForm::query() { openPanel(m_entry->text()); }

// Takes the selected goods with the typed quantity; the button, a double click and Enter all end
// here. After a refusal the panel stays open with the quantity selected, so that typing replaces
// it.
void ThythForm::panelChosen()
{
    const QModelIndex i = m_panelList->currentIndex();
    if (!i.isValid() || m_panelRows->shownCount() == 0)
        return;
    // The goods number is passed rather than the row, because the panel leaves out goods that are
    // fully returned or filtered away, and its rows need not match the session's indexes.
    const Outcome o = m_session.add(m_panelRows->text(i.row(), QStringLiteral("商品编号")), m_quantity->text());
    if (!ui::present(this, o)) {
        m_quantity->setFocus();
        m_quantity->selectAll();
        return;
    }
    reloadLines();
    closePanel();
}

void ThythForm::removeLine()
{
    const QModelIndex i = m_linesList->currentIndex();
    if (!i.isValid() || m_lines->shownCount() == 0)
        return;
    ui::DialogAsker asker(this);
    // lineRows gives one row per session line in the same order, so the source row is the index
    // that removeLine expects.
    if (!ui::present(this, m_session.removeLine(m_lines->sourceRow(i.row()), asker)))
        return;
    reloadLines();
}

// Collects the raw texts and books the return. Parsing, limits and the refund question lie in
// confirmReturn, so a refusal comes back as an outcome and the window stays open with everything
// typed. Once the return is written, receipt and notice follow, and accept ends run.
void ThythForm::confirm()
{
    consumption::ReturnInput in;
    in.amountText = m_amount->text();
    in.pointsBaseText = m_pointsBase->text();
    in.remark = m_remark->text();
    in.op = m_ctx.currentOperator;
    in.mobile = m_customer.telephone;
    in.returnSms = m_sms && m_sms->consumptionSms;
    // One clock reading serves the booked rows, the receipt and the notice, so they agree even
    // when the refund question stays open for a while.
    in.now = QDateTime::currentDateTime();
    RefundByDialog refund(m_refund);
    consumption::ReturnResult r;
    if (!ui::guarded(this, [&] { r = consumption::confirmReturn(m_ctx.db, m_session, in, refund); }))
        return;
    if (!r.written) {
        ui::present(this, r.outcome);
        return;
    }
    // The return is committed by now. The result is stored before printing and sending, so trouble
    // with either does not make run report that nothing was written.
    m_result = r;
    if (m_print->isChecked()) {
        std::optional<report::Document> doc;
        // The receipt is read back from the saved rows. No heading is passed: the saved amount is
        // below zero, since confirmReturn refuses a zero refund, and such a record prints as a
        // return.
        if (ui::guarded(this, [&] { doc = receipts::consumptionReceipt(m_ctx.db, r.number, {.time = in.now}); }) && doc)
            receipts::print(*doc, 1, this);
    }
    // r.amount is the refunded sum as a positive figure, although the saved record holds it
    // negative.
    if (r.notice && m_sms) {
        const Notice n = sms::sendNotice(*m_sms, {sms::kReturnWord, m_customer.name, m_customer.card,
                                                  m_customer.telephone, r.amount, in.now});
        if (!n.text.isEmpty())
            ui::show(this, n);
    }
    accept();
}
