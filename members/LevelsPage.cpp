#include "members/LevelsPage.h"

#include "core/AppContext.h"

LevelsPage::LevelsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("LevelsPage"));
}

void LevelsPage::reload() {}
