/*
 * Runs the dialogs for goods details, goods categories, stock movements and the import of goods
 * from a file. A prepare method fills or clears each dialog and has to be called before it is
 * shown, since values from the previous use would otherwise remain. On 确定 or 导入 the fields are
 * read as text and handed to the goods, stock or goodsimport functions, which check and store
 * them. A dialog closes with accept() after success and otherwise stays open with its input.
 */
#include "goods/GoodsForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "core/Money.h"
#include "goods/GoodsImport.h"
#include "goods/Stock.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Two decimals of an exact value held in units of 1/scale (a quantity or a
// rate), ties to even: the hundredths are carried as cents.
QString twoDecimalsOf(qint64 units, qint64 scale)
{
    // Treats the units as cents and divides by scale / 100, which leaves hundredths. At a scale of
    // 1000, 1235 units (1.235) become 123.5, and the tie goes to the even 124, shown as 1.24; 1225
    // units become 122.5 and show as 1.22. The scale must be a multiple of 100 and not zero, or
    // the divisor is wrong.
    return num::Money::fromCents(units).share(1, scale / 100, num::Round::HalfEven).twoDecimals();
}

// Digits and the decimal point; left empty, the field gets fallback back.
void numberField(QLineEdit *edit, const QString &fallback)
{
    formutil::decimalsOnly(edit);
    formutil::fallbackWhenEmpty(edit, fallback);
}

const QString kHelp = QStringLiteral(
    "最低折扣说明：会员的折扣率低于商品的最低折扣时，按最低折扣收费。\n"
    "例如商品的最低折扣为0.8：折扣率为0.7的会员按0.8收费，折扣率为0.9的会员按0.9收费。\n"
    "最低折扣为1表示该商品不打折（特价商品）；为0表示始终按会员的折扣率收费。");

}  // namespace

// ---------------------------------------------------------------- goods

TspszForm::TspszForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TspszForm"));
    setWindowTitle(QStringLiteral("商品信息设置"));

    // Created in the order Enter walks through them.
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    m_numberEdit = formutil::lineEdit(this, "number");
    m_name = formutil::lineEdit(this, "name", true);
    m_barcode = formutil::lineEdit(this, "barcode");
    m_modelNo = formutil::lineEdit(this, "modelNo", true);
    m_unit = formutil::lineEdit(this, "unit", true);
    m_salePrice = formutil::lineEdit(this, "salePrice");
    m_purchasePrice = formutil::lineEdit(this, "purchasePrice");
    m_quantity = formutil::lineEdit(this, "quantity");
    m_minDiscount = formutil::lineEdit(this, "minDiscount");
    m_byRatio = new QRadioButton(QStringLiteral("提成按比例"), this);
    m_byRatio->setObjectName(QStringLiteral("byRatio"));
    m_byAmount = new QRadioButton(QStringLiteral("提成按金额"), this);
    m_byAmount->setObjectName(QStringLiteral("byAmount"));
    m_commission = formutil::lineEdit(this, "commission");
    m_duration = formutil::lineEdit(this, "duration");
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton");
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton");
    m_helpButton = formutil::pushButton(this, QStringLiteral("说明"), "helpButton");

    numberField(m_salePrice, QStringLiteral("0.00"));
    numberField(m_purchasePrice, QStringLiteral("0.00"));
    numberField(m_quantity, QStringLiteral("1.00"));
    numberField(m_minDiscount, QStringLiteral("0"));
    numberField(m_commission, QStringLiteral("0"));
    formutil::digitsOnly(m_duration, 3);
    formutil::fallbackWhenEmpty(m_duration, QStringLiteral("60"));
    // The group keeps the two kinds exclusive whichever widget the layout later places them in.
    // This is why input() and kindChanged() can look at m_byRatio alone.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_byRatio);
    kinds->addButton(m_byAmount);

    auto *box = new QGroupBox(QStringLiteral("商品信息"), this);
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, box);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto unitLabel = [&](const QString &text) { return new QLabel(text, box); };
    // The grid holds two fields side by side: columns 0 and 3 are captions, 1 and 4 the fields, 2
    // and 5 the units where a row has one.
    grid->addWidget(label(QStringLiteral("所属类别："), m_category), 0, 0);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(label(QStringLiteral("商品编号："), m_numberEdit), 0, 3);
    grid->addWidget(m_numberEdit, 0, 4);
    grid->addWidget(label(QStringLiteral("商品名称："), m_name), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(label(QStringLiteral("商品条码："), m_barcode), 1, 3);
    grid->addWidget(m_barcode, 1, 4);
    grid->addWidget(label(QStringLiteral("规格型号："), m_modelNo), 2, 0);
    grid->addWidget(m_modelNo, 2, 1);
    grid->addWidget(label(QStringLiteral("单    位："), m_unit), 2, 3);
    grid->addWidget(m_unit, 2, 4);
    grid->addWidget(label(QStringLiteral("预售单价："), m_salePrice), 3, 0);
    grid->addWidget(m_salePrice, 3, 1);
    grid->addWidget(unitLabel(QStringLiteral("元")), 3, 2);
    grid->addWidget(label(QStringLiteral("进货单价："), m_purchasePrice), 3, 3);
    grid->addWidget(m_purchasePrice, 3, 4);
    grid->addWidget(unitLabel(QStringLiteral("元")), 3, 5);
    grid->addWidget(label(QStringLiteral("商品数量："), m_quantity), 4, 0);
    grid->addWidget(m_quantity, 4, 1);
    grid->addWidget(label(QStringLiteral("最低折扣："), m_minDiscount), 4, 3);
    grid->addWidget(m_minDiscount, 4, 4);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(m_byRatio);
    kindRow->addSpacing(12);
    kindRow->addWidget(m_byAmount);
    kindRow->addStretch();
    grid->addLayout(kindRow, 5, 1);
    // This caption and the unit after the field are kept as members because kindChanged() rewrites
    // both.
    m_commissionLabel = label(QStringLiteral("提成比例："), m_commission);
    grid->addWidget(m_commissionLabel, 5, 3);
    grid->addWidget(m_commission, 5, 4);
    m_commissionUnit = unitLabel(QStringLiteral("%"));
    grid->addWidget(m_commissionUnit, 5, 5);
    // What a booking of it lasts in the appointment book.
    grid->addWidget(label(QStringLiteral("服务时长："), m_duration), 6, 0);
    grid->addWidget(m_duration, 6, 1);
    grid->addWidget(unitLabel(QStringLiteral("分钟")), 6, 2);
    // Columns 2 and 5 keep a minimum width even when no unit fills them, and the stretch below
    // gives spare width to the two field columns.
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnMinimumWidth(5, 16);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    m_category->setMinimumWidth(150);
    m_numberEdit->setMinimumWidth(150);

    m_help = new QLabel(kHelp, this);
    m_help->setObjectName(QStringLiteral("helpText"));
    m_help->setWordWrap(true);
    m_help->setStyleSheet(QStringLiteral("color: #1f4e8c;"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(formutil::buttonRow({ok, cancel, m_helpButton}));
    lay->addWidget(m_help);
    // A fixed size constraint ties the window to its size hint, so it grows when the help text is
    // shown and shrinks when it is hidden.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &TspszForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_helpButton, &QPushButton::clicked, this, &TspszForm::toggleHelp);
    // Watching one button is enough: in an exclusive pair, choosing either one toggles this one.
    connect(m_byRatio, &QRadioButton::toggled, this, &TspszForm::kindChanged);
    formutil::enterMovesFocus(this);
}

// The part common to adding and modifying. The category list is emptied first because the dialog
// is reused and addItems appends, and the help is folded away with its button caption reset to
// match.
void TspszForm::prepare(const QStringList &categories)
{
    m_category->clear();
    m_category->addItems(categories);
    m_help->hide();
    m_helpButton->setText(QStringLiteral("说明"));
}

void TspszForm::prepareAdd(const QStringList &categories, const QString &proposedNumber)
{
    prepare(categories);
    m_mode = goods::Mode::Add;
    m_number.clear();
    // With no categories at all the index is -1, so currentText() is empty and input() passes an
    // empty category.
    m_category->setCurrentIndex(m_category->count() > 0 ? 0 : -1);
    // The number is a proposal; the field is unlocked below so that the user can type another.
    m_numberEdit->setText(proposedNumber);
    formutil::setLocked(m_numberEdit, false);
    for (QLineEdit *e : {m_name, m_unit, m_barcode, m_modelNo})
        e->clear();
    m_salePrice->setText(QStringLiteral("0.00"));
    m_purchasePrice->setText(QStringLiteral("0.00"));
    m_quantity->setText(QStringLiteral("1.00"));
    // The quantity can be typed for new goods and is locked when existing goods are modified. Both
    // branches must set the lock, as it survives from the previous use.
    formutil::setLocked(m_quantity, false);
    m_minDiscount->setText(QStringLiteral("0.00"));
    m_commission->setText(QStringLiteral("0.00"));
    m_duration->setText(QStringLiteral("60"));
    m_byRatio->setChecked(true);
    // Called directly because setChecked emits toggled just on a change; if the ratio button was
    // already checked, nothing else would refresh the captions.
    kindChanged();
    m_category->setFocus();
}

// Loads existing goods into the fields. A commissionKind of 2 selects the amount button and any
// other value the ratio button.
void TspszForm::prepareModify(const QStringList &categories, const goods::Goods &g)
{
    prepare(categories);
    m_mode = goods::Mode::Modify;
    // The number is remembered apart from the field, since it identifies the goods to update.
    m_number = g.number;
    // findText gives -1 for a category that is not in the list, which leaves the box without a
    // selection instead of showing a wrong category.
    m_category->setCurrentIndex(m_category->findText(g.category));
    m_numberEdit->setText(g.number);
    formutil::setLocked(m_numberEdit, true);
    m_name->setText(g.name);
    m_barcode->setText(g.barcode);
    m_modelNo->setText(g.modelNo);
    m_unit->setText(g.unit);
    m_salePrice->setText(g.salePrice.twoDecimals());
    m_purchasePrice->setText(g.purchasePrice.twoDecimals());
    // The field shows two decimals, so a quantity with a third one appears rounded, ties going to
    // the even hundredth.
    m_quantity->setText(twoDecimalsOf(g.quantity.milli(), num::Quantity::kScale));
    formutil::setLocked(m_quantity, true);
    m_minDiscount->setText(twoDecimalsOf(g.minDiscount.micro(), num::Rate::kScale));
    // The commission is held as a Rate for both kinds. At a scale of 1000000, 5000000 units divide
    // to 500 hundredths and show as 5.00, which the unit label then marks as percent or yuan.
    m_commission->setText(twoDecimalsOf(g.commission.micro(), num::Rate::kScale));
    (g.commissionKind == 2 ? m_byAmount : m_byRatio)->setChecked(true);
    m_duration->setText(QString::number(g.duration));
    // Needed for the same reason as in prepareAdd: a button that was already checked sends no
    // signal.
    kindChanged();
    m_name->setFocus();
}

// Collects the fields as typed, without converting or checking anything; empty or malformed text
// is left for goods::saveGoods to judge.
goods::GoodsInput TspszForm::input() const
{
    goods::GoodsInput in;
    in.category = m_category->currentText();
    // When modifying, the remembered number is used and the field ignored, so the update cannot be
    // directed at other goods.
    in.number = m_mode == goods::Mode::Modify ? m_number : m_numberEdit->text();
    in.name = m_name->text();
    in.barcode = m_barcode->text();
    in.modelNo = m_modelNo->text();
    in.unit = m_unit->text();
    in.salePrice = m_salePrice->text();
    in.purchasePrice = m_purchasePrice->text();
    in.quantity = m_quantity->text();
    in.minDiscount = m_minDiscount->text();
    in.commission = m_commission->text();
    in.byRatio = m_byRatio->isChecked();
    in.duration = m_duration->text();
    return in;
}

void TspszForm::save()
{
    // input() is called inside the command, so the fields are read at the moment of saving.
    if (formutil::runCommand(
            this, [&] { return goods::saveGoods(m_ctx.db, m_mode, input(), m_ctx.currentOperator); }))
        accept();
}

void TspszForm::toggleHelp()
{
    // isHidden() tells whether the label itself was hidden, independent of whether the dialog is
    // on screen, which isVisible() would mix in. The button caption names what the next click
    // does.
    const bool show = m_help->isHidden();
    m_help->setVisible(show);
    m_helpButton->setText(show ? QStringLiteral("隐藏") : QStringLiteral("说明"));
}

// Changes the wording and leaves the number alone: a 5 entered as percent becomes 5 yuan after
// switching, so the user has to adapt the value.
void TspszForm::kindChanged()
{
    const bool ratio = m_byRatio->isChecked();
    m_commissionLabel->setText(ratio ? QStringLiteral("提成比例：") : QStringLiteral("提成金额："));
    m_commissionUnit->setText(ratio ? QStringLiteral("%") : QStringLiteral("元"));
}

// ---------------------------------------------------------------- category

TsplbForm::TsplbForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TsplbForm"));
    setWindowTitle(QStringLiteral("商品类别设置"));
    m_code = formutil::lineEdit(this, "categoryCode");
    m_name = formutil::lineEdit(this, "categoryName", true);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton");
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton");
    auto *box = new QGroupBox(QStringLiteral("商品类别"), this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("类别编号："), m_code);
    form->addRow(QStringLiteral("类别名称："), m_name);
    m_name->setMinimumWidth(200);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TsplbForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

// Without a row id, save() adds a category; prepareModify sets the id and thereby turns the same
// save into an update.
void TsplbForm::prepareAdd()
{
    m_rowId.reset();
    m_code->clear();
    m_name->clear();
    m_code->setFocus();
}

// The code stays editable here, unlike the number of goods, because the row is found by its id and
// not by its code.
void TsplbForm::prepareModify(qint64 rowId, const QString &code, const QString &name)
{
    m_rowId = rowId;
    m_code->setText(code);
    m_name->setText(name);
    m_code->setFocus();
}

void TsplbForm::save()
{
    if (formutil::runCommand(
            this, [&] { return goods::saveCategory(m_ctx.db, m_rowId, m_code->text(), m_name->text()); }))
        accept();
}

// ---------------------------------------------------------------- stock in/out

TspjthForm::TspjthForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TspjthForm"));
    setWindowTitle(QStringLiteral("商品进退货"));
    auto *info = new QGroupBox(QStringLiteral("商品信息"), this);
    auto *form = new QFormLayout(info);
    // Makes an empty value label with a name and a minimum width; prepare() fills in the texts for
    // the goods at hand.
    auto value = [&](const char *name) {
        auto *l = new QLabel(info);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(180);
        return l;
    };
    m_numberLabel = value("numberLabel");
    m_nameLabel = value("nameLabel");
    m_purchaseLabel = value("purchaseLabel");
    m_saleLabel = value("saleLabel");
    m_stockLabel = value("stockLabel");
    form->addRow(QStringLiteral("商品编号："), m_numberLabel);
    form->addRow(QStringLiteral("商品名称："), m_nameLabel);
    form->addRow(QStringLiteral("进货单价："), m_purchaseLabel);
    form->addRow(QStringLiteral("预售单价："), m_saleLabel);
    form->addRow(QStringLiteral("库存数量："), m_stockLabel);

    m_in = new QRadioButton(QStringLiteral("商品进货"), this);
    m_in->setObjectName(QStringLiteral("stockIn"));
    m_out = new QRadioButton(QStringLiteral("商品退货"), this);
    m_out->setObjectName(QStringLiteral("stockOut"));
    // Makes the directions exclusive, so an unchecked m_in means a return to the supplier side of
    // the choice, 商品退货; save() and directionChanged() rely on it.
    auto *dirs = new QButtonGroup(this);
    dirs->addButton(m_in);
    dirs->addButton(m_out);
    m_quantity = formutil::lineEdit(this, "quantity");
    numberField(m_quantity, QStringLiteral("0"));
    m_note = formutil::lineEdit(this, "note", true);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), "okButton");
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton");

    auto *move = new QGroupBox(QStringLiteral("进退货"), this);
    auto *moveForm = new QFormLayout(move);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_in);
    dirRow->addSpacing(16);
    dirRow->addWidget(m_out);
    dirRow->addStretch();
    moveForm->addRow(dirRow);
    m_quantityLabel = new QLabel(QStringLiteral("进货数量："), move);
    m_quantityLabel->setObjectName(QStringLiteral("quantityLabel"));
    moveForm->addRow(m_quantityLabel, m_quantity);
    moveForm->addRow(QStringLiteral("备注："), m_note);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(info);
    lay->addWidget(move);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TspjthForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_in, &QRadioButton::toggled, this, &TspjthForm::directionChanged);
    formutil::enterMovesFocus(this);
}

// Shows the goods as they were when passed in. The labels are for reading: price and stock are not
// sent back by save(), so values that have aged meanwhile do no harm to the stored ones.
void TspjthForm::prepare(const goods::Goods &g)
{
    m_number = g.number;
    m_numberLabel->setText(g.number);
    m_nameLabel->setText(g.name);
    m_purchaseLabel->setText(g.purchasePrice.yuanText());
    m_saleLabel->setText(g.salePrice.yuanText());
    m_stockLabel->setText(g.quantity.shortest());
    m_in->setChecked(true);
    // The 进货 button may already be checked from the last use and would then send no signal, so the
    // caption is set here directly.
    directionChanged();
    m_quantity->clear();
    m_note->clear();
    m_quantity->setFocus();
}

void TspjthForm::directionChanged()
{
    m_quantityLabel->setText(m_in->isChecked() ? QStringLiteral("进货数量：") : QStringLiteral("退货数量："));
}

// Sends the direction and the quantity separately, so a return is expressed by Direction::Out and
// not by a sign in the quantity field. The goods are identified by the number remembered in
// prepare().
void TspjthForm::save()
{
    const auto dir = m_in->isChecked() ? stock::Direction::In : stock::Direction::Out;
    if (formutil::runCommand(this, [&] {
            return stock::move(m_ctx.db, m_number, dir, m_quantity->text(), m_note->text(), m_ctx.currentOperator);
        }))
        accept();
}

// ---------------------------------------------------------------- import

TdrspxxForm::TdrspxxForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdrspxxForm"));
    setWindowTitle(QStringLiteral("导入商品信息"));
    // The path can be typed here as well as picked with the button, so runImport() works from this
    // field and not from the file dialog's result.
    m_file = formutil::lineEdit(this, "fileName");
    m_file->setMinimumWidth(320);
    auto *choose = formutil::pushButton(this, QStringLiteral("选择Execl文件"), "chooseButton");
    auto *run = formutil::pushButton(this, QStringLiteral("导入"), "startButton");
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), "cancelButton");
    auto *note = new QLabel(QStringLiteral("注：导入文件中的商品编号在所有商品信息中要保证唯一性！"), this);
    note->setStyleSheet(QStringLiteral("color: #b00020;"));

    auto *box = new QGroupBox(QStringLiteral("导入文件"), this);
    auto *row = new QHBoxLayout(box);
    row->addWidget(m_file, 1);
    row->addWidget(choose);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addWidget(note);
    lay->addLayout(formutil::buttonRow({run, cancel}));
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(choose, &QPushButton::clicked, this, &TdrspxxForm::choose);
    connect(run, &QPushButton::clicked, this, &TdrspxxForm::runImport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

void TdrspxxForm::prepare()
{
    m_file->clear();
    m_file->setFocus();
}

void TdrspxxForm::choose()
{
    const QString path = formutil::openFileName(this, QStringLiteral("选择Execl文件"), QStringLiteral("goodsImport"),
                                                goodsimport::templateFolder(),
                                                QStringLiteral("Excel文件 (*.xlsx *.xls)"));
    // A cancelled file dialog gives an empty path; the field then keeps what it held before.
    if (!path.isEmpty())
        m_file->setText(QDir::toNativeSeparators(path));
}

void TdrspxxForm::runImport()
{
    // A blank field skips the progress window: importFile answers at once, its outcome is shown,
    // and this dialog stays open for another try.
    if (m_file->text().trimmed().isEmpty()) {
        ui::present(this, goodsimport::importFile(m_ctx.db, QString(), m_ctx.currentOperator));
        return;
    }
    // The range 0 to 0 shows a busy bar until the total is known, and the null caption leaves out
    // the cancel button, as the import has no way to be interrupted from here.
    QProgressDialog progress(QStringLiteral("正在导入，请稍候......"), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(QStringLiteral("导入数据"));
    progress.setWindowModality(Qt::WindowModal);
    // Without this the window would wait for Qt's default delay, and a short import would run with
    // nothing on screen.
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(280);
    // By default the dialog resets and hides once the value reaches the maximum. Both are switched
    // off so that it stays up until importFile has returned, even after the last item is counted.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    // The import runs in this same thread and blocks the event loop, so the window has to be
    // painted before it starts.
    QApplication::processEvents();
    Outcome o;
    const bool ran = ui::guarded(this, [&] {
        o = goodsimport::importFile(
            m_ctx.db, m_file->text(), m_ctx.currentOperator, [&](int done, int total) {
                // The maximum is set before the value so that the value falls within the range;
                // the first call also turns the busy bar into a measured one. With done 50 and
                // total 200 it stands at 25%.
                progress.setMaximum(total);
                progress.setValue(done);
                // Lets the windows repaint while holding back mouse and keyboard input, so no
                // click can start a second import or close the dialog in the middle of this one.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    });
    // Closed on success and failure alike, and before the outcome is presented, so that its
    // message does not share the screen with a finished progress window.
    progress.close();
    if (!ran)
        return;
    if (ui::present(this, o))
        accept();
}
