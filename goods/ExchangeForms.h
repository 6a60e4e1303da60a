#pragma once
// The member's points-exchange windows, opened from the consumption page's
// tab "兑换商品". Each returns true when the page's lists must be reloaded.

#include <QString>
#include <QtGlobal>

class QWidget;
struct AppContext;

namespace exchangeui {
bool addExchange(AppContext &ctx, const QString &card, QWidget *parent);
bool correctExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent);
bool undoExchange(AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent);
}  // namespace exchangeui
