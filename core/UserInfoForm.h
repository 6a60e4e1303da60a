#pragma once
// The company information ("公司信息设置"): the shop's single row of 用户信息.

#include "core/Outcome.h"

#include <QDialog>

class QLineEdit;
struct AppContext;
namespace db { class Database; }

namespace company {

struct Info {
    QString name;     // 用户名称
    QString phone;    // 联系电话
    QString email;    // 电子邮箱
    QString web;      // 公司网址
    QString address;  // 联系地址
};

Info load(const db::Database &db);
// Trims the inputs, refuses an empty name (focus "companyName"), then
// rewrites the single row.
Outcome save(db::Database &db, const Info &typed);

}  // namespace company

class TuserinfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TuserinfoForm(AppContext &ctx, QWidget *parent = nullptr);

    // Fills the inputs from the row (before every showing).
    void prepare();
    // "确定"
    void confirm();

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *webEdit() const { return m_web; }
    QLineEdit *addressEdit() const { return m_address; }

signals:
    // The new company name, after the row was written.
    void saved(const QString &name);

private:
    AppContext &m_ctx;
    QLineEdit *m_name;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QLineEdit *m_web;
    QLineEdit *m_address;
};
