#pragma once

#include "core/LoginForm.h"

#include <QMainWindow>

struct AppContext;
class TloginForm;

// The hub the staff works in all day.
class TmainForm : public QMainWindow, public LoginTarget {
    Q_OBJECT
public:
    TmainForm(AppContext &ctx, TloginForm *login, QWidget *parent = nullptr);
    void loggedIn(const QString &op) override;

private:
    AppContext &m_ctx;
    TloginForm *m_login;
};
