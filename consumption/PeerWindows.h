#pragma once
// The windows of neighbouring functions that the consumption windows open:
// the payment dialogs of a checkout and the member's points-exchange windows.
// They are reached only through here, in one translation unit of their own,
// so that window tests can link scripted ones in their place.

#include "consumption/Payment.h"

#include <QString>
#include <memory>

class QWidget;
struct AppContext;

namespace peerwindows {

// "付款", "联合结帐" and "挂帐单" for one checkout.
std::unique_ptr<consumption::PaymentDialogs> paymentDialogs(AppContext &ctx, QWidget *parent);

// "增加商品", "修改商品" and "删除商品" of the tab "兑换商品"; true when the
// page's lists must be reloaded.
enum class Exchange { Add, Correct, Undo };
bool exchange(Exchange command, AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent);

}  // namespace peerwindows
