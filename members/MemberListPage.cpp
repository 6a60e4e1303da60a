#include "members/MemberListPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace memberlist {

db::Rows members(const db::Database &db)
{
    return db.query(QStringLiteral(
        "select [会员卡号],[加入日期],[会员姓名],[性别],[优惠方式],[会员卡等级],[会员积分],[累计消费],[卡内余额],"
        "[剩余次数],[联系地址],[其它信息],[联系电话],[证件类型],[证件号码],[出生日期],[单位职业],[电子邮件],"
        "[当前状态] from [会员信息]  order by [会员卡号]"));
}

QStringList hiddenColumns() { return {QStringLiteral("优惠方式"), QStringLiteral("证件类型"), QStringLiteral("当前状态")}; }

}  // namespace memberlist

MemberListPage::MemberListPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberListPage"));
    auto *lay = new QVBoxLayout(this);

    auto *top = new QGroupBox(QStringLiteral("会员管理"), this);
    auto *tl = new QVBoxLayout(top);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("输入会员卡号或姓名："), top));
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("memberSearch"));
    m_search->setMaximumWidth(220);
    inputmethod::markFreeText(m_search);
    searchRow->addWidget(m_search);
    // The member commands come with the member functions.
    auto later = [&](const QString &caption, QHBoxLayout *row) {
        auto *b = new QPushButton(caption, top);
        b->setEnabled(false);
        row->addWidget(b);
    };
    later(QStringLiteral("查询"), searchRow);
    later(QStringLiteral("高级查询"), searchRow);
    searchRow->addStretch();
    tl->addLayout(searchRow);
    auto *commands = new QHBoxLayout;
    for (const QString &caption :
         {QStringLiteral("添加会员"), QStringLiteral("修改信息"), QStringLiteral("删除会员"), QStringLiteral("会员续费"),
          QStringLiteral("计次卡续费"), QStringLiteral("套餐续费"), QStringLiteral("其它操作"),
          QStringLiteral("短信群发"), QStringLiteral("导入会员")})
        later(caption, commands);
    commands->addStretch();
    tl->addLayout(commands);
    lay->addWidget(top);

    auto *box = new QGroupBox(QStringLiteral("会员列表"), this);
    auto *bl = new QVBoxLayout(box);
    m_model = new RowsModel(this);
    m_model->setHidden(memberlist::hiddenColumns());
    m_model->setFormat(QStringLiteral("加入日期"), RowsModel::Format::Date);
    m_model->setFormat(QStringLiteral("出生日期"), RowsModel::Format::Date);
    m_model->setFormat(QStringLiteral("累计消费"), RowsModel::Format::Money);
    m_model->setFormat(QStringLiteral("卡内余额"), RowsModel::Format::Money);
    m_list = new QTableView(box);
    m_list->setObjectName(QStringLiteral("memberList"));
    ui::setupList(m_list, m_model);
    bl->addWidget(m_list);
    lay->addWidget(box, 1);
}

void MemberListPage::reload()
{
    ui::guarded(this, [&] { m_model->setRows(memberlist::members(m_ctx.db)); });
    formutil::fitColumns(m_list);
}
