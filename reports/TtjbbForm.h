#pragma once
// The report hub "统计报表": nine picture buttons, one per statistics window.
// Each button runs the permission check under its function name and then
// the opener registered for it (which prepares its window and shows it
// modally). A button without an opener is disabled; open() on its function
// runs the check and opens nothing.

#include <QDialog>
#include <QHash>
#include <functional>

struct AppContext;
class QToolButton;

class TtjbbForm : public QDialog {
    Q_OBJECT
public:
    using Opener = std::function<void(QWidget *hub)>;

    TtjbbForm(AppContext &ctx, QWidget *parent = nullptr);

    // The function names in button order: "会员情况统计", "会员消费统计",
    // "会员充值统计", "兑换商品统计", "库存商品统计", "商品消费统计", "综合统计",
    // "员工提成统计", "预约统计".
    static const QStringList &functions();

    // Registers what a button opens; function is one of functions().
    void setOpener(const QString &function, Opener open);
    bool hasOpener(const QString &function) const { return m_openers.contains(function); }
    // The opener alone, for another entry to the same window that ran its own check.
    Opener opener(const QString &function) const { return m_openers.value(function); }

    // What a button does: the check, then the opener. False when refused.
    bool open(const QString &function);

    QToolButton *button(const QString &function) const;

private:
    AppContext &m_ctx;
    QHash<QString, Opener> m_openers;
    QHash<QString, QToolButton *> m_buttons;
};
