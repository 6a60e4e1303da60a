/*
 * Carries out the add, modify and delete commands for members and asks for a card's password. A
 * command goes through its permission check, then the checks on the card, then the modal dialog or
 * the guarded delete, and stops with false at the first step that fails. memberForm and
 * passwordForm supply the dialogs, which are prepared before each exec because a dialog may have
 * been used before.
 */
#include "members/MemberActions.h"

#include "core/AppContext.h"
#include "core/MessageBox.h"
#include "members/MemberForm.h"
#include "members/MemberPasswordForm.h"
#include "members/Members.h"

#include <QPointer>

namespace members {

namespace {

// Owns the member dialogs of one main window; a child of that window, so the
// dialogs live as long as it does.
class MemberWindows : public QObject {
public:
    MemberWindows(AppContext &ctx, QWidget *window) : QObject(window), ctx(ctx), window(window) {}
    AppContext &ctx;
    QWidget *window;
    // A QPointer turns null when its dialog is deleted, so memberForm and passwordForm can tell
    // that a new one is needed.
    QPointer<ThyxxForm> member;
    QPointer<ThymmForm> password;
};

MemberWindows *holder(AppContext &ctx, QWidget *parent)
{
    static QPointer<QObject> detached;  // for callers without a window
    QWidget *window = parent ? parent->window() : nullptr;
    // Without a window, a plain QObject held in the static pointer serves as the owner.
    QObject *owner = window ? static_cast<QObject *>(window) : detached.data();
    if (!owner) {
        detached = new QObject;
        owner = detached.data();
    }
    for (MemberWindows *h : owner->findChildren<MemberWindows *>(QString(), Qt::FindDirectChildrenOnly))
        if (&h->ctx == &ctx)
            return h;
    auto *h = new MemberWindows(ctx, window);
    // The constructor made the window the parent; with a null window the new object would have
    // none, so it goes under the detached owner.
    if (!window)
        h->setParent(owner);
    return h;
}

}  // namespace

ThyxxForm *memberForm(AppContext &ctx, QWidget *parent)
{
    MemberWindows *h = holder(ctx, parent);
    if (!h->member)
        h->member = new ThyxxForm(ctx, h->window);
    return h->member;
}

ThymmForm *passwordForm(AppContext &ctx, QWidget *parent)
{
    MemberWindows *h = holder(ctx, parent);
    if (!h->password)
        h->password = new ThymmForm(ctx.db, h->window);
    return h->password;
}

bool addMember(AppContext &ctx, sms::State &sms, QWidget *parent)
{
    if (!ctx.allowed(parent, kAddFunction))
        return false;
    ThyxxForm *form = memberForm(ctx, parent);
    if (!form->prepareAdd(sms))
        return false;
    return form->exec() == QDialog::Accepted;
}

bool modifyMember(AppContext &ctx, sms::State &sms, const QString &card, QWidget *parent)
{
    if (!ctx.allowed(parent, kModifyFunction))
        return false;
    if (card.isEmpty())
        return false;
    // Takes only the card number, so a refusal comes before the form loads anything.
    if (!ui::present(parent, modifiable(card)))
        return false;
    ThyxxForm *form = memberForm(ctx, parent);
    if (!form->prepareModify(sms, card))
        return false;
    return form->exec() == QDialog::Accepted;
}

bool deleteMember(AppContext &ctx, const QString &card, QWidget *parent)
{
    if (!ctx.allowed(parent, kRemoveFunction))
        return false;
    if (card.isEmpty())
        return false;
    ui::DialogAsker asker(parent);
    Outcome o;
    if (!ui::guarded(parent, [&] { o = remove(ctx.db, ctx.currentOperator, card, asker); }))
        return false;
    return ui::present(parent, o);
}

bool verifyPassword(AppContext &ctx, const QString &card, QWidget *parent)
{
    bool needed = false;
    QString name;
    // A failed read returns false, so a database error refuses the card rather than letting it
    // through.
    if (!ui::guarded(parent, [&] {
            const db::Rows r = read(ctx.db, card);
            needed = !r.isEmpty() && !r.text(0, QStringLiteral("会员密码")).isEmpty();
            if (needed)
                name = r.text(0, QStringLiteral("会员姓名"));
        }))
        return false;
    if (!needed)
        return true;
    ThymmForm *form = passwordForm(ctx, parent);
    form->prepare(card, name, QStringLiteral("验证密码"));
    form->exec();
    // passed() decides, not the result of exec; closing the dialog without passing brings the
    // warning too.
    if (form->passed())
        return true;
    ui::warning(parent, kPasswordRefused);
    return false;
}

}  // namespace members
