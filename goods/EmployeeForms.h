/*
 * Declares the reusable dialog whose prepare calls choose between a new employee and an existing
 * one.
 */
#pragma once
// "员工设置": adds or modifies one employee.

#include <QDialog>

#include <optional>

struct AppContext;
class QLineEdit;

class TygszForm : public QDialog {
    Q_OBJECT
public:
    explicit TygszForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepareAdd();
    void prepareModify(qint64 id, const QString &name, const QString &position, const QString &phone,
                       const QString &address, const QString &note);

private:
    void save();
    AppContext &m_ctx;
    // The 编号 of the row being modified; empty while adding.
    std::optional<qint64> m_id;
    QLineEdit *m_name, *m_position, *m_phone, *m_address, *m_note;
};
