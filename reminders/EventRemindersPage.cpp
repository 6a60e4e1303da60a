/*
 * Shows event reminders in a list and runs the commands that search, filter, add, change and
 * delete them. Showing takes two steps: a function in reminders rebuilds the stored list for a
 * selection, then showList() reads it into the model and sets the box title. m_mode remembers
 * whether the page stands on today's reminders or on all of them, and rebuild() uses it when the
 * database reports a change. The editing commands do not refresh the list themselves but rely on
 * that report.
 */
#include "reminders/EventRemindersPage.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "reminders/ReminderForms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kTodayTitle = QStringLiteral("今日事件提醒");
const QString kAllTitle = QStringLiteral("全部事件提醒");
const QString kFilteredTitle = QStringLiteral("过滤后的事件提醒");
}  // namespace

EventRemindersPage::EventRemindersPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("EventRemindersPage"));
    auto *lay = new QVBoxLayout(this);

    auto *top = new QGroupBox(QStringLiteral("事件提醒"), this);
    auto *row = new QHBoxLayout(top);
    row->addWidget(new QLabel(QStringLiteral("输入会员卡号或姓名："), top));
    m_search = formutil::lineEdit(top, QStringLiteral("reminderSearch"), true);
    m_search->setMaximumWidth(220);
    row->addWidget(m_search);
    // The four arguments after the parent start with caption and object name, which are equal for
    // the buttons of this page, because button() looks a button up by its caption.
    auto *find = formutil::pushButton(top, QStringLiteral("查询"), QStringLiteral("查询"), 70, false);
    auto *all = formutil::pushButton(top, QStringLiteral("全部"), QStringLiteral("全部"), 70, false);
    row->addWidget(find);
    row->addWidget(all);
    row->addSpacing(24);
    auto *add = formutil::pushButton(top, QStringLiteral("添加提醒内容"), QStringLiteral("添加提醒内容"), 0, false);
    auto *modify = formutil::pushButton(top, QStringLiteral("修改提醒内容"), QStringLiteral("修改提醒内容"), 0, false);
    auto *remove = formutil::pushButton(top, QStringLiteral("删除提醒内容"), QStringLiteral("删除提醒内容"), 0, false);
    auto *filter = formutil::pushButton(top, QStringLiteral("提醒内容过滤"), QStringLiteral("提醒内容过滤"), 0, false);
    for (QPushButton *b : {add, modify, remove, filter})
        row->addWidget(b);
    row->addStretch();
    lay->addWidget(top);

    m_box = new QGroupBox(kTodayTitle, this);
    auto *boxLay = new QVBoxLayout(m_box);
    m_model = new RowsModel(this);
    // Hidden from the operator but still in the model: currentId() reads 编号 from the row to know
    // which reminder a command is for.
    m_model->setHidden({QStringLiteral("编号"), QStringLiteral("提醒格式")});
    m_list = new QTableView(m_box);
    m_list->setObjectName(QStringLiteral("eventList"));
    ui::setupList(m_list, m_model);
    m_list->horizontalHeader()->setStretchLastSection(true);
    boxLay->addWidget(m_list);
    lay->addWidget(m_box, 1);

    connect(m_search, &QLineEdit::returnPressed, this, &EventRemindersPage::search);
    connect(find, &QPushButton::clicked, this, &EventRemindersPage::search);
    connect(all, &QPushButton::clicked, this, &EventRemindersPage::showAll);
    connect(add, &QPushButton::clicked, this, &EventRemindersPage::addContent);
    connect(modify, &QPushButton::clicked, this, &EventRemindersPage::modifyContent);
    connect(remove, &QPushButton::clicked, this, &EventRemindersPage::deleteContent);
    connect(filter, &QPushButton::clicked, this, &EventRemindersPage::filterContent);
    connect(m_list, &QTableView::doubleClicked, this, &EventRemindersPage::modifyContent);
    // Reminders saved anywhere (the consumption page, a member's record, the
    // settings' notice days, a card change) show here at once. A bill's
    // balance and points do not touch them.
    connect(&m_ctx.db.changes(), &Changes::changed, this, [this](Changes::Kind k, const QString &) {
        // Other kinds of change are ignored, which spares a rebuild of the stored list when they
        // arrive.
        if (k == Changes::Kind::Reminders || k == Changes::Kind::Members || k == Changes::Kind::Everything)
            rebuild();
    });
}

QPushButton *EventRemindersPage::button(const QString &caption) const
{
    return findChild<QPushButton *>(caption);
}

// Reads whatever list was built last, so a rebuild has to come first. The title is the caller's,
// since the rows themselves do not tell which selection made them.
void EventRemindersPage::showList(const QString &title)
{
    ui::guarded(this, [&] { m_model->setRows(reminders::eventList(m_ctx.db)); });
    m_box->setTitle(title);
    formutil::fitColumns(m_list);
}

void EventRemindersPage::rebuildToday()
{
    ui::guarded(this, [&] { reminders::rebuildEventList(m_ctx.db, reminders::Selection::DueToday, QDate::currentDate()); });
    m_mode = Mode::DueToday;
    showList(kTodayTitle);
}

// Runs on a reported change. It passes no search text and knows only the two modes, so after a
// search or a filter the next change brings back the full list of the current mode.
void EventRemindersPage::rebuild()
{
    if (!m_ctx.db.isOpen())
        return;
    const auto sel = m_mode == Mode::All ? reminders::Selection::All : reminders::Selection::DueToday;
    ui::guarded(this, [&] { reminders::rebuildEventList(m_ctx.db, sel, QDate::currentDate()); });
    showList(m_mode == Mode::All ? kAllTitle : kTodayTitle);
}

// Searches among today's reminders even when the page was showing all of them, and switches the
// mode to match, so a later rebuild() stays with today.
void EventRemindersPage::search()
{
    ui::guarded(this, [&] {
        reminders::rebuildEventList(m_ctx.db, reminders::Selection::DueToday, QDate::currentDate(), m_search->text());
    });
    m_mode = Mode::DueToday;
    showList(kTodayTitle);
}

void EventRemindersPage::showAll()
{
    ui::guarded(this, [&] { reminders::rebuildEventList(m_ctx.db, reminders::Selection::All, QDate::currentDate()); });
    m_mode = Mode::All;
    showList(kAllTitle);
}

// Gives no value when no row is current; the callers then do nothing.
std::optional<qint64> EventRemindersPage::currentId() const
{
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return std::nullopt;
    return m_model->value(row, QStringLiteral("编号")).toLongLong();
}

void EventRemindersPage::addContent()
{
    // The permission check comes before the form is built, so a refused operator does not see it.
    if (!formutil::runCommand(this, [&] { return reminders::mayAdd(m_ctx.db, m_ctx.currentOperator); }))
        return;
    TtxnrForm form(m_ctx, this);
    form.prepareAdd();
    form.exec();
}

void EventRemindersPage::modifyContent()
{
    if (!formutil::runCommand(this, [&] { return reminders::mayModify(m_ctx.db, m_ctx.currentOperator); }))
        return;
    const auto id = currentId();
    if (!id)
        return;
    TtxnrForm form(m_ctx, this);
    // A reminder that cannot be read, or is no longer there, makes prepareModify() return false,
    // and the form is not opened.
    if (form.prepareModify(*id))
        form.exec();
}

void EventRemindersPage::deleteContent()
{
    // Permission is checked before the row, so an operator without the right gets the refusal even
    // with nothing selected.
    if (!formutil::runCommand(this, [&] { return reminders::mayDelete(m_ctx.db, m_ctx.currentOperator); }))
        return;
    const auto id = currentId();
    if (!id)
        return;
    ui::DialogAsker asker(this);
    formutil::runCommand(this, [&] {
        return reminders::deleteEvent(m_ctx.db, *id, reminders::msg::kDeleteRecord, asker);
    });
}

// The form's confirm() has already rebuilt the stored list by the time it is accepted, so only the
// reading is left. m_mode is not changed, because a filter is not a mode.
void EventRemindersPage::filterContent()
{
    TtxnrglForm form(m_ctx, this);
    form.prepare(QDate::currentDate());
    if (form.exec() == QDialog::Accepted)
        showList(kFilteredTitle);
}
