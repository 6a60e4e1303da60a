/*
 * Fills a test database directly with SQL and stands in for the people a command would ask. A test
 * adds its rows through the small structs, whose defaults cover what it does not care about, then
 * hands the scripted answers to the command and reads the result back with the count and value
 * helpers. The inserts skip the program's own checks, so a test can set up states that the
 * commands would refuse, such as a blocked card.
 */
#pragma once
// Rows and scripted answers shared by the consumption tests.

#include "consumption/Bill.h"
#include "consumption/Payment.h"
#include "core/Database.h"
#include "core/Outcome.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace fixture {

// A member password check that always passes.
class NoPassword : public consumption::PasswordCheck {
public:
    // Neither argument is looked at, so an empty or wrong password passes too.
    bool verify(const QString &, const QString &) override { return true; }
};

// Exact values from their decimal text, for comparing with what a command holds.
inline num::Money money(const char *text) { return *num::Money::parse(QString::fromUtf8(text)); }
// The parse result is used unchecked here as in its neighbours, so the text must be a valid
// number.
inline num::Quantity quantity(const char *text) { return *num::Quantity::parse(QString::fromUtf8(text)); }
inline num::Rate rate(const char *text) { return *num::Rate::parse(QString::fromUtf8(text)); }

// Meant for designated initializers, which must name the fields in the order declared here. Adding
// a field in the middle is fine, but swapping two breaks callers.
struct Member {
    QString card{};
    QString name = QStringLiteral("张三");
    QString level = QStringLiteral("普通会员");
    QString method = QStringLiteral("不优惠");
    double balance = 0;
    double cumulative = 0;
    // Goes to 积分余额, not to be confused with balance, which is the money in 卡内余额.
    double remainder = 0;
    qint64 points = 0;
    QString phone{};
    QString state = QStringLiteral("可用");
    QString password{};
    bool autoUpgrade = false;
};

// The level is stored as a plain name and no level row is made; a test that needs its discounts
// calls addLevel() too.
inline void addMember(db::Database &db, const Member &m)
{
    db.exec(QStringLiteral("insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[优惠方式],[卡内余额],[累计消费],"
                           "[积分余额],[会员积分],[联系电话],[当前状态],[会员密码],[自动升级],[剩余次数]) "
                           "values(:hykh,:hyxm,:hykdj,:yhfs,:knje,:ljxf,:jfye,:hyjf,:lxdh,:dqzt,:hymm,:zdsj,0)"),
            {{"hykh", m.card}, {"hyxm", m.name}, {"hykdj", m.level}, {"yhfs", m.method}, {"knje", m.balance},
             {"ljxf", m.cumulative}, {"jfye", m.remainder}, {"hyjf", m.points}, {"lxdh", m.phone},
             {"dqzt", m.state}, {"hymm", m.password}, {"zdsj", m.autoUpgrade ? 1 : 0}});
}

struct Goods {
    QString number{};
    QString name{};
    double price = 0;
    // A product by default. A test about services has to set 服务类, as the category decides which of
    // a level's two discounts applies.
    QString category = QStringLiteral("护肤品");
    double stock = 0;
    double minDiscount = 0;
    int commissionKind = 1;
    // Shares one column for a percentage or an amount, with commissionKind stored beside it. With
    // the default kind, 10 is read as a rate of 10.
    double commission = 0;
    QString barcode{};
};

// The service duration is not written, so a service keeps the column's default until the test
// updates it.
inline void addGoods(db::Database &db, const Goods &g)
{
    db.exec(QStringLiteral("insert into [商品信息] ([商品编号],[商品名称],[商品条码],[预售单价],[数量],[最低折扣],"
                           "[提成比例/金额],[所属类别],[提成类别]) values(:spbh,:spmc,:sptm,:ysdj,:sl,:zdzk,:tcbl,:sslb,:tclb)"),
            {{"spbh", g.number}, {"spmc", g.name}, {"sptm", g.barcode}, {"ysdj", g.price}, {"sl", g.stock},
             {"zdzk", g.minDiscount}, {"tcbl", g.commission}, {"sslb", g.category}, {"tclb", g.commissionKind}});
}

// The discounts are factors: 0.8 turns a price of 100 into 80. The low bound goes to 积分区间（上） and
// the high one to 积分区间（下）.
inline void addLevel(db::Database &db, const QString &name, double service, double product, qint64 low = 0,
                     qint64 high = 0)
{
    db.exec(QStringLiteral("insert into [储值卡等级] ([会员卡编号],[会员卡等级],[服务折扣],[产品折扣],[积分区间（上）],"
                           "[积分区间（下）]) values('09',:hykdj,:fwzk,:cpzk,:low,:high)"),
            {{"hykdj", name}, {"fwzk", service}, {"cpzk", product}, {"low", low}, {"high", high}});
}

// Changes the settings row already there and has no where clause; on an empty table it would do
// nothing.
inline void setPoints(db::Database &db, bool enabled, double base, double threshold, int rule, bool carry)
{
    db.exec(QStringLiteral("update [积分设置] set [启用积分]=:a,[消费积分]=:b,[累计积分]=:c,[积分规则]=:d,[余额累计]=:e"),
            {{"a", enabled ? 1 : 0}, {"b", base}, {"c", threshold}, {"d", rule}, {"e", carry ? 1 : 0}});
}

inline void addEmployee(db::Database &db, const QString &name)
{
    db.exec(QStringLiteral("insert into [员工信息] ([员工姓名]) values(:ygxm)"), {{"ygxm", name}});
}

// A table name cannot be bound as a parameter, so it is put into the text. Pass fixed names only.
inline qint64 count(const db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toLongLong();
}

// The column name is put into the text as well, while the card is bound. The raw value is returned
// for the caller to convert.
inline QVariant memberValue(const db::Database &db, const QString &card, const QString &column)
{
    return db.scalar(QStringLiteral("select [%1] from [会员信息] where [会员卡号]=:hykh").arg(column), {{"hykh", card}});
}

inline double stockOf(const db::Database &db, const QString &number)
{
    return db.scalar(QStringLiteral("select [数量] from [商品信息] where [商品编号]=:spbh"), {{"spbh", number}}).toDouble();
}

// Answers OK/Cancel from a list (OK once the list runs out) and records the questions.
class ScriptedAsker : public Asker {
public:
    explicit ScriptedAsker(QList<bool> answers = {}) : m_answers(std::move(answers)) {}
    // Records the question before answering, so a question that gets Cancel is listed too. With
    // {false}, the first question gets Cancel and later ones OK.
    bool confirm(const QString &text, const QString &caption) override
    {
        asked << text;
        captions << caption;
        return m_answers.isEmpty() ? true : m_answers.takeFirst();
    }
    QStringList asked;
    // Runs parallel to asked: the same index belongs to the same question.
    QStringList captions;

private:
    QList<bool> m_answers;
};

// Payment sub-dialogs with fixed answers.
class ScriptedDialogs : public consumption::PaymentDialogs {
public:
    // Like the other two answers, empty unless the test sets it, and an empty one is handed back
    // as no answer.
    std::optional<QString> cashAnswer;
    std::optional<consumption::JointInput> jointAnswer;
    std::optional<consumption::HangAnswer> hangAnswer;
    // Lets a test check that a dialog was opened, or that it was not.
    int cashCalls = 0, jointCalls = 0, hangCalls = 0;
    // The request of the latest hang() call, kept so a test can check what the dialog would have
    // shown.
    consumption::HangRequest lastHang;

    std::optional<QString> cash(num::Money) override
    {
        ++cashCalls;
        return cashAnswer;
    }
    std::optional<consumption::JointInput> joint(num::Money, num::Money, bool) override
    {
        ++jointCalls;
        return jointAnswer;
    }
    std::optional<consumption::HangAnswer> hang(const consumption::HangRequest &r) override
    {
        ++hangCalls;
        lastHang = r;
        return hangAnswer;
    }
};

}  // namespace fixture
