/*
 * Edits one discount method in a dialog and hands the typed text to levels::saveDiscount, which
 * does the checking. The constructor puts number, name and a kind combo above a stack with one
 * page for each kind, and showKind turns the combo's index into the visible page. A caller runs
 * prepareAdd or prepareModify before opening the dialog; that choice, kept in m_add, later decides
 * whether confirm inserts or updates. Fields are tidied when left, but text that is no number
 * stays, so that saving can refuse it.
 */
#include "members/DiscountForm.h"

#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "core/Money.h"
#include "core/Numbers.h"
#include "members/LevelsForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A money field shows two decimals; empty reads 0.
QString moneyLeft(const QString &text)
{
    // For example, "" becomes "0.00" and "5" becomes "5.00", while "1.2.3" is only trimmed.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return num::Money().twoDecimals();
    if (auto v = num::Money::parse(t))
        return v->twoDecimals();
    return t;
}

}  // namespace

TyhfsForm::TyhfsForm(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TyhfsForm"));
    setWindowTitle(QStringLiteral("优惠方式设置"));

    // The object names are the levels::field constants that saveDiscount puts into a refusal to
    // tell which field it is about.
    auto edit = [](const QString &name, QWidget *parent) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(name);
        return e;
    };

    m_number = edit(levels::field::number, this);
    m_name = edit(levels::field::discountName, this);
    inputmethod::markFreeText(m_name);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("yhzl"));
    // The order of the items matters: showKind, prepareModify and confirm all take index 1 as cash
    // and any other index as deposit.
    m_kind->addItems({QStringLiteral("1:存款优惠"), QStringLiteral("2:消费金额转现金")});

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *stack = new QStackedWidget(panel);
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(14, 10, 14, 10);
    pl->addWidget(stack);
    m_depositFields = new QWidget(stack);
    m_depositFields->setObjectName(QStringLiteral("depositFields"));
    m_multiplier = edit(levels::field::multiplier, m_depositFields);
    formutil::decimalsOnly(m_multiplier);
    m_multiplier->setMaximumWidth(100);
    levels::onLeave(m_multiplier, &levels::multiplierLeft);
    auto *dl = new QHBoxLayout(m_depositFields);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("实际存款 = 所付金额 ×"), m_depositFields));
    dl->addWidget(m_multiplier);
    dl->addStretch();
    dl->setAlignment(Qt::AlignTop);

    m_cashFields = new QWidget(stack);
    m_cashFields->setObjectName(QStringLiteral("cashFields"));
    m_step = edit(levels::field::step, m_cashFields);
    m_cash = edit(levels::field::cash, m_cashFields);
    auto *cl = new QGridLayout(m_cashFields);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setVerticalSpacing(10);
    int row = 0;
    for (auto [text, e] : {std::pair{QStringLiteral("累计消费"), m_step}, std::pair{QStringLiteral("转换现金"), m_cash}}) {
        formutil::decimalsOnly(e);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(120);
        levels::onLeave(e, &moneyLeft);
        cl->addWidget(new QLabel(text, m_cashFields), row, 0);
        cl->addWidget(e, row, 1);
        cl->addWidget(new QLabel(QStringLiteral("元"), m_cashFields), row, 2);
        ++row;
    }
    cl->setColumnStretch(3, 1);
    stack->addWidget(m_depositFields);
    stack->addWidget(m_cashFields);
    // Connected only now, because filling the empty combo already changed its index, and showKind
    // needs both pages to exist.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TyhfsForm::showKind);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(levels::fieldLabel(QStringLiteral("编    号："), this), 0, 0);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(levels::fieldLabel(QStringLiteral("优惠名称："), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(levels::fieldLabel(QStringLiteral("优惠种类："), this), 2, 0);
    grid->addWidget(m_kind, 2, 1);
    grid->addWidget(panel, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(levels::layOut(this, grid, 380), &QPushButton::clicked, this, &TyhfsForm::confirm);
}

void TyhfsForm::showKind()
{
    // Both pages are children of the stack, so the parent of one leads back to it. Moving the page
    // into another container would break this cast.
    auto *stack = static_cast<QStackedWidget *>(m_depositFields->parentWidget());
    stack->setCurrentWidget(m_kind->currentIndex() == 1 ? m_cashFields : m_depositFields);
}

void TyhfsForm::prepareAdd()
{
    m_add = true;
    m_number->clear();
    m_name->clear();
    formutil::setLocked(m_number, false);
    formutil::setLocked(m_name, false);
    m_multiplier->setText(QStringLiteral("1"));
    m_step->setText(num::Money().twoDecimals());
    m_cash->setText(num::Money().twoDecimals());
    m_kind->setCurrentIndex(0);
    // The combo sends no signal when its index stays the same, so the page is also set directly.
    showKind();
    m_number->setFocus();
}

bool TyhfsForm::prepareModify(const QString &number)
{
    // A database error and a missing row both return before any field is touched, so the form
    // keeps its earlier mode and content.
    std::optional<levels::DiscountInput> in;
    if (!ui::guarded(this, [&] { in = levels::discountForEdit(m_db, number); }) || !in)
        return false;
    m_add = false;
    m_number->setText(in->number);
    m_name->setText(in->name);
    // The update finds its row by this number; an edited one would miss the row or hit another.
    formutil::setLocked(m_number, true);
    formutil::setLocked(m_name, true);
    m_multiplier->setText(in->multiplier);
    m_step->setText(in->step);
    m_cash->setText(in->cash);
    m_kind->setCurrentIndex(in->kind == levels::Kind::Cash ? 1 : 0);
    showKind();
    m_kind->setFocus();
    return true;
}

void TyhfsForm::confirm()
{
    levels::DiscountInput in;
    in.number = m_number->text();
    in.name = m_name->text();
    in.kind = m_kind->currentIndex() == 1 ? levels::Kind::Cash : levels::Kind::Deposit;
    // The fields of both kinds are copied, the hidden ones too; saveDiscount reads only those that
    // belong to in.kind.
    in.multiplier = m_multiplier->text();
    in.step = m_step->text();
    in.cash = m_cash->text();
    if (formutil::runCommand(this, [&] { return levels::saveDiscount(m_db, in, m_add); }))
        accept();
}
