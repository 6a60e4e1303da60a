/*
 * Lays out one picture button per statistics window and runs the function behind it. Other code
 * registers an opener under a function name, which enables that button; a click goes to open(),
 * which asks for permission first and then calls the opener. The names from functions() tie it all
 * together: they are the captions, the permission names and the keys of both hashes.
 */
#include "reports/TtjbbForm.h"

#include "core/AppContext.h"
#include "reports/Pictures.h"

#include <QGridLayout>
#include <QToolButton>

const QStringList &TtjbbForm::functions()
{
    static const QStringList names = {
        QStringLiteral("会员情况统计"), QStringLiteral("会员消费统计"), QStringLiteral("会员充值统计"),
        QStringLiteral("兑换商品统计"), QStringLiteral("库存商品统计"), QStringLiteral("商品消费统计"),
        QStringLiteral("综合统计"),     QStringLiteral("员工提成统计"), QStringLiteral("预约统计"),
    };
    return names;
}

TtjbbForm::TtjbbForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("统计报表"));
    setObjectName(QStringLiteral("TtjbbForm"));
    setStyleSheet(QStringLiteral(
        "TtjbbForm { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fc, stop:1 #e6ebf2); }"
        "QToolButton { border: 1px solid transparent; border-radius: 8px; padding: 6px;"
        "  font-size: 13px; color: #26323f; background: transparent; }"
        "QToolButton:hover { border-color: #9db7d8; background: #ffffff; }"
        "QToolButton:pressed { background: #dbe6f4; }"
        "QToolButton:focus { border-color: #6f95c7; }"));

    using pictures::Hub;
    // Matched to functions() by position, so a new function needs a picture at the same index, or
    // pics.at(i) runs past the end.
    const QList<Hub> pics = {Hub::Members, Hub::Consumption, Hub::Recharge, Hub::Exchange,
                             Hub::Stock,   Hub::Goods,       Hub::Overall,  Hub::Commission,
                             Hub::Overall};  // the appointment book's: the overall picture
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    for (int i = 0; i < functions().size(); ++i) {
        const QString fn = functions().at(i);
        auto *b = new QToolButton(this);
        b->setObjectName(fn);
        b->setText(fn);
        b->setToolTip(fn);
        b->setIcon(pictures::hub(pics.at(i)));
        b->setIconSize(QSize(64, 64));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(124, 112);
        b->setFocusPolicy(Qt::StrongFocus);
        connect(b, &QToolButton::clicked, this, [this, fn] { open(fn); });
        b->setEnabled(false);  // until its window is registered
        // Four buttons to a row: index 5 lands in row 1, column 1, and the ninth button alone in
        // row 2.
        grid->addWidget(b, i / 4, i % 4);
        m_buttons.insert(fn, b);
    }
    // Must follow the loop, because the size hint counts the buttons already in the grid.
    setFixedSize(sizeHint());
}

void TtjbbForm::setOpener(const QString &function, Opener open)
{
    // The test comes before the move below, which leaves open without a usable value. An empty
    // opener disables the button.
    if (QToolButton *b = m_buttons.value(function))
        b->setEnabled(bool(open));
    m_openers.insert(function, std::move(open));
}

// False means only that permission was refused; a permitted function without an opener still
// returns true.
bool TtjbbForm::open(const QString &function)
{
    if (!m_ctx.allowed(this, function))
        return false;
    if (auto it = m_openers.constFind(function); it != m_openers.constEnd() && *it)
        (*it)(this);
    return true;
}

QToolButton *TtjbbForm::button(const QString &function) const { return m_buttons.value(function); }
