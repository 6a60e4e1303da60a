#pragma once
// The consumption page of the main window: the current customer with his
// photo and data, the lists that belong to him (bills and their goods,
// reminders, points exchanges, hang bills, notes) and the commands that open
// his bills.

#include "consumption/Checkout.h"
#include "consumption/Customer.h"
#include "sms/SmsState.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class MemberBrowser;
class PhotoWindow;
class RowsModel;
class TzjhyxfForm;
class TxfcsForm;
class ThythForm;
class TxztkfsForm;
struct AppContext;
namespace consumption { class Bill; }

class ConsumptionPage : public QWidget {
    Q_OBJECT
public:
    enum class ReminderKind { Due, Event };

    explicit ConsumptionPage(AppContext &ctx, QWidget *parent = nullptr);

    // The SMS state of the main window: the consumption notice and "添加会员".
    void setSmsState(sms::State *state);

    // No member open: inputs, data labels and notes empty, the default
    // picture, and the member lists opened empty. The reminder choice stays.
    void clear();
    // Creation of the main window: cleared, "到期提醒" chosen, first sub-page.
    void reset();
    void showFirstSubPage();

    // The card number of the member open on the page; empty when none.
    QString currentCard() const { return m_customer.card; }
    const consumption::Customer &customer() const { return m_customer; }
    ReminderKind reminderKind() const;

    // Commands of the page.
    void lookup();         // Enter in "输入会员卡号："
    void browseMembers();  // "浏览会员"
    void walkIn();         // "散客消费"
    void addMember();      // "添加会员"
    void enlargePhoto();   // double click on the photo
    void openNewBill();    // "增加消费"
    void openViewBill();   // "修改消费", double click on a bill
    void reprint();        // "打印小票"
    void openCountConsumption();  // "计次消费"
    void openReturn();            // "会员退货"
    void deleteConsumption();     // "删除当前消费"
    void takeUpHang();     // "取单", double click on a hang bill
    void deleteHang();     // "删除" of the hang bills
    void saveRemark();     // "保存备注"
    void addExchange();    // "增加商品"
    void correctExchange();  // "修改商品", double click on an exchange
    void undoExchange();   // "删除商品"
    // "提醒记录": on the chosen kind, due or event reminders.
    void addReminder();     // "增加提醒"
    void modifyReminder();  // "修改提醒", double click
    void deleteReminder();  // "删除提醒"

    QLineEdit *lookupEdit() const { return m_lookup; }
    QTabWidget *subPages() const { return m_tabs; }
    RowsModel *historyModel() const { return m_history; }
    RowsModel *goodsModel() const { return m_goods; }
    RowsModel *remindersModel() const { return m_reminders; }
    QTableView *remindersList() const { return m_remindersList; }
    QRadioButton *eventChoice() const { return m_event; }
    QRadioButton *dueChoice() const { return m_due; }
    RowsModel *exchangesModel() const { return m_exchanges; }
    RowsModel *hangBillsModel() const { return m_hangBills; }
    QTableView *historyList() const { return m_historyList; }
    QTableView *hangBillsList() const { return m_hangList; }
    QTableView *exchangesList() const { return m_exchangeList; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QLabel *photo() const { return m_photo; }
    // The member data labels by object name ("cardValue", "nameValue", ...).
    QList<QLabel *> dataLabels() const { return m_values; }
    QLabel *dataLabel(const QString &name) const;
    QPushButton *button(const QString &caption) const;
    QMenu *historyMenu() const { return m_historyMenu; }
    // The bill dialog and the member browser, made on first use.
    TzjhyxfForm *billForm();
    // The count, return and refund dialogs, made on first use.
    TxfcsForm *countForm();
    ThythForm *returnForm();
    TxztkfsForm *refundForm();
    MemberBrowser *memberBrowser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The cashier starts at the lookup.
    void showEvent(QShowEvent *event) override;

private:
    void select(const consumption::Customer &c);
    void showCustomer();
    void showPhoto();
    void openLists(const QString &card);
    void reloadReminders();
    void reloadHistoryGoods();
    void runBill(const consumption::Bill &bill);
    // Re-reads the member and his lists after a commit that touched them.
    void refresh();
    void afterUndo();
    QString currentBillNumber() const;
    std::optional<qint64> currentRowId(QTableView *view, RowsModel *model, const QString &column) const;

    AppContext &m_ctx;
    sms::State m_ownSms;          // until the main window hands over its own
    sms::State *m_sms = &m_ownSms;
    consumption::Customer m_customer;
    bool m_loading = false;
    QLineEdit *m_lookup;
    QLabel *m_photo;
    QList<QLabel *> m_values;
    QTabWidget *m_tabs;
    RowsModel *m_history;
    RowsModel *m_goods;
    RowsModel *m_reminders;
    RowsModel *m_exchanges;
    RowsModel *m_hangBills;
    QTableView *m_historyList;
    QTableView *m_goodsList;
    QTableView *m_remindersList;
    QTableView *m_exchangeList;
    QTableView *m_hangList;
    QRadioButton *m_due;
    QRadioButton *m_event;
    QPlainTextEdit *m_notes;
    QMenu *m_historyMenu;
    TzjhyxfForm *m_bill = nullptr;
    TxfcsForm *m_count = nullptr;
    ThythForm *m_return = nullptr;
    TxztkfsForm *m_refund = nullptr;
    MemberBrowser *m_browser = nullptr;
    PhotoWindow *m_photoWindow = nullptr;
};
