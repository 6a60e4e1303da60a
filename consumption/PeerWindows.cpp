/*
 * Forwards checkout-dialog and points-exchange requests to the code that implements them, and
 * keeps no state of its own.
 */
#include "consumption/PeerWindows.h"

#include "consumption/PaymentForms.h"
#include "goods/ExchangeForms.h"

namespace peerwindows {

std::unique_ptr<consumption::PaymentDialogs> paymentDialogs(AppContext &ctx, QWidget *parent)
{
    return std::make_unique<DialogPayments>(ctx, parent);
}

bool exchange(Exchange command, AppContext &ctx, const QString &card, qint64 recordRowId, QWidget *parent)
{
    switch (command) {
    case Exchange::Add: return exchangeui::addExchange(ctx, card, parent);
    case Exchange::Correct: return exchangeui::correctExchange(ctx, card, recordRowId, parent);
    case Exchange::Undo: return exchangeui::undoExchange(ctx, card, recordRowId, parent);
    }
    // Reached only for a value outside the three enumerators; the caller then reloads nothing.
    return false;
}

}  // namespace peerwindows
