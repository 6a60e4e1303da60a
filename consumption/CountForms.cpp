/*
 * Two modal dialogs take a member's counted services: one lists the services, the other sets the
 * count of a single one. Picking a row opens the smaller dialog, which writes its choice to the
 * database itself, so the list learns of it by reading its rows again rather than through a
 * returned value. Confirming the list passes on only the member's fields, the remark, the operator
 * and the time; the chosen counts are not part of that input. Both dialogs are built once and
 * reopened through run(), which sets the starting state for the next use.
 */
#include "consumption/CountForms.h"

#include "consumption/CommissionForms.h"
#include "consumption/Receipts.h"
#include "consumption/TillUi.h"
#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- 计次消费 ---------------------------------------------------------------

TxfcssForm::TxfcssForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TxfcssForm"));
    setWindowTitle(QStringLiteral("计次消费"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("serviceName"));
    m_name->setStyleSheet(QStringLiteral("QLabel { color: #8e2c68; font-weight: bold; font-size: 15px; }"));
    m_used = new QCheckBox(QStringLiteral("消费"), this);
    m_used->setObjectName(QStringLiteral("usedCheck"));
    m_count = formutil::lineEdit(this, consumption::field::counts);
    m_count->setMaximumWidth(90);
    m_count->setAlignment(Qt::AlignRight);
    formutil::digitsOnly(m_count, 9);
    formutil::fallbackWhenEmpty(m_count, QStringLiteral("0"));
    QPushButton *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("qd"), 72);
    QPushButton *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("qx"), 72, false);
    ok->setDefault(true);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 14);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("服务项目："), this));
    top->addWidget(m_name, 1);
    lay->addLayout(top);
    auto *row = new QHBoxLayout;
    row->addWidget(m_used);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("消费次数："), this));
    row->addWidget(m_count);
    row->addStretch();
    lay->addLayout(row);
    lay->addSpacing(8);
    lay->addLayout(formutil::buttonRow({ok, cancel}));

    // The tick drives the count: clearing it writes "0" and locks the field, ticking it writes
    // "1". A typed count does not survive the round trip: 3, untick, tick again gives 1.
    connect(m_used, &QCheckBox::toggled, this, [this](bool on) {
        m_count->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
        m_count->setEnabled(on);
    });
    connect(ok, &QPushButton::clicked, this, &TxfcssForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    tillui::onEnter(m_count, [this] { confirm(); });
    m_commission = new TygtcForm(ctx, this);
    setMinimumWidth(340);
}

bool TxfcssForm::run(const QString &service, const QString &name)
{
    m_service = service;
    m_name->setText(name);
    // setChecked() emits toggled only when the state really changes. If the box was still ticked
    // from the last use, the handler stays silent and an old count such as "3" would remain, so
    // text and enabled state are also set by hand.
    m_used->setChecked(true);
    m_count->setText(QStringLiteral("1"));
    m_count->setEnabled(true);
    m_count->setFocus();
    m_count->selectAll();
    return exec() == QDialog::Accepted;
}

void TxfcssForm::confirm()
{
    // The count goes to chooseService() as typed text together with the tick; this dialog does no
    // range check of its own. On a failed call or a refused outcome the method returns before
    // accept(), so the dialog stays open for correction.
    consumption::ServiceChoice c;
    if (!ui::guarded(this, [&] {
            c = consumption::chooseService(m_ctx.db, m_service, m_used->isChecked(), m_count->text());
        }))
        return;
    if (!ui::present(this, c.outcome))
        return;
    // The commission form opens only when chooseService() hands back its input. The names it
    // returns are stored under the same service number in a separate guarded call, after the count
    // itself was chosen.
    if (c.commission) {
        const QString names = m_commission->run(*c.commission);
        ui::guarded(this, [&] { consumption::setServiceEmployees(m_ctx.db, m_service, names); });
    }
    accept();
}

// ---- 消费次数 ---------------------------------------------------------------

TxfcsForm::TxfcsForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TxfcsForm"));
    setWindowTitle(QStringLiteral("消费次数"));
    auto *lay = new QVBoxLayout(this);

    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ml = new QHBoxLayout(member);
    m_card = tillui::valueLabel(member, QStringLiteral("cardValue"));
    m_name = tillui::valueLabel(member, QStringLiteral("nameValue"));
    ml->addWidget(new QLabel(QStringLiteral("会员卡号："), member));
    ml->addWidget(m_card, 1);
    ml->addSpacing(16);
    ml->addWidget(new QLabel(QStringLiteral("会员姓名："), member));
    ml->addWidget(m_name, 1);
    lay->addWidget(member);

    m_rows = new RowsModel(this);
    // Hidden columns stay in the model: chooseRow() reads 服务编号 from it to name the service, so the
    // query must keep supplying that column.
    m_rows->setHidden({QStringLiteral("服务编号"), QStringLiteral("标记编号")});
    m_rows->setFormat(QStringLiteral("选中"), RowsModel::Format::Check);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("countRows"));
    ui::setupList(m_list, m_rows);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumHeight(220);
    lay->addWidget(m_list, 1);
    auto *hint = new QLabel(QStringLiteral("单击（或回车）一行选择本次消费的次数"), this);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    lay->addWidget(hint);

    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("备注："), this));
    m_remark = formutil::lineEdit(this, QStringLiteral("countRemark"), true);
    remarkRow->addWidget(m_remark, 1);
    lay->addLayout(remarkRow);

    m_print = new QCheckBox(QStringLiteral("打印消费小票"), this);
    m_print->setObjectName(QStringLiteral("printCheck"));
    m_print->setChecked(true);
    m_ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("qd"), 80, false);
    m_cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("qx"), 80, false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_print);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    lay->addLayout(bottom);

    // Created once as a child of this dialog, which therefore owns it, and reused for each chosen
    // row.
    m_service = new TxfcssForm(ctx, this);

    connect(m_list, &QTableView::clicked, this, [this](const QModelIndex &i) { chooseRow(i.row()); });
    tillui::onEnter(m_list, [this] { chooseRow(m_list->currentIndex().row()); });
    tillui::enterMovesOn(m_remark);
    connect(m_ok, &QPushButton::clicked, this, &TxfcsForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 440);
}

std::optional<consumption::CountResult> TxfcsForm::run(const consumption::Customer &customer)
{
    m_customer = customer;
    // Only confirm() fills the result, so clearing it here is what makes a cancelled run return
    // nullopt instead of the previous member's result. The print tick is not reset and keeps its
    // last setting between openings.
    m_result.reset();
    m_card->setText(customer.card);
    m_name->setText(customer.name);
    m_remark->clear();
    reload();
    m_list->setFocus();
    exec();
    return m_result;
}

void TxfcsForm::reload()
{
    // The current row is noted before setRows() replaces the rows, then clamped to the new range.
    // With 3 rows now, an old row 4 becomes 2; with nothing current, row() is -1 and becomes 0. An
    // empty list gets no current row.
    const int row = m_list->currentIndex().row();
    ui::guarded(this, [&] { m_rows->setRows(consumption::countRows(m_ctx.db)); });
    tillui::fitColumns(m_list, QStringLiteral("提成员工"));
    if (m_rows->rowCount() > 0)
        m_list->setCurrentIndex(m_rows->index(qBound(0, row, m_rows->rowCount() - 1), 0));
}

void TxfcsForm::chooseRow(int row)
{
    // Enter on a list without a current row arrives here as -1, which this check drops.
    if (row < 0 || row >= m_rows->shownCount())
        return;
    // run() is true only after the choice was accepted; on cancel the rows are left as they are
    // and only the focus returns to the list.
    if (m_service->run(m_rows->text(row, QStringLiteral("服务编号")), m_rows->text(row, QStringLiteral("服务项目"))))
        reload();
    m_list->setFocus();
}

void TxfcsForm::confirm()
{
    consumption::CountInput in;
    in.card = m_customer.card;
    in.customerName = m_customer.name;
    in.discountMethod = m_customer.discountMethod;
    in.level = m_customer.level;
    in.remark = m_remark->text();
    in.print = m_print->isChecked();
    in.op = m_ctx.currentOperator;
    // Taken once, so the written consumption and the receipt below are given the same moment.
    in.now = QDateTime::currentDateTime();
    consumption::CountResult r;
    if (!ui::guarded(this, [&] { r = consumption::confirmCountConsumption(m_ctx.db, in); }))
        return;
    // The written flag decides here, not the outcome: when nothing was written the message is
    // shown and the dialog stays open with the remark intact.
    if (!r.written) {
        ui::present(this, r.outcome);
        return;
    }
    // Stored before the receipt is built. From here on the consumption counts as done: if the
    // receipt cannot be read or comes back empty, printing is skipped, yet the dialog still
    // accepts and run() returns the result.
    m_result = r;
    if (in.print) {
        std::optional<report::Document> doc;
        if (ui::guarded(this, [&] { doc = receipts::countReceipt(m_ctx.db, r.number, {.time = in.now}); }) && doc)
            receipts::print(*doc, 1, this);
    }
    accept();
}
