#pragma once

#include "members/LevelRules.h"

#include <QDialog>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db { class Database; }

namespace levels {
// Leaving an input applies its rule.
void onLeave(QLineEdit *edit, QString (*rule)(const QString &));
// The dialogs of this subsystem: right-aligned field labels; the inputs'
// grid above "确定" (returned) and "取消", Enter moving on.
QLabel *fieldLabel(const QString &text, QWidget *parent);
QPushButton *layOut(QDialog *dialog, QGridLayout *grid, int minimumWidth);
}  // namespace levels

// "储值卡等级设置": adds or modifies one card level.
class TczkdjForm : public QDialog {
    Q_OBJECT
public:
    explicit TczkdjForm(db::Database &db, QWidget *parent = nullptr);

    // Add mode: empty code and name, both rates "1.00", both bounds empty.
    void prepareAdd();
    // Modify mode for the row with this 编号, filled from the row.
    void prepareModify(qint64 id);
    bool addMode() const { return !m_id.has_value(); }

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *serviceEdit() const { return m_service; }
    QLineEdit *productEdit() const { return m_product; }
    QLineEdit *lowerEdit() const { return m_lower; }
    QLineEdit *upperEdit() const { return m_upper; }

    // "确定": checks and saves; closes the dialog when saved.
    void confirm();

private:
    void fill(const levels::LevelInput &in);
    db::Database &m_db;
    std::optional<qint64> m_id;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_service;
    QLineEdit *m_product;
    QLineEdit *m_lower;
    QLineEdit *m_upper;
};
