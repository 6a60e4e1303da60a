#pragma once
// Points exchange: the exchange catalogue (兑换商品), a member's exchange of
// points for goods with its correction and undo, and the clearing block of
// the settings page.

#include "core/Database.h"
#include "core/Outcome.h"

#include <QDate>
#include <QString>
#include <optional>

namespace exchange {

// ---- catalogue dialog "兑换商品设置"

namespace field {
inline const QString number = QStringLiteral("spbh");
inline const QString name = QStringLiteral("spmc");
inline const QString stock = QStringLiteral("kcsl");
inline const QString points = QStringLiteral("dhjf");
inline const QString quantity = QStringLiteral("dhsl");
}  // namespace field

struct GoodsInput {
    QString number, name, stock, points;  // as typed
    QString stockShown{};  // modify: 库存数量 as the dialog read it (left as shown: another desk's exchanges stay)
};

db::Rows catalogueRows(const db::Database &db);
// "确定": adds (no row id) or updates the remembered row.
Outcome saveGoods(db::Database &db, std::optional<qint64> rowId, const GoodsInput &in);
// "删除商品": asks, then deletes the row.
Outcome deleteGoods(db::Database &db, qint64 rowId, Asker &asker);

// The quantity field when left: empty becomes "1".
QString quantityLeft(const QString &text);

// ---- a member's exchange ("增加商品")

// The member as the exchange windows need him; nothing when the card is gone.
struct Member {
    QString name;   // 会员姓名
    QString state;  // 当前状态
};
std::optional<Member> memberOf(const db::Database &db, const QString &card);

// Opening checks: permission, a loaded member, a usable card.
Outcome canExchange(const db::Database &db, const QString &op, const QString &card, const QString &state);

// The dialog "选择兑换商品" for one member; its chosen lines are 临时兑换商品.
class ExchangeSession {
public:
    ExchangeSession(db::Database &db, const QString &card, const QString &name);

    qint64 memberPoints() const { return m_points; }  // M when the dialog opened
    qint64 chosenTotal() const { return m_total; }    // K
    db::Rows chosen() const;                          // with rowid as [行号]

    // "增加" for a catalogue goods.
    Outcome add(const QString &goodsNumber, const QString &quantityText);
    // "删除" on a chosen line.
    void remove(qint64 lineRowId);

    // "确定": checks the points, asks, then writes every line, the stock and
    // the member's points. points holds the member's points afterwards.
    struct Done {
        Outcome outcome;
        qint64 points = 0;
    };
    Done confirm(Asker &asker, const QDate &today = QDate::currentDate());

private:
    db::Database &m_db;
    QString m_card;
    QString m_name;
    qint64 m_points = 0;
    qint64 m_total = 0;
};

// ---- correcting and undoing a record (its rowid, from the member's list)

struct Changed {
    Outcome outcome;
    qint64 points = 0;  // the member's points afterwards
};

// One record of 兑换商品记录.
struct Record {
    QString card, number, name;
    qint64 quantity = 0, points = 0, remaining = 0;
};
std::optional<Record> readRecord(const db::Database &db, qint64 recordRowId);

// "修改商品" opening checks (nothing happens without a record).
Outcome canCorrect(const db::Database &db, const QString &op, std::optional<qint64> recordRowId,
                   const QString &state);
// "确定" of "修改兑换商品" with the new quantity.
Changed correct(db::Database &db, qint64 recordRowId, const QString &quantityText);

// "删除商品": checks, asks, gives back stock and points, deletes the record.
Changed undo(db::Database &db, const QString &op, std::optional<qint64> recordRowId, const QString &state,
             Asker &asker);

// ---- clearing block of the settings page

struct ClearChoice {
    bool consumptionGoods = false;  // 清除会员消费记录
    QDate goodsFrom, goodsTo;
    bool exchanges = false;         // 清除会员兑换商品记录
    QDate exchangesFrom, exchangesTo;
    bool pointsAndCumulative = false;  // 清除会员积分和累计消费金额
};
Outcome clearData(db::Database &db, const QString &op, const ClearChoice &choice, Asker &asker);

namespace msg {
inline const QString kNumberEmpty = QStringLiteral("商品编号不能为空！");
inline const QString kNameEmpty = QStringLiteral("商品名称不能为空！");
inline const QString kNumberExists = QStringLiteral("重复的商品编号！");
inline const QString kConfirmDelete = QStringLiteral("您确定删除本记录吗？");
inline const QString kDeleteCaption = QStringLiteral("删除");
inline const QString kNoMember = QStringLiteral("不能兑换商品，请首先选择会员！");
inline const QString kUnusableExchange = QStringLiteral("该会员卡不可用，不能兑换商品！");
inline const QString kUnusableCorrect = QStringLiteral("该会员卡不可用，不能修改商品！");
inline const QString kUnusableUndo = QStringLiteral("该会员卡不可用，不能删除商品！");
inline const QString kQuantityEmpty = QStringLiteral("兑换商品数量不能为空或零！");
inline const QString kAlreadyChosen = QStringLiteral("该商品已存在已选商品列表中！");
inline const QString kPointsShort = QStringLiteral("会员积分不够，无法兑换！");
inline const QString kConfirmExchange = QStringLiteral("确定要兑换商品吗？");
inline const QString kConfirmUndo = QStringLiteral("确定删除该商品吗？");
inline const QString kRecordGone = QStringLiteral("该兑换记录已不存在！");
inline const QString kConfirmClear = QStringLiteral("清除后数据将不能恢复，是否确定要清除？");
inline const QString kClearCaption = QStringLiteral("清除数据");
inline const QString kCleared = QStringLiteral("清除数据完成！");
}  // namespace msg

}  // namespace exchange
