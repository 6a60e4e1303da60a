/*
 * Declares four dialogs that borrow the database by reference and reach their widgets through
 * plain pointers to Qt children. The list keeps the editor as a child, and the editor keeps the
 * item dialog, so they are reused; per-use set-up therefore sits in the prepare methods and not in
 * the constructors. Actions and widget accessors are public, so a form can also be driven from
 * outside.
 */
#pragma once
// The package windows: the list "套餐设置" (TtaocszForm), the editor
// "套餐信息" (TtaocszsForm), its item dialog "套餐项目设置" (TtcxmszForm) and
// the picker "选择套餐" (TxztcForm).

#include "core/Money.h"

#include <QDialog>

// Only pointers to these classes appear here, so forward declarations are enough.
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class RowsModel;
namespace db { class Database; }

class TtcxmszForm : public QDialog {
    Q_OBJECT
public:
    explicit TtcxmszForm(db::Database &db, QWidget *parent = nullptr);
    // Add mode: counts "1"; modify mode: the item's counts.
    void prepare(const QString &number, const QString &name, const QString &counts, bool add);
    QLineEdit *countsEdit() const { return m_counts; }
    void confirm();

private:
    // Borrowed, not owned: the database has to outlive the dialog.
    db::Database &m_db;
    QLabel *m_number, *m_name;
    QLineEdit *m_counts;
    // Set by prepare and handed to putPackageItem: true adds a row, false changes the existing
    // one.
    bool m_add = true;
};

class TtaocszsForm : public QDialog {
    Q_OBJECT
public:
    explicit TtaocszsForm(db::Database &db, QWidget *parent = nullptr);
    // Call this or prepareModify before each exec; both also reset the scratch items.
    void prepareAdd();
    void prepareModify(const QString &number, const QString &name, num::Money price);

    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *priceEdit() const { return m_price; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *goodsList() const { return m_goodsList; }
    QTableView *itemsList() const { return m_itemsList; }
    RowsModel *goodsModel() const { return m_goods; }
    RowsModel *itemsModel() const { return m_items; }
    TtcxmszForm *itemForm() const { return m_itemForm; }
    QMenu *itemMenu() const { return m_menu; }

    void addToPackage();  // "添加到套餐"
    void modifyItem();    // "修改项目"
    void removeItem();    // "删除项目"
    void save();          // "保存"

private:
    void reloadItems();
    db::Database &m_db;
    // Chosen by the prepare method that ran last; save passes it to savePackage.
    bool m_add = true;
    QLineEdit *m_number, *m_name, *m_price, *m_search;
    QTableView *m_goodsList, *m_itemsList;
    RowsModel *m_goods, *m_items;
    TtcxmszForm *m_itemForm;
    QMenu *m_menu;
};

class TtaocszForm : public QDialog {
    Q_OBJECT
public:
    explicit TtaocszForm(db::Database &db, QWidget *parent = nullptr);
    // To be called before the first showing, as the constructor loads nothing.
    void reload();
    QTableView *list() const { return m_list; }
    RowsModel *model() const { return m_model; }
    TtaocszsForm *editor() const { return m_editor; }

    void addPackage();     // "添加套餐"
    void modifyPackage();  // "修改"
    void removePackage();  // "删除"

private:
    db::Database &m_db;
    QTableView *m_list;
    RowsModel *m_model;
    TtaocszsForm *m_editor;
};

class TxztcForm : public QDialog {
    Q_OBJECT
public:
    explicit TxztcForm(db::Database &db, QWidget *parent = nullptr);
    // Loads every package and clears the search.
    void prepare();
    // The package chosen by "确定" or a double click.
    QString chosen() const { return m_chosen; }
    QLineEdit *searchEdit() const { return m_search; }
    QTableView *list() const { return m_list; }
    RowsModel *model() const { return m_model; }
    void take();

private:
    db::Database &m_db;
    QLineEdit *m_search;
    QTableView *m_list;
    RowsModel *m_model;
    // Empty after prepare and until take finds a selected row, so a cancelled pick reads as empty.
    QString m_chosen;
};
