/*
 * Builds two modal information dialogs out of fixed text. Each constructor fills a vertical layout
 * from top to bottom: the coloured band from header(), its own text widget, then the button row
 * from finish(). The dialogs read no data and keep no state, so one instance can be shown again
 * and again.
 */
#include "app/InfoForms.h"

#include "app/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Returns the band as a child of the parent, which owns it; the caller still has to add it to a
// layout.
QWidget *header(QWidget *parent, const QString &title, const QString &subtitle)
{
    auto *w = new QWidget(parent);
    // The style sheet selects by this name, so the gradient and rounded corners apply to the band
    // alone and not to the labels inside it.
    w->setObjectName(QStringLiteral("infoHeader"));
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#infoHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                    " stop:0 #8e2c68, stop:1 #d96ca3); border-radius: 8px; }"
                                    "#infoHeader QLabel { color: white; }"));
    auto *lay = new QHBoxLayout(w);
    auto *logo = new QLabel(w);
    logo->setPixmap(icons::appIcon().pixmap(56, 56));
    lay->addWidget(logo);
    auto *texts = new QVBoxLayout;
    auto *t = new QLabel(title, w);
    QFont f = t->font();
    // Scales the inherited font: the program's 10 points become 15. This needs a font sized in
    // points, as pointSizeF() is -1 for one sized in pixels.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    t->setFont(f);
    texts->addWidget(t);
    texts->addWidget(new QLabel(subtitle, w));
    // The stretch gives the texts all the width that the logo leaves.
    lay->addLayout(texts, 1);
    return w;
}

// Call it last, since the row goes below whatever the layout already holds.
void finish(QDialog *d, QVBoxLayout *lay)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), d);
    ok->setMinimumWidth(90);
    // Lets Enter close the dialog from the keyboard.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    row->addStretch();
    row->addWidget(ok);
    lay->addLayout(row);
}

}  // namespace

TbqxxForm::TbqxxForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TbqxxForm"));
    setWindowTitle(QStringLiteral("版权信息"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(header(this, QStringLiteral("沃岚美容院管理系统"), QStringLiteral("6.6版")));
    auto *text = new QLabel(this);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p style='line-height:150%'>版权所有 © 沃岚软件工作室。保留所有权利。</p>"
        "<p style='line-height:150%'>本软件受著作权法保护。未经版权所有者书面许可，任何单位和个人不得复制、"
        "修改、出租、反向工程或以其它方式传播本软件的全部或部分内容。</p>"
        "<p style='line-height:150%'>本软件按授权许可使用：每份授权限于一家门店的一台电脑。"
        "使用者对本软件中保存的会员资料负有保密义务。</p>"
        "<p style='line-height:150%'>沃岚软件 —— 管理软件&nbsp;&nbsp;沃岚更专业</p>"));
    // A label with word wrap can be squeezed very narrow; this keeps the paragraphs at a readable
    // width.
    text->setMinimumWidth(420);
    lay->addWidget(text);
    finish(this, lay);
}

TxtjsForm::TxtjsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TxtjsForm"));
    setWindowTitle(QStringLiteral("系统介绍"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(header(this, QStringLiteral("沃岚美容院管理系统"), QStringLiteral("美容院前台的一站式管理")));
    auto *text = new QTextBrowser(this);
    // Keeps the browser from following links and replacing the text.
    text->setOpenLinks(false);
    text->setHtml(QStringLiteral(
        "<p>沃岚美容院管理系统是为美容院、美发店、养生馆等门店前台设计的单机管理软件，"
        "把会员、收银、商品、提醒和统计集中在一个窗口中完成。</p>"
        "<ul>"
        "<li><b>会员管理：</b>会员卡等级与折扣、优惠方式、会员资料与照片、会员推荐关系、挂失与换卡。</li>"
        "<li><b>储值与计次：</b>储值卡充值与赠送、计次卡与套餐的销售，打印充值小票。</li>"
        "<li><b>消费开单：</b>按会员卡号或电话查找会员，散客消费，储值卡、现金、微信、支付宝、信用卡、"
        "代金券或联合结帐，挂单与取单，退货，打印58毫米小票。</li>"
        "<li><b>员工提成：</b>按比例或按金额为服务员工计算提成。</li>"
        "<li><b>商品与积分：</b>商品与服务项目、类别、进退货、积分规则、积分兑换商品。</li>"
        "<li><b>事件提醒：</b>生日、余额不足、到期事件与回访提醒，登录后显示每日提醒。</li>"
        "<li><b>短信通知：</b>消费、充值后自动发送短信，会员短信群发。</li>"
        "<li><b>统计报表：</b>会员、消费、充值、兑换、库存、商品消费、员工提成与综合统计。</li>"
        "<li><b>数据安全：</b>数据文件加密保存，每次退出时自动备份，保留最近30天的备份。</li>"
        "</ul>"
        "<p>操作人员按权限使用各项功能，超级用户可为每位操作人员分配权限。</p>"));
    // Text that does not fit this area scrolls, unlike in the label of the other dialog.
    text->setMinimumSize(520, 330);
    lay->addWidget(text);
    finish(this, lay);
}
