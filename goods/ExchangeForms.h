#pragma once
// The points exchange windows: the exchange-goods dialog of the goods page,
// a member's exchange of points for goods, its correction and its undo.

#include "goods/Exchange.h"
#include <QDialog>

#include <QObject>
#include <memory>
#include <optional>

struct AppContext;
class GoodsPage;
class QLineEdit;
class QTableView;
class RowsModel;

namespace exchangeui {

// "添加商品", "修改商品" (also double click) and "删除商品" on the goods page's
// exchange-goods list; the list re-reads whenever the catalogue changes.
void attachCatalogueCommands(GoodsPage *page, AppContext &ctx);

// The member's "兑换商品" tab. Each runs its permission check and returns
// true when the page's lists must be reloaded. recordRowId is the hidden
// [行号] of the member's exchange list; 0 or less means no record is selected.
bool addExchange(AppContext &ctx, const QString &card, QWidget *parent);
bool correctExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent);
bool undoExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent);

}  // namespace exchangeui

// "兑换商品设置": adds or modifies one exchange goods.
class TdhspForm : public QDialog {
    Q_OBJECT
public:
    explicit TdhspForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepareAdd();
    void prepareModify(qint64 rowId, const QString &number, const QString &name, qint64 stock, qint64 points);

private:
    void save();
    AppContext &m_ctx;
    std::optional<qint64> m_rowId;
    QString m_stockShown;
    QLineEdit *m_number, *m_name, *m_stock, *m_points;
};

// "选择兑换商品": the member picks catalogue goods and spends his points.
class TxzdhspForm : public QDialog {
    Q_OBJECT
public:
    TxzdhspForm(AppContext &ctx, const QString &card, const QString &name, QWidget *parent = nullptr);
    ~TxzdhspForm() override;
    // Empties the chosen lines and reads the member's points and the catalogue;
    // false after a database error.
    bool start();
    qint64 points() const { return m_points; }  // the member's points after "确定"
    RowsModel *catalogueModel() const { return m_catalogue; }
    RowsModel *chosenModel() const { return m_chosen; }

private:
    void addChosen();
    void removeChosen();
    void confirm();
    void reloadChosen();

    AppContext &m_ctx;
    QString m_card, m_name;
    std::unique_ptr<exchange::ExchangeSession> m_session;
    qint64 m_points = 0;
    RowsModel *m_catalogue, *m_chosen;
    QTableView *m_catalogueView, *m_chosenView;
    QLineEdit *m_quantity;
};

// "修改兑换商品": a new quantity for one exchange record.
class TdhslForm : public QDialog {
    Q_OBJECT
public:
    TdhslForm(AppContext &ctx, qint64 recordRowId, qint64 quantity, QWidget *parent = nullptr);
    qint64 points() const { return m_points; }  // the member's points after "确定"

private:
    void save();
    AppContext &m_ctx;
    qint64 m_recordRowId;
    qint64 m_points = 0;
    QLineEdit *m_quantity;
};
