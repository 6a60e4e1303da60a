#pragma once
// The operator windows opened from the main window.

#include <QDialog>

struct AppContext;

// "换班登录": prepare() refills the operator list, selects the first, clears the password.
// Emits shifted(name) after a successful shift change.
class TreloginForm : public QDialog {
    Q_OBJECT
public:
    explicit TreloginForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
signals:
    void shifted(const QString &op);
protected:
    AppContext &m_ctx;
};

// "更改密码": prepare() clears the three inputs; changes the current operator's password.
class TchangemmForm : public QDialog {
    Q_OBJECT
public:
    explicit TchangemmForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
protected:
    AppContext &m_ctx;
};

// "操作人员权限设置": prepare() loads the operators and the grants of the first.
class TczyszForm : public QDialog {
    Q_OBJECT
public:
    explicit TczyszForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
protected:
    AppContext &m_ctx;
};
