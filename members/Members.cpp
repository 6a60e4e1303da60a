/*
 * Adds, changes and deletes member records, checks member passwords and runs the queries behind
 * the dialog's lists. Typed input passes checkRequired, then convert, which fills Values;
 * commonColumns turns both into the bound parameters that add and modify share. The three writers
 * check the operator's grant first, ask any question before the transaction opens, and report what
 * they touched through db.changed before the commit. modify and remove lock the member row before
 * they compare identity, since the card may have changed hands after it was read. Refusals come
 * back as an Outcome, while database errors other than a duplicate card go on to the caller.
 */
#include "members/Members.h"

#include "core/Numbers.h"
#include "core/Password.h"
#include "core/Permissions.h"
#include "core/Schema.h"
#include "sms/SmsState.h"
#include "stored_value/CountItem.h"
#include "stored_value/Recharge.h"

namespace members {

namespace {

const QString kHykh = QStringLiteral("hykh");

// Parameters for the statements whose only placeholder is :hykh; the card is bound exactly as
// given, so trimming is up to the caller.
db::Params card(const QString &c) { return {{kHykh, c}}; }

// The dialog's values once checked and converted.
struct Values {
    // These initial values are what an empty points, deposit or discount field is stored as,
    // because convert leaves them alone when there is no text.
    qint64 points = 0;
    num::Money deposit;
    num::Rate discount = num::Rate::one();
    // A null QVariant here is bound as it is, so an empty date field leaves the column without a
    // date.
    QVariant validDate;  // QDate or null
    QVariant birthDate;  // QDate or null
    QString birthdayShown = QStringLiteral("00-00");  // 生日格式
    QString birthdayFormat;                           // 提醒格式 of the birthday reminder
    QString occupation;
};

// Steps 1 to 5 of both modes.
Outcome checkRequired(const MemberInput &in)
{
    // The first failing test decides the message and the input that gets the focus, so the order
    // of the tests matters. Blanks alone count as empty.
    if (in.card.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡号不能为空！"), Icon::Error, field::card);
    if (in.name.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("会员姓名不能为空！"), Icon::Error, field::name);
    // Compared trimmed because hashed trims as well: what differs only by outer blanks would give
    // the same hash. Two empty inputs pass and mean no password.
    if (in.password.trimmed() != in.confirm.trimmed())
        return Outcome::refuse(QStringLiteral("两次输入的会员密码不同，请重新输入！"), Icon::Warning, field::password);
    if (in.level.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("会员卡等级不能为空！"), Icon::Error, field::level);
    if (in.method.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("优惠方式不能为空！"), Icon::Error, field::method);
    return Outcome::done();
}

// Typed numbers and dates, with the defaults for empty fields. A value that
// cannot be read is refused here, before anything is written.
Outcome convert(const MemberInput &in, bool withDeposit, Values &v)
{
    // The tests run from readable to in range to not negative, each with its own message; only a
    // value that passes all three reaches v.points.
    const QString points = in.points.trimmed();
    if (!points.isEmpty()) {
        const QString label = QStringLiteral("会员积分");
        const auto p = num::parseInteger(points);
        if (!p)
            return Outcome::refuse(num::notANumber(label), Icon::Error, field::points);
        if (!num::quantity(double(*p)))
            return Outcome::refuse(num::outOfRange(label), Icon::Error, field::points);
        if (*p < 0)
            return Outcome::refuse(num::belowZero(label), Icon::Error, field::points);
        v.points = *p;
    }
    // modify passes false: a deposit text is then not even read, and v.deposit stays unused
    // because commonColumns has no balance column.
    if (withDeposit) {
        const QString label = QStringLiteral("储值金额");
        if (auto o = typedMoney(in.deposit, label, field::deposit, v.deposit))
            return *o;
        // typedMoney accepts a minus sign, so the deposit has to be tested for it here.
        if (v.deposit.isNegative())
            return Outcome::refuse(num::belowZero(label), Icon::Error, field::deposit);
    }
    if (!in.discount.trimmed().isEmpty()) {
        const auto d = num::Rate::parse(in.discount);
        // Rate::parse gives no reason for a failure. If the text still reads as a plain number, it
        // was the range that was wrong; otherwise it was no number at all.
        if (!d)
            return Outcome::refuse(num::parseNumber(in.discount) ? num::outOfRange(QStringLiteral("会员折扣"))
                                                                 : num::notANumber(QStringLiteral("会员折扣")),
                                   Icon::Error, field::discount);
        v.discount = *d;
    }
    if (!in.validDate.trimmed().isEmpty()) {
        const auto d = num::parseDate(in.validDate);
        if (!d)
            return Outcome::refuse(num::notADate(QStringLiteral("有效日期")), Icon::Error, field::validDate);
        v.validDate = *d;
    } else {
        v.validDate = QVariant();
    }
    if (!in.birthDate.trimmed().isEmpty()) {
        const auto d = num::parseDate(in.birthDate);
        if (!d)
            return Outcome::refuse(num::notADate(QStringLiteral("出生日期")), Icon::Error, field::birthDate);
        v.birthDate = *d;
        // For 1990-03-07 the member row gets "03-07" and the reminder row "0307". Without a birth
        // date they stay "00-00" and empty.
        v.birthdayShown = d->toString(QStringLiteral("MM-dd"));
        v.birthdayFormat = d->toString(QStringLiteral("MMdd"));
    } else {
        v.birthDate = QVariant();
    }
    v.occupation = in.occupation.trimmed().isEmpty() ? kNoOccupation : in.occupation.trimmed();
    return Outcome::done();
}

// The 22 columns the add and the modify write alike, formed from the input.
db::Params commonColumns(const MemberInput &in, const Values &v)
{
    // The keys are the placeholder names of the insert in add and the update in modify, so a key
    // changed here must change in both statements. The callers add hymm themselves, and modify may
    // replace hyjf.
    return {
        {kHykh, in.card.trimmed()},
        {QStringLiteral("hyxm"), in.name.trimmed()},
        {QStringLiteral("hykjb"), in.level.trimmed()},
        {QStringLiteral("yhfs"), in.method.trimmed()},
        {QStringLiteral("hyjf"), v.points},
        {QStringLiteral("dqzt"), in.usable ? kUsable : kNotUsable},
        {QStringLiteral("sfyj"), in.validUntil ? 1 : 0},
        {QStringLiteral("yxrq"), v.validDate},
        {QStringLiteral("zdsj"), in.autoUpgrade ? 1 : 0},
        {QStringLiteral("bz"), in.remark.trimmed()},
        {QStringLiteral("xb"), in.sex.trimmed()},
        {QStringLiteral("csrq"), v.birthDate},
        {QStringLiteral("srgs"), v.birthdayShown},
        {QStringLiteral("dwzy"), v.occupation},
        {QStringLiteral("lxdh"), in.mobile.trimmed()},
        {QStringLiteral("gddh"), in.phone.trimmed()},
        {QStringLiteral("dzyj"), in.email.trimmed()},
        {QStringLiteral("zjlx"), in.docType.trimmed()},
        {QStringLiteral("zjhm"), in.docNumber.trimmed()},
        {QStringLiteral("lxdz"), in.address.trimmed()},
        {QStringLiteral("qtxx"), in.other.trimmed()},
        {QStringLiteral("jsr"), in.introducer.trimmed()},
        {QStringLiteral("hyzp"), in.photo.trimmed()},
        {QStringLiteral("hyzk"), v.discount.toStored()},
    };
}

// Gives the text for the password column: a null string for no password, which hasPassword later
// reads as empty, else the hash of the trimmed text. checkPassword trims what is typed in the same
// way, so both sides must keep doing it.
QString hashed(const QString &typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? QString() : password::hash(t);
}

// The introducer earns the referral points and, with automatic upgrade, the
// first level whose range holds his new total (his own level included).
void rewardIntroducer(db::Database &db, const QString &introducer)
{
    if (introducer.isEmpty() || introducer == schema::kWalkInCard)
        return;  // the walk-in card earns no points
    const db::Rows s = db.query(QStringLiteral("select [推荐奖励],[推荐分数] from [积分设置]"));
    // Without a settings row, or with the reward switched off, the introducer is not touched at
    // all.
    if (s.isEmpty() || !s.flag(0, QStringLiteral("推荐奖励")))
        return;
    const qint64 reward = s.integer(0, QStringLiteral("推荐分数"));
    // The points are read, added to and written back in separate statements. The lock comes before
    // the read so that points another desk adds in between are not overwritten; it relies on
    // running inside the transaction of add.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), introducer);
    const db::Rows m = db.query(QStringLiteral("select [会员积分],[自动升级] from [会员信息] where [会员卡号]=:hykh"),
                                card(introducer));
    // An introducer card that has no row counts as 0 points without upgrade; the update below then
    // matches nothing and no level is looked up.
    const qint64 before = m.isEmpty() ? 0 : m.integer(0, QStringLiteral("会员积分"));
    const bool upgrade = !m.isEmpty() && m.flag(0, QStringLiteral("自动升级"));
    const qint64 total = before + reward;
    db.exec(QStringLiteral("update [会员信息] set [会员积分]=:hyjf where [会员卡号]=:hykh"),
            {{QStringLiteral("hyjf"), total}, {kHykh, introducer}});
    db.changed(Changes::Kind::Member, introducer);
    if (!upgrade)
        return;
    // The order by 编号 decides which level wins when ranges overlap, since the loop stops at the
    // first match.
    const db::Rows levels = db.query(QStringLiteral("select * from [储值卡等级] order by [编号]"));
    for (int i = 0; i < levels.count(); ++i) {
        const QString name = levels.text(i, QStringLiteral("会员卡等级"));
        if (name == kWalkInLevel)
            continue;  // the walk-in level is never a member's level
        // Here 积分区间（上） is the lower bound and 积分区间（下） the upper one, both inclusive. With 480
        // points and a reward of 50 the total is 530, which a level from 500 to 999 holds. If no
        // range holds the total, the level stays as it was.
        if (levels.integer(i, QStringLiteral("积分区间（上）")) <= total
            && total <= levels.integer(i, QStringLiteral("积分区间（下）"))) {
            db.exec(QStringLiteral("update [会员信息] set [会员卡等级]=:hykjb where [会员卡号]=:hykh"),
                    {{QStringLiteral("hykjb"), name}, {kHykh, introducer}});
            return;
        }
    }
}

}  // namespace

// An empty optional means success, so a caller can return the refusal straight from an if. On a
// refusal out keeps its old value.
std::optional<Outcome> typedMoney(const QString &text, const QString &label, const QString &focus, num::Money &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // Set explicitly, so that an amount already in out does not survive an empty text.
        out = {};
        return std::nullopt;
    }
    num::ParseError why{};
    const auto m = num::Money::parse(t, &why);
    if (!m)
        return Outcome::refuse(why == num::ParseError::OutOfRange ? num::outOfRange(label) : num::notANumber(label),
                               Icon::Error, focus);
    out = *m;
    return std::nullopt;
}

// The walk-in level is left out because it is not offered for a member; rewardIntroducer skips it
// for the same reason.
QStringList levelNames(const db::Database &db)
{
    QStringList out;
    const db::Rows r = db.query(QStringLiteral("select [会员卡等级] from [储值卡等级] order by [编号]"));
    for (const QVariantList &row : r.rows)
        if (row.value(0).toString() != kWalkInLevel)
            out << row.value(0).toString();
    return out;
}

// The query has no order by, so the order of the names is whatever the database returns.
QStringList methodNames(const db::Database &db)
{
    QStringList out;
    const db::Rows r = db.query(QStringLiteral("select [优惠名称] from [优惠方式]"));
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

// If a level name occurs more than once, the row with the lowest 编号 counts. The lower bound comes
// from the same column that rewardIntroducer tests as its lower limit.
std::optional<LevelDefaults> levelDefaults(const db::Database &db, const QString &level)
{
    const db::Rows r = db.query(QStringLiteral("select * from [储值卡等级] where [会员卡等级]=:hykjb order by [编号]"),
                                {{QStringLiteral("hykjb"), level}});
    if (r.isEmpty())
        return std::nullopt;
    return LevelDefaults{r.rate(0, QStringLiteral("服务折扣")), r.integer(0, QStringLiteral("积分区间（上）"))};
}

db::Rows read(const db::Database &db, const QString &c)
{
    return db.query(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), card(c));
}

// Gives four texts in a fixed order, blank ones included, or an empty list when there is no row.
// remove takes the empty list for a missing member, and the lists are compared as a whole, so both
// sides must come from this function.
QStringList identity(const db::Rows &member)
{
    QStringList w;
    if (!member.isEmpty())
        for (const char *col : {"会员姓名", "加入日期", "联系电话", "出生日期"})
            w << member.text(0, QString::fromUtf8(col));
    return w;
}

AddResult add(db::Database &db, const QString &op, const sms::State &sms, const MemberInput &in, Asker &asker,
              const QDateTime &now)
{
    if (const auto denied = permissions::check(db, op, kAddFunction))
        return {Outcome::refuse(*denied, Icon::Error), {}};
    Outcome o = checkRequired(in);
    if (!o.ok)
        return {o, {}};
    Values v;
    o = convert(in, true, v);
    if (!o.ok)
        return {o, {}};
    const QString c = in.card.trimmed();
    // This early look spares the operator a payment question for a card that is already taken. It
    // cannot replace the handling of the duplicate at the insert, because the card may still be
    // given away while the question is open.
    if (db.exists(QStringLiteral("select * from [会员信息] where [会员卡号]=:hykh"), card(c)))
        return {Outcome::refuse(QStringLiteral("重复的会员卡号！"), Icon::Error, field::card), {}};

    // The deposit and the fees of the waiting count purchases are collected as one payment: a
    // deposit of 100 with fees of 30 and 20 makes a total of 150.
    num::Money countFees;
    const db::Rows fees = db.query(QStringLiteral("select [本次交费] from [临时计次充值]"));
    for (int i = 0; i < fees.count(); ++i)
        countFees += fees.money(i, QStringLiteral("本次交费"));
    // The count fees were bounded one by one; together with the deposit they must stay in range too.
    const num::Money total = v.deposit + countFees;
    if (!total.inRange())
        return {Outcome::refuse(num::outOfRange(QStringLiteral("收款金额")), Icon::Error, field::deposit), {}};
    // Tested before the question, so that no payment is confirmed for which the notice could not
    // be sent. With a total of 0 there is no notice, and no login is needed.
    if (!total.isZero() && sms.rechargeSms && !sms.loggedIn())
        return {Outcome::refuse(QStringLiteral("请先登录再发短信！"), Icon::Warning), {}};
    const QString payment = in.payment.trimmed();
    // Nothing to pay means nothing to ask. A cancel returns ok = false with empty texts, as there
    // is no error to show.
    if (!total.isZero()
        && !asker.confirm(payment + QStringLiteral("收款：") + total.shortest() + QStringLiteral("元，是否确定？")))
        return {Outcome{false, {}, {}}, {}};

    const QString name = in.name.trimmed();
    const QString level = in.level.trimmed();
    // Opened only after the question was answered, so no transaction waits for the operator. From
    // here on, every return before tx.commit() leaves the add uncommitted.
    db::Transaction tx(db);
    const db::Rows items = db.query(QStringLiteral(
        "select [服务编号],[服务名称],[本次交费],[本次次数],[交费日期] from [临时计次充值] "
        "where [本次次数]<>0 order by %1").arg(db.rowKey()));
    // Tested before the first write; a refusal here ends the add with no member row inserted.
    if (auto refusal = countitems::boughtServicesMissing(db, items))
        return {*refusal, {}};

    // Three columns belong to the add alone: the password, which modify handles in its own way,
    // the opening balance and the join date.
    db::Params p = commonColumns(in, v);
    p.insert(QStringLiteral("hymm"), hashed(in.password));
    p.insert(QStringLiteral("knye"), v.deposit.toStored());
    p.insert(QStringLiteral("jrrq"), now.date());
    // Another desk may have given the card meanwhile: the unique index says so.
    try {
        // Total spending, remaining counts and 积分余额 start at 0 and 备注信息 empty, as literals in the
        // statement. The remaining counts are set again below, once the purchased items have been
        // added up.
        db.exec(QStringLiteral(
                    "insert into [会员信息] ([会员卡号],[会员姓名],[会员卡等级],[会员密码],[优惠方式],[会员积分],[当前状态],"
                    "[卡内余额],[累计消费],[剩余次数],[是否永久],[有效日期],[自动升级],[备注],[性别],[出生日期],[生日格式],"
                    "[单位职业],[联系电话],[固定电话],[电子邮件],[证件类型],[证件号码],[联系地址],[其它信息],[加入日期],"
                    "[介绍人],[会员照片],[备注信息],[会员折扣],[积分余额]) "
                    "values(:hykh,:hyxm,:hykjb,:hymm,:yhfs,:hyjf,:dqzt,:knye,0,0,:sfyj,:yxrq,:zdsj,:bz,:xb,:csrq,:srgs,"
                    ":dwzy,:lxdh,:gddh,:dzyj,:zjlx,:zjhm,:lxdz,:qtxx,:jrrq,:jsr,:hyzp,'',:hyzk,0)"),
                p);
    } catch (const db::Error &e) {
        // Only the duplicate key becomes a refusal, the same one as in the early look; every other
        // database error is thrown on.
        if (e.kind() != db::Error::Kind::Duplicate)
            throw;
        return {Outcome::refuse(QStringLiteral("重复的会员卡号！"), Icon::Error, field::card), {}};
    }

    // The balance itself already went in with the member row as knye; this adds the matching
    // recharge entry, and none for a deposit of 0.
    if (!v.deposit.isZero())
        recharge::insertRechargeRow(db, {c, name, level, now, payment, v.deposit, v.deposit, op, QString(),
                                         recharge::kStoredValueType});

    // Each item gives two rows: a recharge entry that names the service and the count, and a row
    // in 会员计次充值 with the counts still available. Both carry the item's own payment date, not now.
    qint64 counts = 0;
    for (int i = 0; i < items.count(); ++i) {
        const QString service = items.text(i, QStringLiteral("服务名称"));
        const qint64 n = items.integer(i, QStringLiteral("本次次数"));
        const num::Money fee = items.money(i, QStringLiteral("本次交费"));
        const QVariant paidAt = items.value(i, QStringLiteral("交费日期"));
        recharge::insertRechargeRow(db, {c, name, level, paidAt, payment, fee, {}, op,
                                         QStringLiteral("计次交费，项目：") + service + QStringLiteral("，次数：") +
                                             QString::number(n),
                                         recharge::kCountType});
        db.exec(QStringLiteral("insert into [会员计次充值] ([会员卡号],[服务编号],[服务名称],[交费金额],[可用次数],[交费日期]) "
                               "values(:hykh,:fwbh,:fwmc,:jfje,:kycs,:jfrq)"),
                {{kHykh, c},
                 {QStringLiteral("fwbh"), items.value(i, QStringLiteral("服务编号"))},
                 {QStringLiteral("fwmc"), service},
                 {QStringLiteral("jfje"), fee.toStored()},
                 {QStringLiteral("kycs"), n},
                 {QStringLiteral("jfrq"), paidAt}});
        counts += n;
    }
    // The member row holds the sum over all items: purchases of 10 and 5 counts give 15, and no
    // purchase gives 0.
    db.exec(QStringLiteral("update [会员信息] set [剩余次数]=:sycs where [会员卡号]=:hykh"),
            {{QStringLiteral("sycs"), counts}, {kHykh, c}});

    // A null value converts to 0. The number becomes part of the reminder text, so 3 gives
    // "生日前3天", and modify does not rewrite that text.
    const qint64 days = db.scalar(QStringLiteral("select [生日提醒天数] from [提醒项目]")).toLongLong();
    // The row is written even without a birth date, with an empty 提醒格式. modify only updates this
    // row and never inserts one, so leaving it out here would lose the reminder for a birth date
    // entered later.
    db.exec(QStringLiteral("insert into [事件提醒] ([会员卡号],[会员姓名],[提醒状态],[提醒方式],[提醒格式],[提醒时间],[提醒内容],[联系结果]) "
                           "values(:hykh,:hyxm,:txzt,:txfs,:txgs,:txsj,:txnr,:lxjg)"),
            {{kHykh, c},
             {QStringLiteral("hyxm"), name},
             {QStringLiteral("txzt"), QStringLiteral("1:未联系")},
             {QStringLiteral("txfs"), kBirthdayKind},
             {QStringLiteral("txgs"), v.birthdayFormat},
             {QStringLiteral("txsj"), QStringLiteral("生日前") + QString::number(days) + QStringLiteral("天")},
             {QStringLiteral("txnr"), QStringLiteral("生日提醒")},
             {QStringLiteral("lxjg"), QString()}});
    db.changed(Changes::Kind::Reminders, c);

    // Called before the commit, so the introducer's points and level are kept or dropped together
    // with the new member.
    rewardIntroducer(db, in.introducer.trimmed());
    db.changed(Changes::Kind::Member, c);  // one row: the member lists add it, not read all again
    db.changed(Changes::Kind::Recharges, c);
    tx.commit();

    // The notice is only handed back, and only after the commit; sending it is left to the caller.
    // It needs the SMS setting, an amount other than 0 and a mobile number.
    AddResult result{Outcome::done(), {}};
    const QString mobile = in.mobile.trimmed();
    if (sms.rechargeSms && !total.isZero() && !mobile.isEmpty())
        result.notice = RechargeNotice{c, name, mobile, total};
    return result;
}

// Trims the card itself, because modify hands it over as typed.
Outcome modifiable(const QString &c)
{
    if (c.trimmed() == schema::kWalkInCard)
        return Outcome::refuse(QStringLiteral("0000会员为默认会员，不能修改！"), Icon::Warning);
    return Outcome::done();
}

Outcome modify(db::Database &db, const QString &op, const MemberInput &in)
{
    if (const auto denied = permissions::check(db, op, kModifyFunction))
        return Outcome::refuse(*denied, Icon::Error);
    Outcome o = modifiable(in.card);
    if (!o.ok)
        return o;
    o = checkRequired(in);
    if (!o.ok)
        return o;
    Values v;
    o = convert(in, false, v);
    if (!o.ok)
        return o;

    db::Transaction tx(db);
    // The lock precedes the identity check, so the row that is compared is also the row that is
    // updated.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), in.card.trimmed());
    // A deleted member gives an empty list and a new holder of the card different texts; both
    // differ from what the dialog showed. An empty in.shown skips the comparison.
    if (!in.shown.isEmpty() && identity(read(db, in.card.trimmed())) != in.shown)
        return Outcome::refuse(QStringLiteral("该会员已不存在，不能修改！"), Icon::Warning);
    // hyjf first holds the typed points. If the dialog showed 100, another desk made it 120 and
    // the field still says 100, the stored 120 replaces it below; a typed 150 is written as 150.
    db::Params p = commonColumns(in, v);
    // Points left as the dialog showed them are not written back over what
    // another desk's sale or recharge added meanwhile.
    if (!in.pointsShown.isEmpty() && in.points.trimmed() == in.pointsShown.trimmed())
        p.insert(QStringLiteral("hyjf"),
                 db.scalar(QStringLiteral("select [会员积分] from [会员信息] where [会员卡号]=:hykh"), card(in.card.trimmed())));
    // With the placeholder in both inputs the stored hash is read and written back unchanged;
    // hashing the placeholder would replace the member's password. Any other text is hashed, and
    // two emptied inputs remove the password.
    if (in.password == kPasswordPlaceholder && in.confirm == kPasswordPlaceholder)
        p.insert(QStringLiteral("hymm"),
                 db.scalar(QStringLiteral("select [会员密码] from [会员信息] where [会员卡号]=:hykh"), card(in.card.trimmed()))
                     .toString());
    else
        p.insert(QStringLiteral("hymm"), hashed(in.password));
    // The card number only selects the row and is never changed. Balance, total spending,
    // remaining counts and join date are not in the list, so an edit cannot overwrite them.
    db.exec(QStringLiteral(
                "update [会员信息] set [会员姓名]=:hyxm,[会员卡等级]=:hykjb,[会员密码]=:hymm,[优惠方式]=:yhfs,"
                "[会员积分]=:hyjf,[当前状态]=:dqzt,[是否永久]=:sfyj,[有效日期]=:yxrq,[自动升级]=:zdsj,[备注]=:bz,"
                "[性别]=:xb,[出生日期]=:csrq,[生日格式]=:srgs,[单位职业]=:dwzy,[联系电话]=:lxdh,[固定电话]=:gddh,"
                "[电子邮件]=:dzyj,[证件类型]=:zjlx,[证件号码]=:zjhm,[联系地址]=:lxdz,[其它信息]=:qtxx,[介绍人]=:jsr,"
                "[会员照片]=:hyzp,[会员折扣]=:hyzk where [会员卡号]=:hykh"),
            p);
    // Only the birthday row follows the edit; other kinds of reminder for this card keep their
    // format. A cleared birth date empties it.
    db.exec(QStringLiteral("update [事件提醒] set [提醒格式]=:txgs where [会员卡号]=:hykh and [提醒方式]=:txfs"),
            {{QStringLiteral("txgs"), v.birthdayFormat}, {kHykh, in.card.trimmed()}, {QStringLiteral("txfs"), kBirthdayKind}});
    db.changed(Changes::Kind::Member, in.card.trimmed());
    db.changed(Changes::Kind::Reminders, in.card.trimmed());
    tx.commit();
    return Outcome::done();
}

Outcome remove(db::Database &db, const QString &op, const QString &c, Asker &asker)
{
    if (const auto denied = permissions::check(db, op, kRemoveFunction))
        return Outcome::refuse(*denied, Icon::Error);
    if (c == schema::kWalkInCard)
        return Outcome::refuse(QStringLiteral("0000会员为默认会员，不能删除！"), Icon::Warning);
    // The member the question is about, known again under the lock: one deleted at
    // another desk meanwhile may have left his card number to a new member.
    const auto who = [&] { return identity(read(db, c)); };
    // Read before the question, so that it can be compared with what is there after the answer.
    const QStringList shown = who();
    const Outcome gone = Outcome::refuse(QStringLiteral("该会员已不存在，不能删除！"), Icon::Warning);
    if (shown.isEmpty())
        return gone;
    // Asked before the transaction opens, so that no row stays locked while the operator decides.
    if (!asker.confirm(QStringLiteral("该会员的充值记录、消费记录等所有信息会被删除，是否要删除当前会员？")))
        return Outcome{false, {}, {}};
    db::Transaction tx(db);
    // A payment under way at another desk ends first.
    db.lockRow(QStringLiteral("会员信息"), QStringLiteral("会员卡号"), c);
    if (who() != shown)
        return gone;
    // A table name cannot be bound as a parameter, so it is put into the text from this fixed
    // list, while the card stays bound. A new table with rows per member has to be added here.
    for (const char *table : {"到期提醒", "兑换商品记录", "会员充值", "会员计次充值", "会员消费", "事件提醒", "消费商品", "员工提成"})
        db.exec(QStringLiteral("delete from [%1] where [会员卡号]=:hykh").arg(QString::fromUtf8(table)), card(c));
    db.exec(QStringLiteral("delete from [会员信息] where [会员卡号]=:hykh"), card(c));
    // The kinds announced here and below cover the lists that showed rows from the emptied tables.
    for (Changes::Kind k : {Changes::Kind::Member, Changes::Kind::Consumption, Changes::Kind::Recharges})
        db.changed(k, c);
    db.changed(Changes::Kind::Reminders, c);
    db.changed(Changes::Kind::Exchange);
    tx.commit();
    return Outcome::done();
}

// A missing member is told apart from a wrong password, so that the caller can react differently
// to a card deleted meanwhile.
PasswordCheck checkPassword(const db::Database &db, const QString &c, const QString &typed)
{
    const db::Rows r = read(db, c);
    if (r.isEmpty())
        return PasswordCheck::Gone;
    return password::matches(typed.trimmed(), r.text(0, QStringLiteral("会员密码"))) ? PasswordCheck::Right
                                                                                      : PasswordCheck::Wrong;
}

// A null column reads as an empty text, so a member stored without a password gives false.
bool hasPassword(const db::Database &db, const QString &c)
{
    return !db.scalar(QStringLiteral("select [会员密码] from [会员信息] where [会员卡号]=:hykh"), card(c)).toString().isEmpty();
}

// The walk-in card stands in the statement as a literal, so it has to stay in step with
// schema::kWalkInCard.
db::Rows introducers(const db::Database &db)
{
    return db.query(QStringLiteral("select [会员卡号],[会员姓名],[加入日期],[联系电话],[联系地址] from [会员信息] "
                                   "where [会员卡号]<>'0000' order by [会员卡号]"));
}

// The comparison is case-sensitive, and an empty text matches every row, so an empty filter shows
// the whole list.
bool cardOrNameContains(const QString &c, const QString &name, const QString &text)
{
    return c.contains(text) || name.contains(text);
}

// An empty card is replaced by kNoMatch rather than skipping the query, so the result comes from
// the same select either way.
db::Rows dueReminders(const db::Database &db, const QString &c)
{
    return db.query(QStringLiteral("select [编号],[事件名称],[到期时间],[备注] from [到期提醒] "
                                   "where [会员卡号]=:hykh order by [到期时间] DESC"),
                    card(c.isEmpty() ? schema::kNoMatch : c));
}

// The row is found by its 编号 alone. If it is already gone, the delete matches nothing and the
// result is still done.
Outcome deleteDueReminder(db::Database &db, qint64 id, Asker &asker)
{
    if (!asker.confirm(QStringLiteral("您确定删除本记录吗？")))
        return Outcome{false, {}, {}};
    db::Transaction tx(db);
    db.exec(QStringLiteral("delete from [到期提醒] where [编号]=:bh"), {{QStringLiteral("bh"), id}});
    db.changed(Changes::Kind::Reminders);
    tx.commit();
    return Outcome::done();
}

}  // namespace members
