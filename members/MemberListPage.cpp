#include "members/MemberListPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "members/CardForms.h"
#include "members/MemberActions.h"
#include "members/MemberForm.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"
#include "stored_value/RechargeForms.h"

#include <QCursor>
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
    auto command = [&](const QString &caption, void (MemberListPage::*slot)()) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(caption);
        connect(b, &QPushButton::clicked, this, slot);
        commands->addWidget(b);
    };
    command(QStringLiteral("添加会员"), &MemberListPage::addMember);
    command(QStringLiteral("修改信息"), &MemberListPage::modifyMember);
    command(QStringLiteral("删除会员"), &MemberListPage::deleteMember);
    // The recharges of the current member; the list shows the new figures.
    using Recharge = bool (*)(AppContext &, sms::State &, const QString &, QWidget *);
    for (const auto &[caption, run] : {std::pair<QString, Recharge>{QStringLiteral("会员续费"), &rechargeui::rechargeMember},
                                       std::pair<QString, Recharge>{QStringLiteral("计次卡续费"), &rechargeui::countRecharge},
                                       std::pair<QString, Recharge>{QStringLiteral("套餐续费"), &rechargeui::packageRecharge}}) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(caption);
        connect(b, &QPushButton::clicked, this, [this, run = run] {
            if (m_sms && m_model->shownCount() > 0 && run(m_ctx, *m_sms, currentCard(), window()))
                reload();
        });
        commands->addWidget(b);
    }
    command(QStringLiteral("其它操作"), &MemberListPage::cardMenu);
    command(QStringLiteral("短信群发"), &MemberListPage::smsRequested);
    later(QStringLiteral("导入会员"), commands);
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
    connect(m_list, &QTableView::doubleClicked, this, &MemberListPage::modifyMember);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTableView::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_list->indexAt(p).isValid())
            m_list->setCurrentIndex(m_list->indexAt(p));
        cards::showMenu(m_ctx, currentCard(), m_list->viewport()->mapToGlobal(p), window());
    });
    connect(&m_ctx.db.changes(), &Changes::members, this, &MemberListPage::reload);
    connect(&m_ctx.db.changes(), &Changes::member, this, &MemberListPage::reload);
    bl->addWidget(m_list);
    lay->addWidget(box, 1);
}

void MemberListPage::reload()
{
    ui::guarded(this, [&] { m_model->setRows(memberlist::members(m_ctx.db)); });
    formutil::fitColumns(m_list);
}

void MemberListPage::setSmsState(sms::State *state)
{
    m_sms = state;
    // The deposit notice of a new member goes out after the member is saved.
    members::memberForm(m_ctx, window())->rechargeNotice =
        [state](QWidget *parent, const QString &name, const QString &card, const QString &mobile, double amount) {
            const Notice n = sms::sendNotice(*state, {sms::kRechargeWord, name, card, mobile, amount});
            if (!n.text.isEmpty())
                ui::show(parent, n);
        };
}

// The clicked row, or the first one when none was clicked (as on the levels page).
QString MemberListPage::currentCard() const
{
    const int r = formutil::currentRow(m_list);
    if (r < 0)
        return {};
    return m_model->text(r, QStringLiteral("会员卡号"));
}

QPushButton *MemberListPage::button(const QString &caption) const { return findChild<QPushButton *>(caption); }

void MemberListPage::addMember()
{
    if (m_sms && members::addMember(m_ctx, *m_sms, window()))
        reload();
}

// The permission check comes first; an empty list then does nothing.
void MemberListPage::modifyMember()
{
    if (!m_sms)
        return;
    if (members::modifyMember(m_ctx, *m_sms, currentCard(), window()))
        reload();
}

void MemberListPage::cardMenu() { cards::showMenu(m_ctx, currentCard(), QCursor::pos(), window()); }

void MemberListPage::deleteMember()
{
    if (members::deleteMember(m_ctx, currentCard(), window()))
        reload();
}
