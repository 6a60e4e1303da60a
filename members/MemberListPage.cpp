/*
 * Lays out the member page, with a search row, a row of command buttons and a table over the
 * shared member roster, and hands each command to the members, cards, rechargeui or memberimport
 * code. Searches only set or clear a filter on m_model. Commands take their member from
 * currentCard(). m_current remembers a card number rather than a row, so keepCurrent() can find
 * the member again after the model resets or gains rows. setSmsState() has to run before the add,
 * modify and recharge buttons do anything.
 */
#include "members/MemberListPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MemberRoster.h"
#include "core/MessageBox.h"
#include "members/CardForms.h"
#include "members/MemberActions.h"
#include "members/MemberForm.h"
#include "members/MemberImport.h"
#include "members/TgjcxForm.h"
#include "sms/Notice.h"
#include "sms/SmsState.h"
#include "stored_value/RechargeForms.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QCursor>
#include <QGroupBox>
#include <QProgressDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

MemberListPage::MemberListPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberListPage"));
    auto *lay = new QVBoxLayout(this);

    auto *top = new QGroupBox(QStringLiteral("会员管理"), this);
    auto *tl = new QVBoxLayout(top);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("输入会员卡号或姓名："), top));
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("memberSearch"));
    m_search->setMaximumWidth(220);
    inputmethod::markFreeText(m_search);
    searchRow->addWidget(m_search);
    auto *query = new QPushButton(QStringLiteral("查询"), top);
    query->setObjectName(QStringLiteral("查询"));
    connect(query, &QPushButton::clicked, this, &MemberListPage::quickSearch);
    connect(m_search, &QLineEdit::returnPressed, this, &MemberListPage::quickSearch);
    searchRow->addWidget(query);
    auto *advanced = new QPushButton(QStringLiteral("高级查询"), top);
    advanced->setObjectName(QStringLiteral("高级查询"));
    connect(advanced, &QPushButton::clicked, this, &MemberListPage::advancedQuery);
    searchRow->addWidget(advanced);
    searchRow->addStretch();
    tl->addLayout(searchRow);
    auto *commands = new QHBoxLayout;
    // The caption doubles as the object name, which is how button() finds a command. Two buttons
    // with the same caption would make that lookup ambiguous.
    auto command = [&](const QString &caption, void (MemberListPage::*slot)()) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(caption);
        connect(b, &QPushButton::clicked, this, slot);
        commands->addWidget(b);
    };
    command(QStringLiteral("添加会员"), &MemberListPage::addMember);
    command(QStringLiteral("修改信息"), &MemberListPage::modifyMember);
    command(QStringLiteral("删除会员"), &MemberListPage::deleteMember);
    // The recharges of the current member; the list shows the new figures.
    using Recharge = bool (*)(AppContext &, sms::State &, const QString &, QWidget *);
    for (const auto &[caption, run] : {std::pair<QString, Recharge>{QStringLiteral("会员续费"), &rechargeui::rechargeMember},
                                       std::pair<QString, Recharge>{QStringLiteral("计次卡续费"), &rechargeui::countRecharge},
                                       std::pair<QString, Recharge>{QStringLiteral("套餐续费"), &rechargeui::packageRecharge}}) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(caption);
        // The function pointer is copied into the lambda because the loop variable is gone by the
        // time of a click. m_sms is tested before it is dereferenced, and an empty list stops the
        // recharge before it starts. The list is read again only when the recharge returns true.
        connect(b, &QPushButton::clicked, this, [this, run = run] {
            if (m_sms && m_model->shownCount() > 0 && run(m_ctx, *m_sms, currentCard(), window()))
                reload();
        });
        commands->addWidget(b);
    }
    command(QStringLiteral("其它操作"), &MemberListPage::cardMenu);
    // This target is a signal, so the click is simply passed on to whoever listens to the page.
    command(QStringLiteral("短信群发"), &MemberListPage::smsRequested);
    command(QStringLiteral("导入会员"), &MemberListPage::importMembers);
    commands->addStretch();
    tl->addLayout(commands);
    lay->addWidget(top);

    auto *box = new QGroupBox(QStringLiteral("会员列表"), this);
    auto *bl = new QVBoxLayout(box);
    using F = roster::Field;
    // The member list's columns; 优惠方式, 证件类型 and 当前状态 are filtered on, not shown.
    m_model = new RosterModel(MemberRoster::of(ctx.db),
                              {{F::Card, {}}, {F::Joined, {}}, {F::Name, {}}, {F::Sex, {}}, {F::Level, {}},
                               {F::Points, {}}, {F::Cumulative, {}}, {F::Balance, {}}, {F::Counts, {}},
                               {F::Address, {}}, {F::Other, {}}, {F::Phone, {}}, {F::DocNo, {}}, {F::Born, {}},
                               {F::Job, {}}, {F::Email, {}}},
                              this);
    m_list = new QTableView(box);
    m_list->setObjectName(QStringLiteral("memberList"));
    ui::setupList(m_list, m_model);
    connect(m_list, &QTableView::doubleClicked, this, &MemberListPage::modifyMember);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTableView::customContextMenuRequested, this, [this](const QPoint &p) {
        // The row under the mouse becomes current before the menu opens, because currentCard()
        // reads the current row. A right click below the last row keeps the earlier choice.
        if (m_list->indexAt(p).isValid())
            m_list->setCurrentIndex(m_list->indexAt(p));
        showCard(cards::showMenu(m_ctx, currentCard(), m_list->viewport()->mapToGlobal(p), window()));
    });
    bl->addWidget(m_list);
    lay->addWidget(box, 1);

    // The member worked on stays selected when the list is read again after a
    // recharge or a card operation.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        // An invalid index means that no row is current. m_current is left alone then, since
        // keepCurrent() needs the old card to restore the selection.
        if (i.isValid())
            m_current = m_model->text(i.row(), QStringLiteral("会员卡号"));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &MemberListPage::keepCurrent);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MemberListPage::keepCurrent);
}

void MemberListPage::keepCurrent()
{
    if (m_current.isEmpty())
        return;
    // When the right member is already current, nothing is selected or scrolled, so the view does
    // not jump on every change of the rows.
    const QModelIndex at = m_list->currentIndex();
    if (at.isValid() && m_model->text(at.row(), QStringLiteral("会员卡号")) == m_current)
        return;
    // A member hidden by the filter has no shown row. His card stays in m_current, so he is
    // selected again once a later reset or insert brings him back.
    const int row = m_model->shownRowOf(m_current);
    if (row < 0)
        return;
    m_list->selectRow(row);
    m_list->scrollTo(m_model->index(row, 0));
}

void MemberListPage::reload()
{
    // The columns are fitted after opening, when the rows they have to fit are there.
    ui::guarded(this, [&] { m_model->open(); });
    formutil::fitColumns(m_list);
}

void MemberListPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The list is opened when the page is first shown, not in the constructor. Later shows leave
    // an open list, its filter and its selection as they are.
    if (!m_model->isOpen())
        reload();
}

void MemberListPage::quickSearch()
{
    const QString typed = m_search->text().trimmed();
    // Blank input removes the filter, including one set by the advanced query, as both searches
    // use the same one. The filter is set before a first reload(), so the list opens already
    // narrowed.
    if (typed.isEmpty())
        m_model->clearFilter();
    else
        m_model->setFilter(roster::QuickSearch(typed));
    if (!m_model->isOpen())
        reload();
}

TgjcxForm *MemberListPage::queryForm()
{
    // The dialog is created on first use and then kept, owned by the page. advancedQuery()
    // therefore resets it before each use.
    if (!m_query)
        m_query = new TgjcxForm(m_ctx, this);
    return m_query;
}

void MemberListPage::advancedQuery()
{
    TgjcxForm *form = queryForm();
    form->reset();
    const auto q = form->ask();
    // No result means the dialog was left without a query, and the filter in force stays.
    if (!q)
        return;
    // A query without conditions shows everybody. Otherwise the lambda keeps its own copy of the
    // query, since the filter is used long after this function returns.
    if (q->isEmpty())
        m_model->clearFilter();
    else
        m_model->setFilter([q = *q](const MemberRoster &r, int row) { return roster::matches(r, row, q); });
    if (!m_model->isOpen())
        reload();
}

void MemberListPage::importMembers()
{
    // The grant is asked for before the file dialog, so an operator without it is not made to
    // choose a file first.
    if (!m_ctx.allowed(window(), QStringLiteral("添加会员")))
        return;
    const QString path = formutil::openFileName(
        window(), QStringLiteral("导入会员"), QStringLiteral("memberImport"),
        QFileInfo(memberimport::templatePath()).absolutePath(), QStringLiteral("会员文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    if (!path.isEmpty())
        importFrom(path);
}

void MemberListPage::importFrom(const QString &path)
{
    // The empty button text leaves out the cancel button, as the import cannot be stopped halfway.
    // The range 0 to 0 shows a busy bar until the first report brings the total.
    QProgressDialog progress(QStringLiteral("正在导入会员，请稍候......"), QString(), 0, 0, window());
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(QStringLiteral("导入会员"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Without these two settings the dialog would reset and hide itself as soon as the value
    // reached the maximum, while the import may still be finishing.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    Outcome o;
    const bool ran = ui::guarded(window(), [&] {
        o = memberimport::importFile(m_ctx.db, QDir::fromNativeSeparators(path), m_ctx.currentOperator,
                                     [&](int done, int total) {
                                         // The bar moves on every 200th row and on the last one:
                                         // with 450 rows, the reports for 200, 400 and 450 get
                                         // through.
                                         if (done % 200 != 0 && done != total)
                                             return;
                                         progress.setMaximum(total);
                                         progress.setValue(done);
                                         // Repainting goes on, but clicks and keys are held back
                                         // so that no other command starts in the middle of the
                                         // import.
                                         QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                     });
    });
    progress.close();
    // The outcome is shown only when the import ran to its end; otherwise o still holds its
    // initial value. The progress dialog is closed first so it does not cover the message.
    if (ran)
        ui::present(window(), o);
}

void MemberListPage::setSmsState(sms::State *state)
{
    // The callback below keeps the bare pointer, so the state must live as long as the member form
    // can still send notices.
    m_sms = state;
    // The deposit notice of a new member goes out after the member is saved.
    members::memberForm(m_ctx, window())->rechargeNotice =
        [state](QWidget *parent, const QString &name, const QString &card, const QString &mobile, num::Money amount) {
            const Notice n = sms::sendNotice(*state, {sms::kRechargeWord, name, card, mobile, amount});
            // A notice without text has nothing to tell the operator.
            if (!n.text.isEmpty())
                ui::show(parent, n);
        };
}

// The clicked row, or the first one when none was clicked (as on the levels page).
QString MemberListPage::currentCard() const
{
    const int r = formutil::currentRow(m_list);
    // An empty list gives an empty card number, which the commands receive as it is.
    if (r < 0)
        return {};
    return m_model->text(r, QStringLiteral("会员卡号"));
}

QPushButton *MemberListPage::button(const QString &caption) const { return findChild<QPushButton *>(caption); }

// The list follows the roster, which the commands' change notices keep current.
void MemberListPage::addMember()
{
    if (m_sms)
        members::addMember(m_ctx, *m_sms, window());
}

// The permission check comes first; an empty list then does nothing.
void MemberListPage::modifyMember()
{
    if (!m_sms)
        return;
    members::modifyMember(m_ctx, *m_sms, currentCard(), window());
}

void MemberListPage::cardMenu() { showCard(cards::showMenu(m_ctx, currentCard(), QCursor::pos(), window())); }

// After a card change the list follows the member to his new number.
void MemberListPage::showCard(const QString &card)
{
    // An empty card or the one already current changes nothing. If card 100 was replaced by 200,
    // m_current becomes 200 and keepCurrent() moves to that row.
    if (card.isEmpty() || card == m_current)
        return;
    m_current = card;
    keepCurrent();
}

void MemberListPage::deleteMember()
{
    members::deleteMember(m_ctx, currentCard(), window());
}
