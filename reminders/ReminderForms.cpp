/*
 * Holds the dialogs for member reminders: the member picker, the editors for event and due
 * reminders, the event filter, the due-reminder viewer with its printed report, and the daily
 * window. A dialog is filled by its prepare method before it is run. The editors and the filter
 * gather their widgets into an input struct, hand it to a function in reminders, and close only
 * when that reports success. Event kinds are numbered 1 to 5 throughout, and the schedule pages
 * and their titles follow that order.
 */
#include "reminders/ReminderForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/ListModel.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "reports/DateInput.h"
#include "reports/StatisticsPage.h"

#include <QButtonGroup>
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QTableView *listOf(QWidget *parent, const QString &name, RowsModel *model)
{
    auto *v = new QTableView(parent);
    v->setObjectName(name);
    ui::setupList(v, model);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(140);
    l->setStyleSheet(QStringLiteral("QLabel { color: #1f4e96; border-bottom: 1px solid #d9c7e3; }"));
    return l;
}

QComboBox *choice(QWidget *parent, const QString &name, const QStringList &entries)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    return c;
}

// Pads to two digits, so 7 becomes 07 and 12 stays 12.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Monday comes first: index 0 here is also index 0 in m_weekdays and in Schedule::weekdays, while
// the object names count from 1.
const QStringList kWeekdayNames{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                QStringLiteral("星期日")};
// In the order of the kind numbers and of the pages in TtxnrForm: kind k uses entry k - 1 in both.
const QStringList kGroupTitles{QStringLiteral("一次性提醒"), QStringLiteral("每周提醒"), QStringLiteral("每月提醒"),
                               QStringLiteral("每年提醒"), QStringLiteral("生日提醒")};

// The bell that blinks beside the daily list.
QPixmap bellPicture(int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates below are fractions of the side, so the drawing scales with size: at 96 the top
    // of the bell is at x 48, y 11.52.
    const qreal s = size;
    QPainterPath bell;
    // The outline runs from the top down the left side, along the rim and up the right side back
    // to its starting point, so the fill has a closed shape.
    bell.moveTo(s * 0.5, s * 0.12);
    bell.cubicTo(s * 0.25, s * 0.12, s * 0.24, s * 0.38, s * 0.22, s * 0.58);
    bell.lineTo(s * 0.12, s * 0.74);
    bell.lineTo(s * 0.88, s * 0.74);
    bell.lineTo(s * 0.78, s * 0.58);
    bell.cubicTo(s * 0.76, s * 0.38, s * 0.75, s * 0.12, s * 0.5, s * 0.12);
    p.setPen(QPen(QColor(0x8e, 0x2c, 0x68), s * 0.03));
    p.setBrush(QColor(0xf5, 0xb8, 0x2e));
    p.drawPath(bell);
    p.drawEllipse(QPointF(s * 0.5, s * 0.82), s * 0.07, s * 0.07);
    p.drawEllipse(QPointF(s * 0.5, s * 0.1), s * 0.04, s * 0.04);
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), s * 0.035, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // left arc runs from 120 to 240 degrees and the right one from -60 to 60, so both bulge away
    // from the bell.
    p.drawArc(QRectF(s * 0.02, s * 0.2, s * 0.2, s * 0.4), 120 * 16, 120 * 16);
    p.drawArc(QRectF(s * 0.78, s * 0.2, s * 0.2, s * 0.4), -60 * 16, 120 * 16);
    return pm;
}

}  // namespace

// ---- member pick list ---------------------------------------------------------

MemberPickList::MemberPickList(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("MemberPickList"));
    setWindowTitle(QStringLiteral("选择会员"));
    auto *lay = new QVBoxLayout(this);
    m_model = new RowsModel(this);
    m_list = listOf(this, QStringLiteral("memberPickList"), m_model);
    lay->addWidget(m_list, 1);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("pickOk"), 80);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("pickCancel"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &MemberPickList::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableView::doubleClicked, this, &MemberPickList::choose);
    resize(620, 420);
}

// Loads the members except the walk-in card and narrows them in memory to those whose card number
// or name contains the typed text. The last choice is cleared first, so that card() and name()
// cannot return a member from an earlier search.
void MemberPickList::prepare(const QString &text)
{
    m_card.clear();
    m_name.clear();
    const QString typed = text.trimmed();
    ui::guarded(this, [&] {
        m_model->load(m_ctx.db, QStringLiteral("select [会员卡号],[会员姓名],[联系电话],[联系地址] from [会员信息] "
                                               "where [会员卡号]<>:walkin order by [会员卡号]"),
                      {{"walkin", schema::kWalkInCard}});
    });
    // The model keeps this filter after prepare() has returned, so typed is captured by value. The
    // row passed in is a source row, hence sourceValue(). Blank input lets every member through.
    m_model->setFilter([typed](const RowsModel &m, int row) {
        return typed.isEmpty() || m.sourceValue(row, QStringLiteral("会员卡号")).toString().contains(typed) ||
               m.sourceValue(row, QStringLiteral("会员姓名")).toString().contains(typed);
    });
    // Makes the first match current, so that the OK button works without a click in the list. With
    // no match there is no row to select.
    if (m_model->shownCount() > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));
    formutil::fitColumns(m_list);
}

// Takes the member whose card number matches the text without showing the list. It needs the rows
// loaded by prepare(), and on a miss it leaves card and name as prepare() cleared them.
bool MemberPickList::takeExact(const QString &text)
{
    const int row = formutil::exactRow(*m_model, QStringLiteral("会员卡号"), text);
    if (row < 0)
        return false;
    m_card = m_model->sourceValue(row, QStringLiteral("会员卡号")).toString();
    m_name = m_model->sourceValue(row, QStringLiteral("会员姓名")).toString();
    return true;
}

void MemberPickList::choose()
{
    // This is a position among the shown rows, so the values are read with text(), whereas
    // takeExact() works with source rows. Without a current row the dialog stays open.
    const int row = formutil::currentRow(m_list);
    if (row < 0)
        return;
    m_card = m_model->text(row, QStringLiteral("会员卡号"));
    m_name = m_model->text(row, QStringLiteral("会员姓名"));
    accept();
}

// ---- reminder content ---------------------------------------------------------

TtxnrForm::TtxnrForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TtxnrForm"));
    setWindowTitle(QStringLiteral("添加提醒内容"));
    auto *lay = new QVBoxLayout(this);

    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    auto *ml = new QGridLayout(member);
    ml->addWidget(new QLabel(QStringLiteral("请输入会员卡号或姓名："), member), 0, 0);
    m_search = formutil::lineEdit(member, QStringLiteral("memberSearch"), true);
    ml->addWidget(m_search, 0, 1);
    m_find = formutil::pushButton(member, QStringLiteral("查询"), QStringLiteral("memberFind"), 70, false);
    ml->addWidget(m_find, 0, 2);
    ml->addWidget(new QLabel(QStringLiteral("会员卡号："), member), 1, 0, Qt::AlignRight);
    m_cardLabel = valueLabel(member, QStringLiteral("cardValue"));
    ml->addWidget(m_cardLabel, 1, 1);
    ml->addWidget(new QLabel(QStringLiteral("会员姓名："), member), 2, 0, Qt::AlignRight);
    m_nameLabel = valueLabel(member, QStringLiteral("nameValue"));
    ml->addWidget(m_nameLabel, 2, 1);
    lay->addWidget(member);

    auto *kinds = new QGridLayout;
    kinds->addWidget(new QLabel(QStringLiteral("提醒状态："), this), 0, 0, Qt::AlignRight);
    m_status = choice(this, QStringLiteral("statusChoice"), reminders::kStatuses);
    kinds->addWidget(m_status, 0, 1);
    kinds->addWidget(new QLabel(QStringLiteral("提醒方式："), this), 0, 2, Qt::AlignRight);
    m_kind = choice(this, QStringLiteral("kindChoice"), reminders::kKinds);
    kinds->addWidget(m_kind, 0, 3);
    kinds->setColumnStretch(1, 1);
    kinds->setColumnStretch(3, 1);
    lay->addLayout(kinds);

    m_group = new QGroupBox(kGroupTitles.first(), this);
    m_group->setObjectName(QStringLiteral("scheduleGroup"));
    auto *gl = new QVBoxLayout(m_group);
    // The pages are added in kind order: once, weekly, monthly, yearly, birthday. showKind()
    // selects a page by number alone, so a page inserted elsewhere would show the wrong fields.
    m_pages = new QStackedWidget(m_group);
    gl->addWidget(m_pages);

    auto *once = new QWidget(m_pages);
    auto *ol = new QHBoxLayout(once);
    ol->addWidget(new QLabel(QStringLiteral("提醒时间："), once));
    m_date = new DateInput(once);
    m_date->setObjectName(QStringLiteral("onceDate"));
    ol->addWidget(m_date);
    ol->addWidget(new QLabel(QStringLiteral("日提醒会员"), once));
    ol->addStretch();
    m_pages->addWidget(once);

    auto *weekly = new QWidget(m_pages);
    auto *wl = new QHBoxLayout(weekly);
    for (int i = 0; i < 7; ++i) {
        auto *c = new QCheckBox(kWeekdayNames[i], weekly);
        c->setObjectName(QStringLiteral("weekday%1").arg(i + 1));
        m_weekdays << c;
        wl->addWidget(c);
    }
    wl->addStretch();
    m_pages->addWidget(weekly);

    auto *monthly = new QWidget(m_pages);
    auto *mol = new QHBoxLayout(monthly);
    mol->addWidget(new QLabel(QStringLiteral("每月的"), monthly));
    m_monthDay = new QComboBox(monthly);
    m_monthDay->setObjectName(QStringLiteral("monthDay"));
    fillDays(m_monthDay, 31, 1);
    mol->addWidget(m_monthDay);
    mol->addWidget(new QLabel(QStringLiteral("号提醒会员"), monthly));
    mol->addStretch();
    m_pages->addWidget(monthly);

    auto *yearly = new QWidget(m_pages);
    auto *yl = new QHBoxLayout(yearly);
    yl->addWidget(new QLabel(QStringLiteral("每年的"), yearly));
    m_month = new QComboBox(yearly);
    m_month->setObjectName(QStringLiteral("yearMonth"));
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(two(m));
    yl->addWidget(m_month);
    yl->addWidget(new QLabel(QStringLiteral("月"), yearly));
    m_day = new QComboBox(yearly);
    m_day->setObjectName(QStringLiteral("yearDay"));
    // Filled by hand because the handler that follows the month is connected further down. The
    // month box stands on January here, which has 31 days.
    fillDays(m_day, 31, 1);
    yl->addWidget(m_day);
    yl->addWidget(new QLabel(QStringLiteral("号提醒会员"), yearly));
    yl->addStretch();
    m_pages->addWidget(yearly);

    auto *birthday = new QWidget(m_pages);
    auto *bl = new QHBoxLayout(birthday);
    bl->addWidget(new QLabel(QStringLiteral("今年生日："), birthday));
    m_birthday = new DateInput(birthday);
    m_birthday->setObjectName(QStringLiteral("birthdayDate"));
    m_birthday->setReadOnly(true);
    // Display only: the date comes from the member's record, and input() does not read this field.
    m_birthday->setEnabled(false);
    bl->addWidget(m_birthday);
    bl->addWidget(new QLabel(QStringLiteral("（由会员信息的出生日期生成）"), birthday));
    bl->addStretch();
    m_pages->addWidget(birthday);
    lay->addWidget(m_group);

    auto *texts = new QGridLayout;
    texts->addWidget(new QLabel(QStringLiteral("提醒内容："), this), 0, 0, Qt::AlignRight);
    m_content = formutil::lineEdit(this, QStringLiteral("contentEdit"), true);
    texts->addWidget(m_content, 0, 1);
    texts->addWidget(new QLabel(QStringLiteral("联系结果："), this), 1, 0, Qt::AlignRight);
    m_result = formutil::lineEdit(this, QStringLiteral("resultEdit"), true);
    texts->addWidget(m_result, 1, 1);
    lay->addLayout(texts);

    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));

    // The element type is spelled out because the widgets have different classes and the list
    // could not be deduced from them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_status, m_kind, m_date, m_monthDay, m_month, m_day, m_content,
                                                       m_result})
        formutil::enterMovesOn(w);
    for (QCheckBox *c : m_weekdays)
        formutil::enterMovesOn(c);

    // Built once and kept with the form; each search refills it through prepare().
    m_pick = new MemberPickList(m_ctx, this);
    connect(m_find, &QPushButton::clicked, this, &TtxnrForm::searchMember);
    connect(m_search, &QLineEdit::returnPressed, this, &TtxnrForm::searchMember);
    // While m_loading is set, the change comes from the form filling itself, so neither the
    // birthday warning nor a page switch may follow.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            kindChosen();
    });
    // The days follow the month, so no date can be chosen that no year has.
    connect(m_month, &QComboBox::currentIndexChanged, this, [this](int i) {
        // February has 29 days so that a leap day can be chosen. With day 31 selected, a change to
        // February selects 29, and going back to January keeps 29. The bound on i covers -1, which
        // the box reports when nothing is selected.
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        fillDays(m_day, days[qBound(0, i, 11)], m_day->currentIndex() + 1);
    });
    connect(ok, &QPushButton::clicked, this, &TtxnrForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(600, 430);
}

// Refills a day box with 01 up to count and selects keep, or the nearest day that exists: count 30
// with keep 31 selects 30, at index 29.
void TtxnrForm::fillDays(QComboBox *box, int count, int keep)
{
    // Clearing and adding items moves the current index, and listeners should not hear of those
    // passing values.
    const QSignalBlocker block(box);
    box->clear();
    for (int d = 1; d <= count; ++d)
        box->addItem(two(d));
    box->setCurrentIndex(qBound(1, keep, count) - 1);
}

// Puts the form in its state for a new reminder. A given card fixes the member, so the search is
// disabled and the focus starts on the status instead. prepareModify() also calls this first, to
// clear what an earlier use left behind.
void TtxnrForm::prepareAdd(const QString &card, const QString &name)
{
    // Keeps the index changes below from being taken for choices by the operator.
    m_loading = true;
    m_id.reset();
    m_birthdayRow = false;
    m_card = card;
    m_name = name;
    const bool fixed = !card.isEmpty();
    m_search->clear();
    m_search->setEnabled(!fixed);
    m_find->setEnabled(!fixed);
    m_cardLabel->setText(card);
    m_nameLabel->setText(name);
    m_status->setCurrentIndex(0);
    m_kind->setCurrentIndex(0);
    m_kind->setEnabled(true);
    const QDate today = QDate::currentDate();
    m_date->setDate(today);
    m_monthDay->setCurrentIndex(today.day() - 1);
    // The month goes before the day because changing it refills the day box. With February still
    // selected from before, the box would end at 29 and could not take a 31st.
    m_month->setCurrentIndex(today.month() - 1);
    m_day->setCurrentIndex(today.day() - 1);
    for (QCheckBox *c : m_weekdays)
        c->setChecked(false);
    m_content->clear();
    m_result->clear();
    m_loading = false;
    // The kind handler was held back while loading, so the page and title are brought into line
    // here.
    showKind();
    (fixed ? static_cast<QWidget *>(m_status) : m_search)->setFocus();
}

// Loads a stored reminder into the form. It returns false before touching a widget when the read
// fails or the reminder does not exist, and callers should then not run the dialog.
bool TtxnrForm::prepareModify(qint64 id)
{
    const QDate today = QDate::currentDate();
    std::optional<reminders::EventInput> e;
    if (!ui::guarded(this, [&] { e = reminders::readEvent(m_ctx.db, id, today); }) || !e)
        return false;
    // Resets the form first and then overwrites it. prepareAdd() ends with m_loading cleared and
    // with the search disabled for a known card, so the lines below set these again.
    prepareAdd(e->card, e->name);
    m_loading = true;
    m_id = id;
    m_search->setEnabled(true);
    m_find->setEnabled(true);
    m_status->setCurrentText(e->status);
    m_kind->setCurrentText(e->kind);
    const reminders::Schedule &s = e->schedule;
    // Kind 5 is the birthday reminder. Its kind box is locked so it cannot be turned into another
    // kind, and the flag lets kindChosen() accept it without the warning.
    m_birthdayRow = s.kind == 5;
    m_kind->setEnabled(!m_birthdayRow);
    m_date->setText(s.dateText);
    for (int i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(s.weekdays[i]);
    // Day numbers start at 1 and list positions at 0, so the 15th is item 14. input() adds the 1
    // back.
    m_monthDay->setCurrentIndex(s.monthDay - 1);
    m_month->setCurrentIndex(s.month - 1);
    // The day box already has the length of the month set above. A stored day beyond it is cut to
    // the last one: day 31 in February becomes item 28, which reads 29.
    m_day->setCurrentIndex(qMin(s.day, m_day->count()) - 1);
    m_birthday->setText(s.dateText);
    if (m_birthdayRow) {
        // The birthday belongs to the member: his record, not this dialog, changes it.
        m_search->setEnabled(false);
        m_find->setEnabled(false);
    }
    m_content->setText(e->content);
    m_result->setText(e->result);
    m_loading = false;
    showKind();
    return true;
}

// Shows the page and title for the selected kind. If the leading digit is 3, page 2 and the title
// 每月提醒 appear. The bounds keep a text with an unexpected digit inside the five pages.
void TtxnrForm::showKind()
{
    const int k = qBound(1, reminders::firstDigit(m_kind->currentText()), 5);
    m_pages->setCurrentIndex(k - 1);
    m_group->setTitle(kGroupTitles.at(k - 1));
}

// Runs when the operator changes the kind. Birthday reminders cannot be made by hand, so choosing
// kind 5 on any other reminder shows a warning and moves the box to its fourth entry.
void TtxnrForm::kindChosen()
{
    if (reminders::firstDigit(m_kind->currentText()) == 5 && !m_birthdayRow) {
        ui::warning(this, reminders::msg::kBirthdayIsAutomatic);
        // Without the flag, setting the index would call this method again from within itself.
        m_loading = true;
        m_kind->setCurrentIndex(3);
        m_loading = false;
    }
    showKind();
}

// Looks the typed text up as a card number and opens the pick list only when there is no exact
// match. prepare() must run first, since both ways use the rows it loads. Cancelling the list
// keeps the member chosen before.
void TtxnrForm::searchMember()
{
    m_pick->prepare(m_search->text());
    if (!m_pick->takeExact(m_search->text()) && m_pick->exec() != QDialog::Accepted)
        return;
    m_card = m_pick->card();
    m_name = m_pick->name();
    m_cardLabel->setText(m_card);
    m_nameLabel->setText(m_name);
    m_status->setFocus();
}

// Collects the form without checking it. Fields of the hidden pages are read too, and s.kind tells
// which of them belong to the reminder.
reminders::EventInput TtxnrForm::input() const
{
    reminders::EventInput in;
    // Empty for a new reminder and set for one opened by prepareModify().
    in.id = m_id;
    in.card = m_card;
    in.name = m_name;
    in.status = m_status->currentText();
    in.kind = m_kind->currentText();
    reminders::Schedule &s = in.schedule;
    s.kind = reminders::firstDigit(in.kind);
    s.dateText = m_date->text();
    for (int i = 0; i < 7; ++i)
        s.weekdays[i] = m_weekdays[i]->isChecked();
    s.monthDay = m_monthDay->currentIndex() + 1;
    s.month = m_month->currentIndex() + 1;
    s.day = m_day->currentIndex() + 1;
    in.content = m_content->text();
    in.result = m_result->text();
    return in;
}

// Closes the dialog only when the save succeeds. After a refusal it stays open with everything the
// operator typed.
void TtxnrForm::confirm()
{
    const reminders::EventInput in = input();
    if (formutil::runCommand(this, [&] { return reminders::saveEvent(m_ctx.db, in); }))
        accept();
}

// ---- due reminder -------------------------------------------------------------

TdqtxszForm::TdqtxszForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdqtxszForm"));
    setWindowTitle(QStringLiteral("到期提醒设置"));
    auto *outer = new QHBoxLayout(this);
    auto *main = new QVBoxLayout;
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("事件名称："), this), 0, 0, Qt::AlignRight);
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("eventName"));
    m_name->setMinimumWidth(200);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("到期时间："), this), 1, 0, Qt::AlignRight);
    m_date = new DateInput(this);
    m_date->setObjectName(QStringLiteral("dueDate"));
    grid->addWidget(m_date, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("备    注："), this), 2, 0, Qt::AlignRight | Qt::AlignTop);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("remarkEdit"));
    // Tab moves on to the next field instead of being typed into the remark.
    m_remark->setTabChangesFocus(true);
    m_remark->setFixedHeight(90);
    grid->addWidget(m_remark, 2, 1);
    main->addLayout(grid);
    auto *names = formutil::pushButton(this, QStringLiteral("设置提醒内容"), QStringLiteral("namesButton"), 0, false);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(names);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    main->addStretch();
    outer->addLayout(main);

    m_panel = new QGroupBox(QStringLiteral("事件名称"), this);
    m_panel->setObjectName(QStringLiteral("namesPanel"));
    auto *pl = new QVBoxLayout(m_panel);
    m_names = new QListWidget(m_panel);
    m_names->setObjectName(QStringLiteral("nameList"));
    // Clicks and keys do not start an edit here; addName() and editName() open the editor
    // themselves. This leaves the double click free for takeName().
    m_names->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl->addWidget(m_names, 1);
    auto *pg = new QGridLayout;
    const QStringList captions{QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除"),
                               QStringLiteral("确定"), QStringLiteral("关闭")};
    const QStringList objects{QStringLiteral("nameAdd"), QStringLiteral("nameEdit"), QStringLiteral("nameDelete"),
                              QStringLiteral("nameTake"), QStringLiteral("nameClose")};
    QList<QPushButton *> pb;
    // Captions and object names are matched by position, three buttons to a row: the fifth, index
    // 4, goes to row 1, column 1. The connections below also address the buttons by this order.
    for (int i = 0; i < captions.size(); ++i) {
        pb << formutil::pushButton(m_panel, captions[i], objects[i], 60, false);
        pg->addWidget(pb.last(), i / 3, i % 3);
    }
    pl->addLayout(pg);
    m_panel->setVisible(false);
    outer->addWidget(m_panel);

    formutil::enterMovesOn(m_name);
    formutil::enterMovesOn(m_date);
    connect(names, &QPushButton::clicked, this, &TdqtxszForm::togglePanel);
    connect(ok, &QPushButton::clicked, this, &TdqtxszForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pb[0], &QPushButton::clicked, this, &TdqtxszForm::addName);
    connect(pb[1], &QPushButton::clicked, this, &TdqtxszForm::editName);
    connect(pb[2], &QPushButton::clicked, this, &TdqtxszForm::deleteName);
    connect(pb[3], &QPushButton::clicked, this, &TdqtxszForm::takeName);
    connect(pb[4], &QPushButton::clicked, this, &TdqtxszForm::closePanel);
    connect(m_names, &QListWidget::itemDoubleClicked, this, &TdqtxszForm::takeName);
    // Sends the list's events through eventFilter() before the list handles them.
    m_names->installEventFilter(this);
}

bool TdqtxszForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the name list ends the typing, it does not close the dialog.
    if (watched == m_names && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Enter key and the one on the number pad count. Returning true stops the
        // key here, so it does not travel up to the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Refills the name box from the database and selects the given name. A name that is not found has
// index -1, which leaves the box without a selection; prepareModify() tests for that.
void TdqtxszForm::loadNames(const QString &select)
{
    QStringList names;
    ui::guarded(this, [&] { names = reminders::eventNames(m_ctx.db); });
    m_name->clear();
    m_name->addItems(names);
    m_name->setCurrentIndex(names.indexOf(select));
}

// Rebuilds the name list of the side panel from the database, dropping names typed there but not
// stored.
void TdqtxszForm::loadPanel()
{
    db::Rows rows;
    ui::guarded(this, [&] { rows = reminders::eventNameRows(m_ctx.db); });
    m_names->clear();
    for (int i = 0; i < rows.count(); ++i) {
        auto *item = new QListWidgetItem(rows.text(i, "事件名称"), m_names);
        // The record number travels with the item. An item without one has not been stored yet,
        // and deleteName() and takeName() tell the two apart by this.
        item->setData(Qt::UserRole, rows.value(i, "编号"));
        // List items are not editable by default, and editItem() would then open no editor.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// Clears the dialog for a new due reminder of the given member. The card is only kept here, for
// confirm() to pass on.
void TdqtxszForm::prepareAdd(const QString &card)
{
    m_id.reset();
    m_card = card;
    loadNames(QString());
    m_date->setDate(QDate::currentDate());
    m_remark->clear();
    m_panel->setVisible(false);
    m_name->setFocus();
}

// Loads a stored due reminder. It returns false and leaves the dialog as it was when the read
// fails or the reminder does not exist.
bool TdqtxszForm::prepareModify(qint64 id)
{
    std::optional<reminders::DueInput> d;
    if (!ui::guarded(this, [&] { d = reminders::readDue(m_ctx.db, id); }) || !d)
        return false;
    m_id = id;
    m_card = d->card;
    loadNames(d->name);
    // loadNames() has just left the box without a selection if the name is missing from the list.
    // The name is then added to this box only; the stored list of names is not changed.
    if (m_name->currentIndex() < 0 && !d->name.isEmpty()) {
        // A name no longer in the list stays the reminder's own.
        m_name->addItem(d->name);
        m_name->setCurrentIndex(m_name->count() - 1);
    }
    m_date->setText(d->dateText);
    m_remark->setPlainText(d->remark);
    m_panel->setVisible(false);
    m_name->setFocus();
    return true;
}

void TdqtxszForm::confirm()
{
    reminders::DueInput in;
    in.id = m_id;
    in.card = m_card;
    // A box without a selection gives an empty name, and it is left to saveDue() to judge it.
    in.name = m_name->currentIndex() >= 0 ? m_name->currentText() : QString();
    in.dateText = m_date->text();
    in.remark = m_remark->toPlainText();
    if (formutil::runCommand(this, [&] { return reminders::saveDue(m_ctx.db, in); }))
        accept();
}

// Opens or closes the side panel. Opening reads the names afresh, so the panel starts from what is
// stored.
void TdqtxszForm::togglePanel()
{
    if (m_panel->isVisible()) {
        m_panel->setVisible(false);
        return;
    }
    loadPanel();
    m_panel->setVisible(true);
    // The dialog has to grow to make room for the panel beside the fields.
    adjustSize();
}

// Adds an empty line and opens its editor at once. The item carries no record number, so
// takeName() passes it on as a new name.
void TdqtxszForm::addName()
{
    auto *item = new QListWidgetItem(QString(), m_names);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_names->setCurrentItem(item);
    m_names->editItem(item);
}

// Changes the text in the list only; the record number stays with the item, so takeName() can
// match the new text to its old record.
void TdqtxszForm::editName()
{
    if (QListWidgetItem *item = m_names->currentItem())
        m_names->editItem(item);
}

// Removes the current name. A stored one is deleted from the database first, and if that fails its
// line stays in the list; one that was never stored just leaves the list.
void TdqtxszForm::deleteName()
{
    QListWidgetItem *item = m_names->currentItem();
    if (!item)
        return;
    const QVariant id = item->data(Qt::UserRole);
    // Only the deletion is stored now; names being typed wait for "确定".
    if (id.isValid() && !ui::guarded(this, [&] { reminders::deleteEventName(m_ctx.db, id.toLongLong()); }))
        return;
    // takeItem() hands the item over to the caller, so it must be deleted here.
    delete m_names->takeItem(m_names->row(item));
    // Refreshes the name box and keeps its selection if that name still exists. If it was the one
    // just deleted, the box ends up with nothing selected.
    loadNames(m_name->currentText());
}

// Stores the whole name list, then puts the current name into the reminder's name box and closes
// the panel. It serves both the panel's 确定 button and a double click.
void TdqtxszForm::takeName()
{
    // An edit in progress ends with what was typed, whether or not the
    // editor still has the focus.
    if (QWidget *editor = m_names->indexWidget(m_names->currentIndex())) {
        QAbstractItemDelegate *delegate = m_names->itemDelegateForIndex(m_names->currentIndex());
        // Writes the typed text into the item. This must come before the editor is closed, and
        // both before the loop below, which reads the texts from the items.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    QList<reminders::NameRow> rows;
    for (int i = 0; i < m_names->count(); ++i) {
        const QListWidgetItem *it = m_names->item(i);
        const QVariant id = it->data(Qt::UserRole);
        // A name with a record number updates that record, and one without goes in as new.
        rows.append({id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt, it->text()});
    }
    const QString chosen = m_names->currentItem() ? m_names->currentItem()->text().trimmed() : QString();
    // On failure the panel stays open with its names, so nothing typed is lost.
    if (!ui::guarded(this, [&] { reminders::saveEventNames(m_ctx.db, rows); }))
        return;
    // With no current line, or a blank one, the name box keeps its former choice. That text is
    // read before loadNames() clears the box.
    loadNames(chosen.isEmpty() ? m_name->currentText() : chosen);
    m_panel->setVisible(false);
    m_date->setFocus();
}

// Hides the panel without storing anything. Typed names are gone at the next opening, since
// togglePanel() reloads the list.
void TdqtxszForm::closePanel() { m_panel->setVisible(false); }

// ---- filter ---------------------------------------------------------------------

TtxnrglForm::TtxnrglForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TtxnrglForm"));
    setWindowTitle(QStringLiteral("提醒内容过滤"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_from = new DateInput(this);
    m_from->setObjectName(QStringLiteral("filterFrom"));
    m_to = new DateInput(this);
    m_to->setObjectName(QStringLiteral("filterTo"));
    // confirm() passes the position, not the text, of this list and the next: 0 is everything, 1
    // is 未联系, 2 is 已联系. Reordering the entries would change what the filter selects.
    m_status = choice(this, QStringLiteral("filterStatus"),
                      {QStringLiteral("全部"), QStringLiteral("未联系"), QStringLiteral("已联系")});
    // After the entry for everything, the positions match the kind numbers: 1 for 一次性 up to 5 for
    // 生日提醒.
    m_kind = choice(this, QStringLiteral("filterKind"),
                    {QStringLiteral("全部"), QStringLiteral("一次性"), QStringLiteral("每周"), QStringLiteral("每月"),
                     QStringLiteral("每年"), QStringLiteral("生日提醒")});
    const QList<QPair<QString, QWidget *>> rows{{QStringLiteral("起始日期："), m_from},
                                                {QStringLiteral("截止日期："), m_to},
                                                {QStringLiteral("提醒状态："), m_status},
                                                {QStringLiteral("提醒方式："), m_kind}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, this), i, 0, Qt::AlignRight);
        grid->addWidget(rows[i].second, i, 1);
        formutil::enterMovesOn(rows[i].second);
    }
    lay->addLayout(grid);
    auto *ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirmButton"), 80, false);
    auto *cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("cancelButton"), 80, false);
    lay->addLayout(formutil::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TtxnrglForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts with a range of one day, from today to today, and no restriction on status or kind.
void TtxnrglForm::prepare(const QDate &today)
{
    m_from->setDate(today);
    m_to->setDate(today);
    m_status->setCurrentIndex(0);
    m_kind->setCurrentIndex(0);
    m_from->setFocus();
}

void TtxnrglForm::confirm()
{
    // Filled by position, so the order must follow the members of FilterInput. The dates go in as
    // typed text.
    const reminders::FilterInput f{m_from->text(), m_to->text(), m_status->currentIndex(), m_kind->currentIndex()};
    // Rebuilds the stored event list. The dialog shows no rows itself; the page that opened it
    // reads the list once the dialog is accepted.
    if (formutil::runCommand(this, [&] { return reminders::rebuildFiltered(m_ctx.db, f); }))
        accept();
}

// ---- due-reminder view ------------------------------------------------------------

TdqtxForm::TdqtxForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TdqtxForm"));
    setWindowTitle(QStringLiteral("到期提醒查看"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_today = new QRadioButton(QStringLiteral("当天到期提醒"), this);
    m_today->setObjectName(QStringLiteral("todayChoice"));
    m_query = new QRadioButton(QStringLiteral("查询"), this);
    m_query->setObjectName(QStringLiteral("queryChoice"));
    m_days = formutil::lineEdit(this, QStringLiteral("viewerDays"));
    formutil::digitsOnly(m_days, 4);
    formutil::fallbackWhenEmpty(m_days, QStringLiteral("0"));
    m_days->setMaximumWidth(60);
    m_text = formutil::lineEdit(this, QStringLiteral("viewerText"), true);
    m_text->setMaximumWidth(180);
    auto *view = formutil::pushButton(this, QStringLiteral("查看"), QStringLiteral("viewButton"), 70, false);
    auto *print = formutil::pushButton(this, QStringLiteral("打印"), QStringLiteral("printButton"), 70, false);
    row->addWidget(m_today);
    row->addWidget(m_query);
    row->addWidget(m_days);
    row->addWidget(new QLabel(QStringLiteral("天内到期的提醒"), this));
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("会员卡号或会员姓名："), this));
    row->addWidget(m_text);
    row->addWidget(view);
    row->addWidget(print);
    row->addStretch();
    lay->addLayout(row);
    m_model = new RowsModel(this);
    m_model->setFormat(QStringLiteral("提醒时间"), RowsModel::Format::Date);
    m_list = listOf(this, QStringLiteral("dueViewerList"), m_model);
    lay->addWidget(m_list, 1);

    // Today's choice means 0 days, so the field is set to 0 and locked, and the other choice
    // unlocks it. The two buttons exclude each other, so listening to one covers both.
    connect(m_today, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_days->setText(QStringLiteral("0"));
        formutil::setLocked(m_days, on);
    });
    connect(m_days, &QLineEdit::returnPressed, this, &TdqtxForm::view);
    connect(m_text, &QLineEdit::returnPressed, this, &TdqtxForm::view);
    connect(view, &QPushButton::clicked, this, &TdqtxForm::view);
    connect(print, &QPushButton::clicked, this, &TdqtxForm::print);
    view->setAutoDefault(false);
    resize(1000, 560);
}

// Sets the dialog back to today's reminders with no search text and loads the list, so it opens
// already filled.
void TdqtxForm::prepare()
{
    m_query->setChecked(true);  // so that the next line toggles
    m_today->setChecked(true);
    m_text->clear();
    view();
}

// Reads the reminders due within the entered days that fit the search text. If the read fails or
// the input is refused, the method returns early and the former rows stay.
void TdqtxForm::view()
{
    reminders::ViewerResult r;
    const reminders::ViewerInput in{m_days->text(), m_text->text()};
    if (!ui::guarded(this, [&] { r = reminders::dueWithin(m_ctx.db, QDate::currentDate(), in); }))
        return;
    if (!ui::present(this, r.outcome))
        return;
    // Shows the number the result came back with, in place of what was typed.
    m_days->setText(QString::number(r.days));
    m_model->setRows(r.rows);
    formutil::fitColumns(m_list);
}

// Prints from the rows now in the list without a new query, so days or text changed since the last
// view() have no effect on the paper.
void TdqtxForm::print() { report::preview(reminders::dueReport(*m_model, QDateTime::currentDateTime()), this); }

namespace reminders {

// Builds the printable list from the rows the model shows, in their order, with a fixed set of
// columns. The print time is passed in, so the result depends only on the arguments.
report::Document dueReport(const RowsModel &model, const QDateTime &printedAt)
{
    report::Document d = report::a4List(QStringLiteral("到期提醒统计"), false);
    d.title << report::Line::centred(QStringLiteral("到期提醒统计"), 16, true) << report::Line::space(2)
            << report::Line::leftRight(QString(), QStringLiteral("打印时间：") +
                                                      printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            << report::Line::space(1);
    const QStringList fields{QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("提醒名称"),
                             QStringLiteral("提醒时间"), QStringLiteral("联系电话"), QStringLiteral("联系地址"),
                             QStringLiteral("提醒备注")};
    QList<int> cols;
    for (const QString &f : fields) {
        // Looked up once per field instead of once per cell. A field the model lacks gives a
        // negative index and still gets its heading.
        cols << model.columnIndex(f);
        d.columns << report::Column{f, 0, Qt::AlignLeft};
    }
    for (int shown = 0; shown < model.shownCount(); ++shown) {
        // displayText() is addressed by source row, so the shown position is translated first;
        // otherwise a filtered list would print the wrong records.
        const int src = model.sourceRow(shown);
        QStringList row;
        // A missing column yields an empty cell, which keeps the cells in step with the headings.
        for (int c : cols)
            row << (c >= 0 ? model.displayText(src, c) : QString());
        d.rows << row;
    }
    d.summary << report::Line::left(QStringLiteral("记录数：") + QString::number(model.shownCount()), 0, true);
    return d;
}

}  // namespace reminders

// ---- daily window ------------------------------------------------------------------

TmrtxForm::TmrtxForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TmrtxForm"));
    setWindowTitle(QStringLiteral("每日提醒"));
    auto *outer = new QHBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("blinkPicture"));
    m_picture->setPixmap(bellPicture(96));
    m_picture->setFixedSize(110, 110);
    m_picture->setAlignment(Qt::AlignCenter);
    // Blinking hides the bell; its place stays, so the lists do not jump under the pointer.
    QSizePolicy keepPlace = m_picture->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_picture->setSizePolicy(keepPlace);
    auto *side = new QVBoxLayout;
    side->addWidget(m_picture);
    side->addStretch();
    outer->addLayout(side);

    auto *lay = new QVBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("dailyTabs"));
    m_due = new RowsModel(this);
    m_due->setFormat(QStringLiteral("提醒时间"), RowsModel::Format::Date);
    m_dueList = listOf(m_tabs, QStringLiteral("dailyDueList"), m_due);
    m_events = new RowsModel(this);
    m_eventList = listOf(m_tabs, QStringLiteral("dailyEventList"), m_events);
    // A salon with many low balances: columns fitted from the first rows.
    for (QTableView *v : {m_dueList, m_eventList})
        v->horizontalHeader()->setResizeContentsPrecision(200);
    // The tab order matters: prepare() picks the opening tab and currentModel() picks the list by
    // these positions, 0 for due reminders, 1 for events, 2 for bookings.
    m_tabs->addTab(m_dueList, QStringLiteral("到期提醒"));
    m_tabs->addTab(m_eventList, QStringLiteral("事件提醒"));
    m_bookings = new RowsModel(this);
    m_bookingList = listOf(m_tabs, QStringLiteral("dailyBookingList"), m_bookings);
    m_tabs->addTab(m_bookingList, QStringLiteral("今日预约"));
    lay->addWidget(m_tabs, 1);
    auto *bottom = new QHBoxLayout;
    m_keep = new QCheckBox(QStringLiteral("每次软件启动显示本窗口"), this);
    m_keep->setObjectName(QStringLiteral("keepCheck"));
    bottom->addWidget(m_keep);
    bottom->addStretch();
    auto *close = formutil::pushButton(this, QStringLiteral("关闭"), QStringLiteral("closeButton"), 80, false);
    auto *exportButton = formutil::pushButton(this, QStringLiteral("导出"), QStringLiteral("exportButton"), 80, false);
    auto *sms = formutil::pushButton(this, QStringLiteral("短信"), QStringLiteral("smsButton"), 80, false);
    bottom->addWidget(exportButton);
    bottom->addWidget(sms);
    bottom->addWidget(close);
    lay->addLayout(bottom);
    outer->addLayout(lay, 1);

    m_blink = new QTimer(this);
    m_blink->setInterval(600);
    // Each tick flips the picture, so a full blink takes two ticks, 1.2 seconds.
    connect(m_blink, &QTimer::timeout, this, [this] { m_picture->setVisible(!m_picture->isVisible()); });
    connect(close, &QPushButton::clicked, this, &TmrtxForm::closeWindow);
    connect(exportButton, &QPushButton::clicked, this, &TmrtxForm::exportList);
    connect(sms, &QPushButton::clicked, this, &TmrtxForm::sendSms);
    resize(900, 480);
}

// Gathers the day's reminders and bookings and decides whether the window is worth opening. It
// returns false, with the lists untouched, when a read fails or there is nothing to show;
// otherwise the lists are filled and the bell is blinking.
bool TmrtxForm::prepare(const QDate &today)
{
    reminders::Daily d;
    db::Rows bookings;
    bool on = false;
    if (!ui::guarded(this, [&] {
            d = reminders::buildDaily(m_ctx.db, today);
            // Optional hook: while it is not set, the day counts as having no bookings.
            if (bookingsOfDay)
                bookings = bookingsOfDay(today);
            // Reminders can open the window by themselves through d.show. Bookings alone open it
            // only if the daily setting is on, and that setting is read only when it decides the
            // matter.
            on = d.show || (!bookings.isEmpty() && reminders::loadSettings(m_ctx.db).daily);
        }) ||
        !on)
        return false;
    m_due->setRows(d.due);
    m_events->setRows(d.events);
    m_bookings->setRows(bookings);
    m_keep->setChecked(true);
    // Opens on the first tab with something in it. No due reminders but two bookings and no events
    // gives tab 2; if all three are empty, it is tab 1.
    m_tabs->setCurrentIndex(!d.due.isEmpty() ? 0 : !d.events.isEmpty() || bookings.isEmpty() ? 1 : 2);
    formutil::fitColumns(m_dueList);
    formutil::fitColumns(m_eventList);
    formutil::fitColumns(m_bookingList);
    // The last run may have stopped while the bell was hidden.
    m_picture->setVisible(true);
    m_blink->start();
    return true;
}

// Opens the window only when prepare() finds a reason to, so it can be called on a day with
// nothing to tell.
void TmrtxForm::run(const QDate &today)
{
    if (prepare(today))
        exec();
}

// accept() and reject() both end here, as does closing by the title bar, so the timer stops
// whichever way the window goes.
void TmrtxForm::done(int r)
{
    m_blink->stop();
    QDialog::done(r);
}

// Stores whether the window should appear at the next start, then empties the lists and closes. If
// the setting cannot be saved, the window stays open. Only the 关闭 button comes through here;
// Escape or the title bar closes without storing the choice.
void TmrtxForm::closeWindow()
{
    const bool keep = m_keep->isChecked();
    if (!ui::guarded(this, [&] { reminders::keepDailyWindow(m_ctx.db, keep); }))
        return;
    m_due->setRows({});
    m_events->setRows({});
    m_bookings->setRows({});
    accept();
}

// Returns the model of the open tab and sets view to its table. The pointer is written without a
// test, so callers must pass a valid one.
RowsModel *TmrtxForm::currentModel(QTableView **view) const
{
    const int i = m_tabs->currentIndex();
    *view = i == 0 ? m_dueList : i == 1 ? m_eventList : m_bookingList;
    return i == 0 ? m_due : i == 1 ? m_events : m_bookings;
}

// Exports the open tab only, under a name that ends in the tab's caption, such as 每日提醒-到期提醒.
void TmrtxForm::exportList()
{
    QTableView *view = nullptr;
    RowsModel *m = currentModel(&view);
    exporting::exportWithDialog(this, *m, view, QStringLiteral("每日提醒-") + m_tabs->tabText(m_tabs->currentIndex()));
}

void TmrtxForm::sendSms()
{
    QTableView *view = nullptr;
    const RowsModel *m = currentModel(&view);
    db::Rows shown;
    // The columns are copied along with the rows, so that telephones() can still find its values
    // by column name.
    shown.columns = m->rows().columns;
    for (int i = 0; i < m->shownCount(); ++i)
        shown.rows << m->rows().row(m->sourceRow(i));
    // Without an opener the button does nothing. The numbers come from the rows shown in the open
    // tab, not from all three lists.
    if (smsOpener)
        smsOpener(reminders::telephones(shown));
}
