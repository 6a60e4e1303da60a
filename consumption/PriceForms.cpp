/*
 * Runs two modal dialogs in which a discount rate and a unit price are typed as a linked pair. In
 * both, run() keeps a pointer to the caller's bill, fills the fields and blocks in exec(), while
 * confirm() hands the typed texts to the bill and closes the dialog only when that succeeds. The
 * bill pointer is set only while run() is active. The rules for rates and prices lie in the
 * consumption functions, so the dialogs only convert between text and amounts.
 */
#include "consumption/PriceForms.h"

#include "consumption/TillUi.h"
#include "core/AppContext.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *input(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(170);
    return e;
}

// The dialog is the context object of both connections, so Qt drops them when it is destroyed. The
// row has no parent until the caller adds it to a layout, which then owns it.
QHBoxLayout *okCancel(QDialog *d, const std::function<void()> &ok)
{
    auto *row = new QHBoxLayout;
    auto *confirm = new QPushButton(QStringLiteral("确定"), d);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), d);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addStretch();
    row->addWidget(confirm);
    row->addWidget(cancel);
    QObject::connect(confirm, &QPushButton::clicked, d, ok);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

}  // namespace

namespace priceforms {

// The list price comes as a function because both dialogs link their fields in the constructor,
// before run() knows the goods; it is called anew at each edit. editingFinished is not emitted by
// setText, so one handler writing the other field does not set off the other handler.
void linkRateAndPrice(QLineEdit *rate, QLineEdit *price, std::function<num::Money()> listPrice)
{
    QObject::connect(rate, &QLineEdit::editingFinished, rate, [rate, price, listPrice] {
        // The text is normalised first and parsed afterwards, so the price is worked out from the
        // rate the user now sees. A rate that does not parse leaves the price as it was.
        rate->setText(consumption::rateLeft(rate->text()));
        if (const auto r = num::Rate::parse(rate->text()))
            price->setText(consumption::priceForRate(*r, listPrice()).twoDecimals());
    });
    // A price that does not parse leaves both fields untouched. A valid one is rewritten with two
    // decimals, and the rate changes only if rateForPrice returns one.
    QObject::connect(price, &QLineEdit::editingFinished, price, [rate, price, listPrice] {
        const auto p = num::Money::parse(price->text());
        if (!p)
            return;
        price->setText(p->twoDecimals());
        if (const auto r = consumption::rateForPrice(*p, listPrice()))
            rate->setText(*r);
    });
}

}  // namespace priceforms

// ---- 自定义单价 -----------------------------------------------------------

TzdydjForm::TzdydjForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TzdydjForm"));
    setWindowTitle(QStringLiteral("自定义单价"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    m_number = tillui::valueLabel(this, QStringLiteral("goodsNumber"), 170);
    m_name = tillui::valueLabel(this, QStringLiteral("goodsName"), 170);
    m_listPrice = tillui::valueLabel(this, QStringLiteral("listPrice"), 170);
    m_rate = input(this, consumption::field::rate);
    m_quantity = input(this, consumption::field::quantity);
    m_price = input(this, consumption::field::price);
    tillui::numberField(m_rate, QString());
    tillui::numberField(m_quantity, QString());
    tillui::numberField(m_price, QString());
    form->addRow(QStringLiteral("商品编号："), m_number);
    form->addRow(QStringLiteral("商品名称："), m_name);
    form->addRow(QStringLiteral("商品原价："), m_listPrice);
    form->addRow(QStringLiteral("折扣率："), m_rate);
    form->addRow(QStringLiteral("消费数量："), m_quantity);
    form->addRow(QStringLiteral("现单价："), m_price);
    lay->addLayout(form);
    lay->addLayout(okCancel(this, [this] { confirm(); }));
    // Reads the member at the time of the edit, so each run() brings its own list price without
    // linking again.
    priceforms::linkRateAndPrice(m_rate, m_price, [this] { return m_selection.price; });
    tillui::enterMovesOnAll(this);
}

// The bill is held by pointer and must outlive the call; the selection and the callback are
// copied.
bool TzdydjForm::run(consumption::Bill &bill, const consumption::Selection &selection, const Added &added)
{
    m_bill = &bill;
    m_selection = selection;
    m_added = added;
    m_number->setText(selection.number);
    m_name->setText(selection.name);
    m_listPrice->setText(selection.price.twoDecimals() + QStringLiteral("元"));
    m_rate->setText(selection.rate.twoDecimals());
    m_quantity->setText(QStringLiteral("1"));
    m_price->setText(consumption::priceForRate(selection.rate, selection.price).twoDecimals());
    m_price->setFocus();
    m_price->selectAll();
    const bool added_ = exec() == QDialog::Accepted;
    // exec() has returned, so the pointer is dropped: a later confirm() does nothing instead of
    // using a bill that may be gone.
    m_bill = nullptr;
    return added_;
}

void TzdydjForm::confirm()
{
    if (!m_bill)
        return;
    ui::DialogAsker asker(this);
    consumption::LineAdded r;
    if (!ui::guarded(this, [&] {
            r = m_bill->addCustom(m_ctx.db, m_selection, m_rate->text(), m_quantity->text(), m_price->text(), asker);
        }))
        return;
    // Without a new line id nothing was added, so the dialog stays open with the typed values even
    // if the outcome itself was presented as good.
    if (!ui::present(this, r.outcome) || r.lineId == 0)
        return;
    // Runs before accept(), so the callback works while this dialog is still open.
    if (m_added)
        m_added(r);
    accept();
}

// ---- 修改单价 -------------------------------------------------------------

TxgdjForm::TxgdjForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TxgdjForm"));
    setWindowTitle(QStringLiteral("修改单价"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    m_name = tillui::valueLabel(this, QStringLiteral("goodsName"), 170);
    m_oldPrice = tillui::valueLabel(this, QStringLiteral("oldPrice"), 170);
    m_rate = input(this, consumption::field::rate);
    m_price = input(this, consumption::field::price);
    tillui::numberField(m_rate, QString());
    tillui::numberField(m_price, QString());
    form->addRow(QStringLiteral("商品名称："), m_name);
    form->addRow(QStringLiteral("原单价："), m_oldPrice);
    form->addRow(QStringLiteral("折扣率："), m_rate);
    form->addRow(QStringLiteral("折后价："), m_price);
    lay->addLayout(form);
    lay->addLayout(okCancel(this, [this] { confirm(); }));
    priceforms::linkRateAndPrice(m_rate, m_price, [this] { return m_listPrice; });
    tillui::enterMovesOnAll(this);
}

bool TxgdjForm::run(consumption::Bill &bill, const db::Rows &lines, int row)
{
    // Also covers -1, the row Qt views report when nothing is selected.
    if (row < 0 || row >= lines.count())
        return false;
    m_bill = &bill;
    // The line is remembered by its id, not its row, so confirm() does not depend on the list that
    // was passed in.
    m_line = lines.integer(row, "编号");
    m_listPrice = lines.money(row, "单价");
    m_name->setText(lines.text(row, "商品名称"));
    m_oldPrice->setText(m_listPrice.yuanText());
    m_rate->setText(lines.rate(row, "打折率").twoDecimals());
    // Shows the stored discounted price instead of recalculating it from the rate; the two fields
    // are linked only once one of them is edited.
    m_price->setText(lines.money(row, "折后单价").twoDecimals());
    m_rate->setFocus();
    m_rate->selectAll();
    const bool changed = exec() == QDialog::Accepted;
    m_bill = nullptr;
    return changed;
}

void TxgdjForm::confirm()
{
    if (!m_bill)
        return;
    ui::DialogAsker asker(this);
    Outcome o;
    // Both texts go to the bill as typed. If the call fails or its outcome is refused, the dialog
    // stays open for another try.
    if (!ui::guarded(this, [&] { o = m_bill->changeLine(m_ctx.db, m_line, m_rate->text(), m_price->text(), asker); }))
        return;
    if (!ui::present(this, o))
        return;
    accept();
}
