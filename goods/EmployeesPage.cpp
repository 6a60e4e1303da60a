#include "goods/EmployeesPage.h"

#include "core/AppContext.h"

EmployeesPage::EmployeesPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("EmployeesPage"));
}

void EmployeesPage::reload() {}
