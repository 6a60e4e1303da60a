/*
 * Declares four dialogs that are built once and then shown again and again with exec(). A prepare
 * call must come before exec(), since the same widgets still hold what the last use left in them.
 * The goods page fetches the categories, the proposed number and the goods record itself and
 * passes them in. The context is held by reference, so it must outlive the dialogs.
 */
#pragma once
// The dialogs of the goods page: goods, category, stock in/out and import.

#include "goods/Catalogue.h"

#include <QDialog>
#include <optional>

struct AppContext;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "商品信息设置": adds or modifies one goods.
class TspszForm : public QDialog {
    Q_OBJECT
public:
    explicit TspszForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepareAdd(const QStringList &categories, const QString &proposedNumber);
    void prepareModify(const QStringList &categories, const goods::Goods &g);
    goods::Mode mode() const { return m_mode; }
    goods::GoodsInput input() const;

private:
    void save();
    void toggleHelp();
    void kindChanged();
    void prepare(const QStringList &categories);

    AppContext &m_ctx;
    goods::Mode m_mode = goods::Mode::Add;
    QString m_number;  // the remembered goods in modify mode
    // The widget pointers have no initialisers, so the constructor must set them before another
    // method runs.
    QComboBox *m_category;
    QLineEdit *m_numberEdit, *m_name, *m_barcode, *m_modelNo, *m_unit;
    QLineEdit *m_salePrice, *m_purchasePrice, *m_quantity, *m_minDiscount, *m_commission, *m_duration;
    QRadioButton *m_byRatio, *m_byAmount;
    QLabel *m_commissionLabel, *m_commissionUnit, *m_help;
    QPushButton *m_helpButton;
};

// "商品类别设置": adds or modifies one category.
class TsplbForm : public QDialog {
    Q_OBJECT
public:
    explicit TsplbForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepareAdd();
    void prepareModify(qint64 rowId, const QString &code, const QString &name);

private:
    void save();
    AppContext &m_ctx;
    // prepareAdd() is given no row id and prepareModify() is, hence the optional.
    std::optional<qint64> m_rowId;
    QLineEdit *m_code, *m_name;
};

// "商品进退货": receives goods or sends them back.
class TspjthForm : public QDialog {
    Q_OBJECT
public:
    explicit TspjthForm(AppContext &ctx, QWidget *parent = nullptr);
    // The page calls this only after stock::canMove() has accepted the category of g.
    void prepare(const goods::Goods &g);

private:
    void save();
    void directionChanged();
    AppContext &m_ctx;
    QString m_number;
    QLabel *m_numberLabel, *m_nameLabel, *m_purchaseLabel, *m_saleLabel, *m_stockLabel, *m_quantityLabel;
    QRadioButton *m_in, *m_out;
    QLineEdit *m_quantity, *m_note;
};

// "导入商品信息": imports goods from a workbook.
class TdrspxxForm : public QDialog {
    Q_OBJECT
public:
    explicit TdrspxxForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();

private:
    void choose();
    void runImport();
    AppContext &m_ctx;
    QLineEdit *m_file;
};
