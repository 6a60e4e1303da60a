#include "core/OperatorForms.h"

#include "core/AppContext.h"

TreloginForm::TreloginForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("换班登录"));
}
void TreloginForm::prepare() {}

TchangemmForm::TchangemmForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("更改密码"));
}
void TchangemmForm::prepare() {}

TczyszForm::TczyszForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("操作人员权限设置"));
}
void TczyszForm::prepare() {}
