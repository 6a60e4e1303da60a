/*
 * Runs the modal search in which the operator picks one member for the consumption page. Typing in
 * the filter narrows the roster model at each change and puts the highlight back on the first row;
 * Enter or Down then moves the focus to the list, where Enter or a double click confirms, as the
 * button does. choose() resets the state before opening and returns m_chosen, which confirm()
 * fills and which stays empty on the other ways out.
 */
#include "consumption/MemberBrowser.h"

#include "consumption/Customer.h"
#include "consumption/TillUi.h"
#include "core/AppContext.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MemberRoster.h"
#include "core/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

MemberBrowser::MemberBrowser(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberBrowser"));
    setWindowTitle(QStringLiteral("浏览会员"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员查询："), this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("memberFilter"));
    m_filter->setPlaceholderText(QStringLiteral("卡号、姓名、电话或地址"));
    inputmethod::markFreeText(m_filter);
    top->addWidget(m_filter, 1);
    lay->addLayout(top);
    using F = roster::Field;
    m_model = new RosterModel(MemberRoster::of(ctx.db),
                              {{F::Card, {}}, {F::Name, {}}, {F::Level, QStringLiteral("会员等级")}, {F::Phone, {}},
                               {F::Address, {}}},
                              this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("browserList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    auto *hint = new QLabel(QStringLiteral("输入查询内容后回车到列表，↑↓ 选择，回车确定"), this);
    hint->setStyleSheet(QStringLiteral("color: #7a6a80;"));
    buttons->addWidget(hint);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("confirmButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString typed = text.trimmed();
        if (typed.isEmpty()) {
            m_model->clearFilter();
        } else {
            m_model->setFilter([typed](const MemberRoster &r, int row) {
                return consumption::browserMatches(r, row, typed);
            });
        }
        // Narrowing may drop the row that was current, so the first match becomes current and can
        // be confirmed at once.
        if (m_model->rowCount() > 0)
            m_list->setCurrentIndex(m_model->index(0, 0));
    });
    auto toList = [this] {
        // With no match the focus stays in the filter, where the text can be corrected.
        if (m_model->rowCount() == 0)
            return;
        if (!m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_model->index(0, 0));
        m_list->setFocus();
    };
    tillui::onEnter(m_filter, toList);
    tillui::onKey(m_filter, Qt::Key_Down, toList);
    tillui::onEnter(m_list, [this] { confirm(); });
    connect(m_list, &QTableView::doubleClicked, this, &MemberBrowser::confirm);
    connect(ok, &QPushButton::clicked, this, &MemberBrowser::confirm);
    connect(cancel, &QPushButton::clicked, this, &MemberBrowser::cancel);
    resize(720, 460);
}

QString MemberBrowser::choose()
{
    // Emptied up front because Escape rejects the dialog without passing through cancel(); a card
    // from an earlier run would otherwise be returned.
    m_chosen.clear();
    m_filter->clear();
    // clear() emits textChanged only when there was text to remove, so the model's filter is
    // dropped explicitly too.
    m_model->clearFilter();
    ui::guarded(this, [&] { m_model->open(); });
    tillui::fitColumns(m_list, QStringLiteral("联系地址"));
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
    m_filter->setFocus();
    exec();
    return m_chosen;
}

void MemberBrowser::confirm()
{
    const QModelIndex i = m_list->currentIndex();
    if (!i.isValid() || m_model->shownCount() == 0)
        return;
    // Read before the filter is cleared: clearing widens the list and makes row 0 current, so the
    // same row number could then mean another member.
    m_chosen = m_model->text(i.row(), QStringLiteral("会员卡号"));
    m_filter->clear();
    accept();
}

void MemberBrowser::cancel()
{
    m_chosen.clear();
    m_filter->clear();
    reject();
}
