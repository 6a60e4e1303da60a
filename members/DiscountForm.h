#pragma once

#include "members/LevelRules.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
namespace db { class Database; }

// "优惠方式设置": adds or modifies one discount method.
class TyhfsForm : public QDialog {
    Q_OBJECT
public:
    explicit TyhfsForm(db::Database &db, QWidget *parent = nullptr);

    // Add mode: number and name empty and editable, multiplier "1", amounts 0, kind 1.
    void prepareAdd();
    // Modify mode for the row with this 编号; false when the row is gone.
    bool prepareModify(const QString &number);
    bool addMode() const { return m_add; }

    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *kindBox() const { return m_kind; }
    QLineEdit *multiplierEdit() const { return m_multiplier; }
    QLineEdit *stepEdit() const { return m_step; }
    QLineEdit *cashEdit() const { return m_cash; }
    // The fields of one kind, shown while it is chosen.
    QWidget *depositFields() const { return m_depositFields; }
    QWidget *cashFields() const { return m_cashFields; }

    // "确定": checks and saves; closes the dialog when saved.
    void confirm();

private:
    void showKind();
    db::Database &m_db;
    bool m_add = true;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QLineEdit *m_multiplier;
    QLineEdit *m_step;
    QLineEdit *m_cash;
    QWidget *m_depositFields;
    QWidget *m_cashFields;
};
