#pragma once
// The consumption page of the main window: the current customer with his
// photo and data, and the lists that belong to him (bills and their goods,
// reminders, points exchanges, hang bills, notes).

#include "core/Database.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableView;
class RowsModel;
struct AppContext;

namespace consumptionpage {

// The member's bills, newest first.
db::Rows history(const db::Database &db, const QString &card);
// The goods of one bill.
db::Rows historyGoods(const db::Database &db, const QString &number);
// The member's due reminders falling on today.
db::Rows dueReminders(const db::Database &db, const QString &card, const QDate &today);
// The member's event reminders due today (the scratch list 临时个人提醒).
db::Rows personalReminders(const db::Database &db);
// No member: the scratch list of his event reminders is emptied.
void clearPersonalReminders(db::Database &db);
db::Rows exchanges(const db::Database &db, const QString &card);
db::Rows hangBills(const db::Database &db, const QString &card);

}  // namespace consumptionpage

class ConsumptionPage : public QWidget {
    Q_OBJECT
public:
    enum class ReminderKind { Due, Event };

    explicit ConsumptionPage(AppContext &ctx, QWidget *parent = nullptr);

    // No member open: inputs, data labels and notes empty, the default
    // picture, and the member lists opened empty. The reminder choice stays.
    void clear();
    // Creation of the main window: cleared, "到期提醒" chosen, first sub-page.
    void reset();
    void showFirstSubPage();

    // The card number of the member open on the page; empty when none.
    QString currentCard() const { return m_card; }
    ReminderKind reminderKind() const;

    QLineEdit *lookupEdit() const { return m_lookup; }
    QTabWidget *subPages() const { return m_tabs; }
    RowsModel *historyModel() const { return m_history; }
    RowsModel *goodsModel() const { return m_goods; }
    RowsModel *remindersModel() const { return m_reminders; }
    RowsModel *exchangesModel() const { return m_exchanges; }
    RowsModel *hangBillsModel() const { return m_hangBills; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QLabel *photo() const { return m_photo; }
    // The member data labels by object name ("cardValue", "nameValue", ...).
    QList<QLabel *> dataLabels() const { return m_values; }

private:
    void openLists(const QString &card);
    void showDefaultPhoto();

    AppContext &m_ctx;
    QString m_card;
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
    QRadioButton *m_due;
    QRadioButton *m_event;
    QPlainTextEdit *m_notes;
};
