#pragma once
// The payment dialogs of a checkout: "付款" (cash), "联合结帐" (joint
// checkout) and "挂帐单" (hang the bill).

#include "consumption/Payment.h"

class QWidget;
struct AppContext;

class DialogPayments : public consumption::PaymentDialogs {
public:
    DialogPayments(AppContext &ctx, QWidget *parent);
    std::optional<QString> cash(double due) override;
    std::optional<consumption::JointInput> joint(double billAmount, double balance, bool storedValueAvailable) override;
    std::optional<consumption::HangAnswer> hang(const consumption::HangRequest &request) override;
};
