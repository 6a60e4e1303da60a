/*
 * Runs the appointment screens: a settings box, a modal booking dialog, and a page showing one day
 * for all columns or one employee's week. The page holds the chosen day; reload turns it into
 * columns and bookings for the grid, whose signals come back as commands on the current cell.
 * Commands write through the database functions, and the change watcher then refreshes the book,
 * or marks it dirty while hidden. The page keeps one dialog, which runNew or runOpen must refill
 * on each use, because m_open decides whether confirm makes or changes a booking. Timers move the
 * time line and send due reminders.
 */
#include "appointments/AppointmentForms.h"

#include "appointments/BookGrid.h"
#include "appointments/BookingSms.h"
#include "sms/Gateway.h"
#include "consumption/BillForm.h"
#include "core/AppContext.h"
#include "core/ChangeWatch.h"
#include "core/FormUtil.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Schema.h"
#include "members/MemberActions.h"
#include "members/MemberPasswordForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace appointments;

namespace {

// Builds one legend label with the same colour functions the grid offers for a state, so that the
// legend follows any change made there.
QLabel *swatch(const QString &state, QWidget *parent)
{
    auto *l = new QLabel(state, parent);
    const QColor c = BookGrid::stateColour(state);
    // The two-argument arg fills %1 with the light fill and both %2 places with the strong colour
    // in one pass.
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-left: 5px solid %2;"
                                    " padding: 1px 8px; border-radius: 3px; color: #4a2340; }")
                         .arg(BookGrid::stateFill(state).name(), c.name()));
    l->setObjectName(QStringLiteral("legend_") + state);
    return l;
}

}  // namespace

// ---- 预约设置 ----------------------------------------------------------------

AppointmentSettingsBox::AppointmentSettingsBox(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppointmentSettingsBox"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(QStringLiteral("预约设置："), this);
    outer->addWidget(box);
    auto *g = new QGridLayout(box);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(10);
    // Used for the times, the step and the hour; the width cap keeps these short fields from
    // stretching in their rows.
    auto small = [&](const QString &name) {
        QLineEdit *e = formutil::lineEdit(box, name);
        e->setMaximumWidth(70);
        return e;
    };
    m_open = small(QStringLiteral("yykssj"));
    m_close = small(QStringLiteral("yyjssj"));
    m_step = small(QStringLiteral("yysjjg"));
    formutil::digitsOnly(m_step, 3);
    auto *hours = new QHBoxLayout;
    hours->addWidget(new QLabel(QStringLiteral("营业开始时间"), box));
    hours->addWidget(m_open);
    hours->addSpacing(12);
    hours->addWidget(new QLabel(QStringLiteral("营业结束时间"), box));
    hours->addWidget(m_close);
    hours->addSpacing(12);
    hours->addWidget(new QLabel(QStringLiteral("预约时间间隔"), box));
    hours->addWidget(m_step);
    hours->addWidget(new QLabel(QStringLiteral("分钟"), box));
    hours->addStretch();
    g->addLayout(hours, 0, 0, 1, 2);
    m_sms = new QCheckBox(QStringLiteral("预约短信提醒"), box);
    m_sms->setObjectName(QStringLiteral("yydxtx"));
    m_hour = small(QStringLiteral("txsd"));
    formutil::digitsOnly(m_hour, 2);
    auto *smsRow = new QHBoxLayout;
    smsRow->addWidget(m_sms);
    smsRow->addSpacing(12);
    smsRow->addWidget(new QLabel(QStringLiteral("预约前一天"), box));
    smsRow->addWidget(m_hour);
    smsRow->addWidget(new QLabel(QStringLiteral("点发送"), box));
    smsRow->addStretch();
    g->addLayout(smsRow, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("短信模板："), box), 2, 0);
    m_template = formutil::lineEdit(box, QStringLiteral("dxmb"), true);
    m_template->setToolTip(QStringLiteral("可用字段：{姓名} {日期} {时间} {项目}"));
    g->addWidget(m_template, 2, 1);
    auto *ok = formutil::pushButton(box, QStringLiteral("确定"), QStringLiteral("saveAppointmentSettings"), 90);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    g->addLayout(row, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    connect(ok, &QPushButton::clicked, this, &AppointmentSettingsBox::save);
    // The box re-reads on each settings commit, its own included, so after a save the fields show
    // what was stored rather than what was typed.
    changes::watch(ctx.db.changes(), this, changes::kinds({Changes::Kind::Settings}), [this] { load(); });
    load();
}

// Fills the fields from the stored settings. With no open database, or when the read fails, s
// keeps its default values and those are shown instead.
void AppointmentSettingsBox::load()
{
    Settings s;
    if (m_ctx.db.isOpen())
        ui::guarded(this, [&] { s = readSettings(m_ctx.db); });
    // Times are held as minutes since midnight and shown through timeText; 9:30, for example, is
    // held as 570.
    m_open->setText(timeText(s.open));
    m_close->setText(timeText(s.close));
    m_step->setText(QString::number(s.step));
    m_sms->setChecked(s.sms);
    m_hour->setText(QString::number(s.smsHour));
    m_template->setText(s.smsTemplate);
}

// Hands the fields over as typed. Nothing is parsed here: turning the texts into times and numbers
// is left to saveSettings, and runCommand deals with its outcome.
void AppointmentSettingsBox::save()
{
    const SettingsInput in{m_open->text(), m_close->text(), m_step->text(), m_sms->isChecked(), m_hour->text(),
                           m_template->text()};
    formutil::runCommand(this, [&] { return saveSettings(m_ctx.db, m_ctx.currentOperator, in); });
}

// ---- 预约登记 ----------------------------------------------------------------

TyydjForm::TyydjForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    // Builds the widgets and their connections only. The lists stay empty until fillLists runs,
    // which runNew and runOpen do at each opening.
    setObjectName(QStringLiteral("TyydjForm"));
    setWindowTitle(QStringLiteral("预约登记"));
    auto *lay = new QVBoxLayout(this);

    auto *who = new QGroupBox(QStringLiteral("预约客户"), this);
    auto *wf = new QFormLayout(who);
    m_number = new QLabel(who);
    m_number->setObjectName(QStringLiteral("numberValue"));
    m_state = new QLabel(who);
    m_state->setObjectName(QStringLiteral("stateValue"));
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_number);
    numberRow->addStretch();
    numberRow->addWidget(m_state);
    wf->addRow(QStringLiteral("预约编号："), numberRow);
    m_card = formutil::lineEdit(who, field::card);
    // Enter in this field accepts a card number or a telephone number; an empty field means a
    // walk-in customer.
    m_card->setPlaceholderText(QStringLiteral("回车键确认会员卡号或联系电话，散客不填"));
    wf->addRow(QStringLiteral("会员卡号："), m_card);
    m_name = formutil::lineEdit(who, field::name, true);
    wf->addRow(QStringLiteral("姓名："), m_name);
    m_telephone = formutil::lineEdit(who, field::telephone);
    wf->addRow(QStringLiteral("联系电话："), m_telephone);
    lay->addWidget(who);

    auto *what = new QGroupBox(QStringLiteral("预约内容"), this);
    auto *g = new QGridLayout(what);
    g->addWidget(new QLabel(QStringLiteral("预约项目："), what), 0, 0, Qt::AlignTop);
    m_services = new QListWidget(what);
    m_services->setObjectName(field::services);
    m_services->setMinimumHeight(130);
    g->addWidget(m_services, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("员工："), what), 1, 0);
    m_employee = new QComboBox(what);
    m_employee->setObjectName(field::employee);
    g->addWidget(m_employee, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("预约日期："), what), 1, 2);
    m_date = formutil::dateEdit(what, field::date);
    g->addWidget(m_date, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("开始时间："), what), 2, 0);
    m_start = new QComboBox(what);
    m_start->setObjectName(field::start);
    g->addWidget(m_start, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("结束时间："), what), 2, 2);
    m_end = new QLabel(what);
    m_end->setObjectName(QStringLiteral("endValue"));
    g->addWidget(m_end, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("备注："), what), 3, 0);
    m_remark = formutil::lineEdit(what, QStringLiteral("bz"), true);
    g->addWidget(m_remark, 3, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    lay->addWidget(what);

    m_ok = formutil::pushButton(this, QStringLiteral("确定"), QStringLiteral("confirm"), 90);
    m_cancel = formutil::pushButton(this, QStringLiteral("取消"), QStringLiteral("close"), 90);
    m_ok->setDefault(true);
    lay->addLayout(formutil::buttonRow({m_ok, m_cancel}));

    connect(m_ok, &QPushButton::clicked, this, &TyydjForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The end time is derived, never entered: a tick or a new start time recalculates it.
    connect(m_services, &QListWidget::itemChanged, this, [this] { showEnd(); });
    connect(m_start, &QComboBox::currentIndexChanged, this, [this] { showEnd(); });
    // textEdited comes only from typing, not from setText, so the lookup and runOpen can fill in a
    // card without setting off this handler.
    connect(m_card, &QLineEdit::textEdited, this, [this](const QString &t) {
        // A typed card stands until it is looked up; the walk-in fields open when it is emptied.
        if (t.trimmed().isEmpty())
            setWalkInFields(true);
    });
    // lookupCard places the focus itself: on the name for a walk-in, on the services for a member
    // it has found.
    formutil::enterRuns(m_card, [this] { lookupCard(); });
    formutil::enterMovesFocus(this);
    // Space ticks a service, Enter goes on to the employee.
    formutil::enterMovesOn(m_services);
    setMinimumWidth(460);
}

// Refills the employees, services and start times from the database, so that a dialog used again
// shows the present settings and catalogue. All ticks are lost here, so callers choose services
// and start time afterwards.
void TyydjForm::fillLists(const QDate &date)
{
    ui::guarded(this, [&] {
        // Kept in a member because showEnd needs the step and the closing time long after this
        // read.
        m_settings = readSettings(m_ctx.db);
        m_catalogue = catalogue(m_ctx.db);
        // The names are read before the combo box is cleared, so a failed read leaves the earlier
        // list in place.
        const QStringList people = columns(m_ctx.db);
        m_employee->clear();
        // 不指定 first: a booking for anybody is the most common at the desk.
        m_employee->addItem(kAnyone);
        for (const QString &p : people)
            if (p != kAnyone)
                m_employee->addItem(p);
    });
    // Without the blocker, itemChanged would run showEnd again and again while the list is only
    // half filled.
    const QSignalBlocker block(m_services);
    m_services->clear();
    for (const Service &s : m_catalogue) {
        auto *item = new QListWidgetItem(QStringLiteral("%1  %2（%3分钟）").arg(s.number, s.name).arg(s.minutes),
                                         m_services);
        // UserRole carries the service number for chosenServices and chooseServices, the next role
        // its minutes for showEnd. The visible text is never parsed back.
        item->setData(Qt::UserRole, s.number);
        item->setData(Qt::UserRole + 1, s.minutes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so the unticked state has
        // to be set explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    // Adding the first entry to an empty combo box changes its current index, which would call
    // showEnd too early.
    const QSignalBlocker blockStart(m_start);
    m_start->clear();
    // Each entry holds its minutes as data, so runNew and runOpen can find a slot with findData
    // whatever its text looks like.
    for (int t : slotStarts(m_settings))
        m_start->addItem(timeText(t), t);
    m_date->setDate(date);
}

// Collects the numbers of the ticked services in list order, not in the order they were ticked.
QStringList TyydjForm::chosenServices() const
{
    QStringList out;
    for (int i = 0; i < m_services->count(); ++i)
        if (m_services->item(i)->checkState() == Qt::Checked)
            out << m_services->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Ticks exactly the services named and unticks the rest, so ticks left from before cannot mix with
// the new choice.
void TyydjForm::chooseServices(const QStringList &numbers)
{
    for (int i = 0; i < m_services->count(); ++i) {
        QListWidgetItem *item = m_services->item(i);
        item->setCheckState(numbers.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    // Called explicitly because itemChanged comes only for items whose tick really changes; with
    // none changed the end time would stay old.
    showEnd();
}

// Adds up the minutes of the ticked services and shows when the booking would end. Starting at
// 10:00 (600) with services of 60 and 30 minutes gives 600 + 90 = 690, shown as 11:30 with the 90
// minutes in total.
void TyydjForm::showEnd()
{
    int minutes = 0;
    for (int i = 0; i < m_services->count(); ++i)
        if (m_services->item(i)->checkState() == Qt::Checked) {
            const int m = m_services->item(i)->data(Qt::UserRole + 1).toInt();
            // A service without a duration counts as one booking step; with a step of 30, services
            // of 60 and 0 minutes make 90.
            minutes += m > 0 ? m : m_settings.step;
        }
    const auto start = parseTime(m_start->currentText());
    // Without a readable start or a ticked service there is no end to work out, so a dash is
    // shown.
    if (!start || minutes == 0) {
        m_end->setText(QStringLiteral("—"));
        return;
    }
    const int end = *start + minutes;
    m_end->setText(timeText(end) + QStringLiteral("（共%1分钟）").arg(minutes));
    // Red marks an end after closing time; an end exactly at closing stays plain, and the empty
    // style takes the red away again. This is only a hint: confirm does not look at it.
    m_end->setStyleSheet(end > m_settings.close ? QStringLiteral("color: #c0392b;") : QString());
}

// Switches between a walk-in, whose name and telephone are typed, and a member, whose fields are
// locked because they come from the card. Turning the walk-in fields on also empties them, so
// callers must set name and telephone after this call, not before.
void TyydjForm::setWalkInFields(bool walkIn)
{
    formutil::setLocked(m_name, !walkIn);
    formutil::setLocked(m_telephone, !walkIn);
    if (walkIn) {
        m_name->clear();
        m_telephone->clear();
    }
}

// Resolves the typed card or telephone number to a customer. An empty field or the reserved
// walk-in card number goes back to walk-in entry without a query.
void TyydjForm::lookupCard()
{
    const QString typed = m_card->text().trimmed();
    if (typed.isEmpty() || typed == schema::kWalkInCard) {
        m_card->clear();
        setWalkInFields(true);
        m_name->setFocus();
        return;
    }
    consumption::Lookup l;
    if (!ui::guarded(this, [&] { l = consumption::lookup(m_ctx.db, typed); }))
        return;
    // Nobody was found for the text: the outcome is shown and the text selected, so the next
    // keystroke replaces it.
    if (!l.customer) {
        ui::present(this, l.outcome);
        m_card->selectAll();
        return;
    }
    // The customer exists but the card cannot be used, so the member's details are not taken over.
    if (!l.customer->usable()) {
        ui::warning(this, msg::kCardUnusable);
        m_card->selectAll();
        return;
    }
    // The text may have been a telephone number; from here on the field holds the real card
    // number, which input passes on.
    m_card->setText(l.customer->card);
    setWalkInFields(false);
    m_name->setText(l.customer->name);
    m_telephone->setText(l.customer->telephone);
    m_services->setFocus();
}

// Opens the dialog for a new booking and returns true only when it was saved. An empty employee
// means anybody; start is in minutes since midnight.
bool TyydjForm::runNew(const QString &employee, const QDate &date, int start)
{
    // An empty m_open makes confirm create a booking; a value left from an earlier runOpen would
    // make it change that booking instead.
    m_open.reset();
    m_saved.clear();
    fillLists(date);
    m_number->setText(QStringLiteral("（保存时生成）"));
    m_state->setText(state::kBooked);
    m_state->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(BookGrid::stateColour(state::kBooked).name()));
    // The dialog is used again, and runOpen may have disabled the groups for a closed booking.
    for (QGroupBox *g : findChildren<QGroupBox *>())
        g->setEnabled(true);
    m_card->clear();
    setWalkInFields(true);
    m_remark->clear();
    m_employee->setCurrentText(employee.isEmpty() ? kAnyone : employee);
    // findData gives -1 for a time that is not in the list; qMax turns that into the first slot,
    // so a start is chosen as long as there are slots.
    m_start->setCurrentIndex(qMax(0, m_start->findData(start)));
    // Needed even after setting the index: choosing the entry that is already current sends no
    // signal.
    showEnd();
    m_ok->setEnabled(true);
    m_card->setFocus();
    return exec() == QDialog::Accepted;
}

// Opens an existing booking, for changing or only for viewing, and returns true when a change was
// saved.
bool TyydjForm::runOpen(const Booking &b)
{
    // Keeps a copy of the booking, whose number tells confirm which one to change.
    m_open = b;
    m_saved.clear();
    fillLists(b.date);
    m_number->setText(b.number);
    m_state->setText(msg::stateShown(b));
    // The colour follows the state as shown, which is worked out from the booking; whether it may
    // be edited depends on the stored state further down.
    m_state->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(BookGrid::stateColour(shownState(b)).name()));
    if (b.walkIn()) {
        m_card->clear();
        setWalkInFields(true);
    } else {
        m_card->setText(b.card);
        setWalkInFields(false);
    }
    // Set only after setWalkInFields, which would empty both fields for a walk-in. The details
    // come from the booking itself, not from a new card lookup.
    m_name->setText(b.name);
    m_telephone->setText(b.telephone);
    m_remark->setText(b.remark);
    m_employee->setCurrentText(b.employeeShown());
    if (m_start->findData(b.start) < 0)
        m_start->addItem(timeText(b.start), b.start);  // off today's grid: kept as it is
    m_start->setCurrentIndex(m_start->findData(b.start));
    QStringList numbers;
    for (const Service &s : b.services)
        numbers << s.number;
    chooseServices(numbers);
    // Only a booking still open can change; the others are shown as they are.
    const bool open = b.state == state::kBooked || b.state == state::kArrived;
    // For a closed booking, confirming and both groups are switched off together, which leaves the
    // cancel button as the place for the focus.
    m_ok->setEnabled(open);
    for (QGroupBox *g : findChildren<QGroupBox *>())
        g->setEnabled(open);
    (open ? static_cast<QWidget *>(m_services) : m_cancel)->setFocus();
    return exec() == QDialog::Accepted;
}

// Gathers the fields as text, without checks. The card goes along as it stands, even when Enter
// was never pressed to look it up.
BookingInput TyydjForm::input() const
{
    BookingInput in;
    in.card = m_card->text();
    in.name = m_name->text();
    in.telephone = m_telephone->text();
    in.services = chosenServices();
    in.employee = m_employee->currentText();
    // A fixed format, independent of how the date field displays the day.
    in.date = m_date->date().toString(QStringLiteral("yyyy-MM-dd"));
    in.start = m_start->currentText();
    in.remark = m_remark->text();
    return in;
}

// Saves and closes the dialog only on success. After an error or a refused outcome it stays open
// with everything typed still there.
void TyydjForm::confirm()
{
    const BookingInput in = input();
    Saved s;
    if (!ui::guarded(this, [&] {
            // m_open was set by runOpen and emptied by runNew, so it alone tells a change from a
            // new booking.
            s = m_open ? change(m_ctx.db, m_ctx.currentOperator, m_open->number, in)
                       : make(m_ctx.db, m_ctx.currentOperator, in);
        }))
        return;
    if (!ui::present(this, s.outcome))
        return;
    // The number comes from the save, since a new booking has none until then.
    m_saved = s.number;
    accept();
}

// ---- 预约管理 ----------------------------------------------------------------

AppointmentsPage::AppointmentsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AppointmentsPage"));
    auto *lay = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    auto *prev = formutil::pushButton(this, QStringLiteral("前一天"), QStringLiteral("previousDay"), 0, false);
    auto *today = formutil::pushButton(this, QStringLiteral("今天"), QStringLiteral("today"), 0, false);
    auto *next = formutil::pushButton(this, QStringLiteral("后一天"), QStringLiteral("nextDay"), 0, false);
    m_dateEdit = formutil::dateEdit(this, QStringLiteral("bookDate"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("bookTitle"));
    m_title->setStyleSheet(QStringLiteral("color: #8e2c68; font-weight: bold; padding: 0 8px;"));
    m_dayChoice = new QRadioButton(QStringLiteral("日视图"), this);
    m_dayChoice->setObjectName(QStringLiteral("dayView"));
    m_weekChoice = new QRadioButton(QStringLiteral("周视图"), this);
    m_weekChoice->setObjectName(QStringLiteral("weekView"));
    // Set before the toggled signal is connected; otherwise reload would run here, before the grid
    // and the summary exist.
    m_dayChoice->setChecked(true);
    m_weekEmployee = new QComboBox(this);
    m_weekEmployee->setObjectName(QStringLiteral("weekEmployee"));
    m_weekEmployee->setMinimumWidth(100);
    // The day view has a column for each employee, so this choice counts only in the week view.
    m_weekEmployee->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{prev, today, next, m_dateEdit, m_title})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_dayChoice);
    bar->addWidget(m_weekChoice);
    bar->addWidget(m_weekEmployee);
    bar->addStretch();
    lay->addLayout(bar);

    auto *commands = new QHBoxLayout;
    auto *add = formutil::pushButton(this, QStringLiteral("预约登记"), QStringLiteral("addBooking"), 90, false);
    auto *open = formutil::pushButton(this, QStringLiteral("修改预约"), QStringLiteral("openBooking"), 90, false);
    auto *arrive = formutil::pushButton(this, QStringLiteral("到店"), QStringLiteral("arrive"), 90, false);
    auto *noShow = formutil::pushButton(this, QStringLiteral("未到"), QStringLiteral("noShow"), 90, false);
    auto *cancelButton = formutil::pushButton(this, QStringLiteral("取消预约"), QStringLiteral("cancelBooking"), 90, false);
    for (QPushButton *b : {add, open, arrive, noShow, cancelButton})
        commands->addWidget(b);
    commands->addStretch();
    commands->addWidget(new QLabel(QStringLiteral("图例："), this));
    for (const QString &s : states())
        commands->addWidget(swatch(s, this));
    lay->addLayout(commands);

    m_grid = new BookGrid(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bookScroll"));
    scroll->setWidget(m_grid);
    scroll->setWidgetResizable(true);
    scroll->setFocusProxy(m_grid);
    lay->addWidget(scroll, 1);
    // The titles and times stay in sight: the whole view is painted again on a scroll.
    for (QScrollBar *bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, m_grid, qOverload<>(&QWidget::update));
    // The keys walk past the bottom of the view: it follows the current slot.
    connect(m_grid, &BookGrid::currentChanged, this, [this, scroll] {
        // ensureVisible takes a point and margins around it. Half the cell's width reaches its
        // edge, and the extra pixels keep it clear of the painted titles and times: a cell 100
        // wide gets 50 + 64 = 114 on each side.
        const QRect r = m_grid->cellRect(m_grid->currentColumn(), m_grid->currentSlot());
        // Margins wide enough to keep it clear of the titles and the times.
        scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 64, r.height() + 34);
    });

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("bookSummary"));
    auto *hint = new QLabel(QStringLiteral("方向键选择时间格，回车键登记或打开预约，Delete键取消预约，拖动预约可改时间或员工"), this);
    hint->setStyleSheet(QStringLiteral("color: #7a5230;"));
    auto *foot = new QHBoxLayout;
    foot->addWidget(m_summary);
    foot->addStretch();
    foot->addWidget(hint);
    lay->addLayout(foot);

    // One dialog serves every booking; it lives as long as the page.
    m_form = new TyydjForm(ctx, this);

    // The view is asked at the click, so the same button steps 1 day or 7.
    connect(prev, &QPushButton::clicked, this, [this] { showDay(m_day.addDays(weekView() ? -7 : -1)); });
    connect(next, &QPushButton::clicked, this, [this] { showDay(m_day.addDays(weekView() ? 7 : 1)); });
    connect(today, &QPushButton::clicked, this, &AppointmentsPage::showToday);
    // The comparison skips a date that is already shown, which would only load the same book
    // again.
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (d != m_day)
            showDay(d);
    });
    // The two radio buttons exclude each other, so listening to one catches both directions and
    // reloads once per switch.
    connect(m_dayChoice, &QRadioButton::toggled, this, [this, prev, next](bool day) {
        m_weekEmployee->setEnabled(!day);
        // The week view steps a week at a time.
        prev->setText(day ? QStringLiteral("前一天") : QStringLiteral("前一周"));
        next->setText(day ? QStringLiteral("后一天") : QStringLiteral("后一周"));
        reload();
    });
    connect(m_weekEmployee, &QComboBox::currentIndexChanged, this, [this] {
        if (weekView())
            reload();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // value gives a default column when the index is out of range; its date is then invalid
        // and the shown day is used instead.
        const BookGrid::Column c = m_grid->bookColumns().value(m_grid->currentColumn());
        if (!m_ctx.allowed(this, kFunction))
            return;
        m_form->runNew(c.employee, c.date.isValid() ? c.date : m_day, m_grid->slotStart(m_grid->currentSlot()));
        m_grid->setFocus();
    });
    connect(open, &QPushButton::clicked, this, &AppointmentsPage::openCurrent);
    connect(arrive, &QPushButton::clicked, this, &AppointmentsPage::arriveCurrent);
    connect(noShow, &QPushButton::clicked, this, &AppointmentsPage::noShowCurrent);
    connect(cancelButton, &QPushButton::clicked, this, &AppointmentsPage::cancelCurrent);
    connect(m_grid, &BookGrid::openRequested, this, &AppointmentsPage::openCurrent);
    connect(m_grid, &BookGrid::cancelRequested, this, &AppointmentsPage::cancelCurrent);
    connect(m_grid, &BookGrid::moveRequested, this, &AppointmentsPage::moveBooking);

    // The book follows what commits: bookings, employees, the settings, a replaced file.
    changes::watch(
        ctx.db.changes(), this,
        changes::kinds({Changes::Kind::Appointments, Changes::Kind::Employees, Changes::Kind::Settings,
                        Changes::Kind::Members}),
        [this] {
            if (isVisible())
                reload();
            else
                m_dirty = true;
        });
    // The current-time line moves with the clock.
    m_tick = new QTimer(this);
    // 60 * 1000 ms is one minute, fine enough for a line on a grid of minutes.
    m_tick->setInterval(60 * 1000);
    connect(m_tick, &QTimer::timeout, this, [this] { m_grid->setNow(now()); });
    m_tick->start();
    m_smsTick = new QTimer(this);
    // 5 * 60 * 1000 ms is five minutes between looks for due reminders.
    m_smsTick->setInterval(5 * 60 * 1000);
    connect(m_smsTick, &QTimer::timeout, this, &AppointmentsPage::sendDueReminders);
    m_smsTick->start();

    // Must hold a valid date before the first reload: an invalid one has dayOfWeek 0 and would
    // give the weekday list the index -1.
    m_day = QDate::currentDate();
    {
        const QSignalBlocker b(m_dateEdit);
        m_dateEdit->setDate(m_day);
    }
}

// Finds a button by its caption, or returns nullptr. The window comparison leaves out buttons of
// the child dialogs, which findChildren also returns.
QPushButton *AppointmentsPage::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption && b->window() == window())
            return b;
    return nullptr;
}

// Creates the bill form on first use and keeps it. The SMS state is passed on at every call, as it
// may have been set or replaced since the last bill.
TzjhyxfForm *AppointmentsPage::billForm()
{
    if (!m_bill)
        m_bill = new TzjhyxfForm(m_ctx, this);
    m_bill->setSmsState(m_sms);
    return m_bill;
}

// Catches up on changes missed while hidden, then moves to the present time on the first showing.
void AppointmentsPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_dirty)
        reload();
    // Opened the first time on today: at the time now, not at the opening.
    // After the layout, so that the view can follow; unless another day is shown by then.
    if (!m_shown && m_day == now().date())
        QTimer::singleShot(0, this, [this] {
            if (m_day == now().date())
                showToday();
        });
    m_shown = true;
    m_grid->setFocus();
}

void AppointmentsPage::showToday()
{
    // The day is loaded first, because the slot has to be worked out on the grid of the book now
    // shown.
    showDay(now().date());
    const QTime t = now().time();
    // The time becomes minutes since midnight: 14:35 is 14 * 60 + 35 = 875. The column stays as it
    // was.
    m_grid->setCurrent(m_grid->currentColumn(), m_grid->slotOf(t.hour() * 60 + t.minute()));
}

bool AppointmentsPage::weekView() const { return m_weekChoice->isChecked(); }

// Chooses the view and, if named, the employee. The list is filled first, since setCurrentText on
// a fixed list can only choose an entry that exists.
void AppointmentsPage::setWeekView(bool week, const QString &employee)
{
    if (!employee.isEmpty()) {
        fillEmployees();
        m_weekEmployee->setCurrentText(employee);
    }
    (week ? m_weekChoice : m_dayChoice)->setChecked(true);
    // Also covers the case where the view was already chosen, when the radio button sends no
    // signal.
    reload();
}

// The one way to change the day, used by the buttons, the date field and showToday; an invalid
// date leaves the page as it is.
void AppointmentsPage::showDay(const QDate &d)
{
    if (!d.isValid())
        return;
    m_day = d;
    {
        // Blocked so that setting the field does not start a second load through dateChanged.
        const QSignalBlocker b(m_dateEdit);
        m_dateEdit->setDate(d);
    }
    reload();
}

// Refills the week view's list and keeps the chosen name if it is still there; otherwise the first
// entry becomes current.
void AppointmentsPage::fillEmployees()
{
    const QString was = m_weekEmployee->currentText();
    QStringList people;
    ui::guarded(this, [&] { people = columns(m_ctx.db); });
    // The blocker is essential: reload calls this method, and in the week view a changed index
    // would call reload again without end.
    const QSignalBlocker b(m_weekEmployee);
    m_weekEmployee->clear();
    m_weekEmployee->addItems(people);
    if (!was.isEmpty() && people.contains(was))
        m_weekEmployee->setCurrentText(was);
}

// Reads the settings and bookings for the chosen day or week and hands them to the grid with
// matching columns, then writes the title and the summary.
void AppointmentsPage::reload()
{
    // Cleared first, so a change reported from here on marks the page again.
    m_dirty = false;
    fillEmployees();
    // Declared outside the guarded block so that the grid can still be set after a failed read,
    // with whatever was read up to then.
    Settings s;
    QList<Booking> bookings;
    QList<BookGrid::Column> cols;
    static const QStringList weekdays{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("日")};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one: Wednesday is 3 and
    // takes entry 2, 三.
    const QString weekday = QStringLiteral("星期") + weekdays[m_day.dayOfWeek() - 1];
    ui::guarded(this, [&] {
        s = readSettings(m_ctx.db);
        if (weekView()) {
            const QString who = m_weekEmployee->currentText();
            // Goes back to the Monday of the week: a Wednesday moves 1 - 3 = -2 days, a Sunday 1 -
            // 7 = -6, a Monday none.
            const QDate monday = m_day.addDays(1 - m_day.dayOfWeek());
            bookings = employeeDays(m_ctx.db, who, monday, monday.addDays(6));
            for (int i = 0; i < 7; ++i) {
                const QDate d = monday.addDays(i);
                // A column for anybody carries an empty employee, the form runNew expects; the
                // caption alone shows the name.
                cols << BookGrid::Column{d.toString(QStringLiteral("MM-dd")) + QStringLiteral(" 星期") + weekdays[i],
                                         who == kAnyone ? QString() : who, d};
            }
            m_title->setText(who + QStringLiteral("  ") + num::dateShown(monday) + QStringLiteral(" 至 ") +
                             num::dateShown(monday.addDays(6)));
        } else {
            bookings = day(m_ctx.db, m_day);
            for (const QString &e : columns(m_ctx.db))
                cols << BookGrid::Column{e, e == kAnyone ? QString() : e, m_day};
            m_title->setText(weekday);
        }
    });
    m_grid->setBook(cols, s, bookings, now());
    QMap<QString, int> byState;
    // Counts the state as shown at this moment, which may differ from the stored one, so the
    // summary agrees with the display.
    for (const Booking &b : bookings)
        ++byState[shownState(b, now())];
    QStringList parts;
    // Follows the order of the legend and leaves out states without bookings.
    for (const QString &st : states())
        if (byState.value(st))
            parts << st + QString::number(byState.value(st));
    m_summary->setText(QStringLiteral("共%1个预约").arg(bookings.size()) +
                       (parts.isEmpty() ? QString() : QStringLiteral("：") + parts.join(QStringLiteral("，"))));
}

// Opens the booking in the current cell, or starts a new one there when the cell is free.
void AppointmentsPage::openCurrent()
{
    if (!m_ctx.allowed(this, kFunction))
        return;
    const Booking *b = m_grid->currentBooking();
    const int column = m_grid->currentColumn();
    const int slot = m_grid->currentSlot();
    if (b) {
        // The dialog runs its own event loop, in which a commit can reload the grid; the copy does
        // not depend on the grid's list.
        const Booking copy = *b;
        m_form->runOpen(copy);
    } else {
        const BookGrid::Column c = m_grid->bookColumns().value(column);
        // No such column, for example after a failed read: there is no day to book on.
        if (!c.date.isValid())
            return;
        m_form->runNew(c.employee, c.date, m_grid->slotStart(slot));
    }
    m_grid->setFocus();
}

// Marks the arrival and goes straight on to the bill. The number is copied first, because the
// password dialog and the change itself give the grid time to reload and leave the pointer stale.
void AppointmentsPage::arriveCurrent()
{
    const Booking *current = m_grid->currentBooking();
    if (!current || !m_ctx.allowed(this, kFunction))
        return;
    const QString number = current->number;
    PasswordDialog password(m_ctx, this);
    Arrival a;
    if (!ui::guarded(this, [&] { a = appointments::arrive(m_ctx.db, m_ctx.currentOperator, number, password); }))
        return;
    // Without a bill there is nothing to check out, so the outcome is all there is to show.
    if (!a.bill) {
        ui::present(this, a.outcome);
        return;
    }
    // The bill's checkout marks the booking 已完成; the book re-reads from the notifier.
    billForm()->run(*a.bill, a.customer);
    m_grid->setFocus();
}

void AppointmentsPage::noShowCurrent()
{
    const Booking *current = m_grid->currentBooking();
    if (!current || !m_ctx.allowed(this, kFunction))
        return;
    // Taken before the command runs, as the commit can replace the grid's bookings.
    const QString number = current->number;
    formutil::runCommand(this, [&] { return markNoShow(m_ctx.db, m_ctx.currentOperator, number); });
    m_grid->setFocus();
}

void AppointmentsPage::cancelCurrent()
{
    const Booking *current = m_grid->currentBooking();
    if (!current || !m_ctx.allowed(this, kFunction))
        return;
    const QString number = current->number;
    // cancel puts its questions through this object, which shows them as dialogs over the page.
    ui::DialogAsker asker(this);
    formutil::runCommand(this, [&] { return cancel(m_ctx.db, m_ctx.currentOperator, number, asker); });
    m_grid->setFocus();
}

// Carries out a drag: the target cell gives the new employee, day and start time. An empty
// employee means anybody.
void AppointmentsPage::moveBooking(const QString &numberShown, int column, int slot)
{
    const QString number = numberShown;  // the move re-reads what it names
    if (!m_ctx.allowed(this, kFunction))
        return;
    // Column and start time are read before the command, since the commit may rebuild the columns.
    const BookGrid::Column c = m_grid->bookColumns().value(column);
    const int start = m_grid->slotStart(slot);
    // The selection follows the booking only when the move was accepted; after a refusal it stays
    // where it was.
    if (formutil::runCommand(this, [&] {
            return appointments::move(m_ctx.db, m_ctx.currentOperator, number, c.employee, c.date, start);
        }))
        m_grid->setCurrent(column, slot);
}

// Called by the timer to send the reminders now due, and warns only about failures not yet
// reported.
void AppointmentsPage::sendDueReminders()
{
    // Before anybody logs in, or without the gateway's login, they wait.
    if (!m_sms || m_ctx.currentOperator.isEmpty() || !m_ctx.db.isOpen())
        return;
    SmsRun run;
    if (!ui::guarded(this, [&] {
            auto gateway = sms::gatewayFor(*m_sms);
            run = sendReminders(m_ctx.db, *m_sms, *gateway);
        }))
        return;
    // A failure that repeats gives the same text on each run; without this filter the same warning
    // would appear every five minutes.
    QStringList fresh;
    for (const QString &f : run.failures)
        if (!m_reported.contains(f))
            fresh << f;
    if (fresh.isEmpty())
        return;
    // Remembered before the warning opens: its event loop lets the timer fire again, and the next
    // run must already know these failures.
    m_reported << fresh;
    run.failures = fresh;
    ui::warning(this, failuresText(run));
}
