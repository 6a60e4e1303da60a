#pragma once
// The price dialogs of the bill: "自定义单价" adds a line at a typed price,
// "修改单价" changes the rate and price of a line.

#include "consumption/Bill.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
struct AppContext;

// "自定义单价" for the goods selected in the choose-goods dialog.
class TzdydjForm : public QDialog {
    Q_OBJECT
public:
    // After a line is added (before the dialog closes): opens its commission dialog.
    using Added = std::function<void(const consumption::LineAdded &)>;

    TzdydjForm(AppContext &ctx, QWidget *parent = nullptr);
    // Modal; true when a line was added.
    bool run(consumption::Bill &bill, const consumption::Selection &selection, const Added &added);

    QLineEdit *rateEdit() const { return m_rate; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    QLineEdit *priceEdit() const { return m_price; }
    void confirm();

private:
    AppContext &m_ctx;
    consumption::Bill *m_bill = nullptr;
    consumption::Selection m_selection;
    Added m_added;
    QLabel *m_number;
    QLabel *m_name;
    QLabel *m_listPrice;
    QLineEdit *m_rate;
    QLineEdit *m_quantity;
    QLineEdit *m_price;
};

// "修改单价" ("修改单价及折扣" on the bill's lines).
class TxgdjForm : public QDialog {
    Q_OBJECT
public:
    TxgdjForm(AppContext &ctx, QWidget *parent = nullptr);
    // Modal, for row of the bill's lines (as Bill::lines reads them); true when it changed.
    bool run(consumption::Bill &bill, const db::Rows &lines, int row);

    QLineEdit *rateEdit() const { return m_rate; }
    QLineEdit *priceEdit() const { return m_price; }
    void confirm();

private:
    AppContext &m_ctx;
    consumption::Bill *m_bill = nullptr;
    qint64 m_line = 0;
    num::Money m_listPrice;
    QLabel *m_name;
    QLabel *m_oldPrice;
    QLineEdit *m_rate;
    QLineEdit *m_price;
};

namespace priceforms {
// The rate and price fields follow each other when one of them is left.
void linkRateAndPrice(QLineEdit *rate, QLineEdit *price, std::function<num::Money()> listPrice);
}  // namespace priceforms
