#include "goods/GoodsPage.h"

#include "core/AppContext.h"

GoodsPage::GoodsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("GoodsPage"));
}

void GoodsPage::reload() {}
