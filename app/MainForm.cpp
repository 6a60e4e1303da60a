#include "app/MainForm.h"

#include "core/AppContext.h"

TmainForm::TmainForm(AppContext &ctx, TloginForm *login, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_login(login)
{
    setObjectName(QStringLiteral("TmainForm"));
    setWindowTitle(QStringLiteral("沃岚美容院管理系统"));
}

void TmainForm::loggedIn(const QString &op)
{
    Q_UNUSED(op);
    showMaximized();
}
