#pragma once
// "会员基本信息": the member dialog that adds a member (with his opening
// deposit and counts) and changes one.

#include "members/Members.h"

#include <QDialog>
#include <functional>

class DateField;
class IntroducerPicker;
class PhotoBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RowsModel;
class TjcxfForm;
struct AppContext;
namespace sms { struct State; }

class ThyxxForm : public QDialog {
    Q_OBJECT
public:
    using RechargeNoticeSender = std::function<void(QWidget *parent, const QString &name, const QString &card,
                                                    const QString &mobile, num::Money amount)>;

    explicit ThyxxForm(AppContext &ctx, QWidget *parent = nullptr);

    // Sends the recharge notice after a new member's deposit or counts were
    // saved; nothing happens while it is unset.
    RechargeNoticeSender rechargeNotice;

    // Add mode: empty inputs with their defaults, and an empty 临时计次充值.
    // false on a database error.
    bool prepareAdd(sms::State &sms);
    // Modify mode: the member's values; false when the row is gone.
    bool prepareModify(sms::State &sms, const QString &card);

    bool isAdding() const { return m_adding; }
    // The inputs as the commands take them.
    members::MemberInput input() const;

    void confirm();
    // Page "到期提醒": "添加" and "修改" (double click) open the due-reminder dialog.
    void openReminder(bool modify);
    // Page "到期提醒": deletes the current reminder after the question.
    void deleteReminder();
    // Page "该会员的计次项目".
    void addCountItem();
    void deleteCountItem();
    void findIntroducer();

    TjcxfForm *countItemForm() const { return m_countForm; }
    IntroducerPicker *introducerPicker() const { return m_picker; }
    PhotoBox *photoBox() const { return m_photo; }

private:
    void build();
    void applyLevel();
    void reloadLists();
    void reloadReminders();
    void reloadCountItems();
    void present(const Outcome &o);
    void placeholderEdited(QLineEdit *edit);

    AppContext &m_ctx;
    sms::State *m_sms = nullptr;
    bool m_adding = true;
    bool m_loading = false;
    QString m_card;  // modify mode: the card being changed

    QLineEdit *m_cardEdit;
    QLineEdit *m_name;
    QComboBox *m_level;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QComboBox *m_method;
    QLineEdit *m_points;
    QString m_pointsShown;  // modify mode: the points as read
    QStringList m_shown;    // modify mode: who was read
    QLineEdit *m_deposit;
    QLabel *m_paymentLabel;
    QComboBox *m_payment;
    QLineEdit *m_discount;
    QLineEdit *m_remark;
    QCheckBox *m_autoUpgrade;
    QCheckBox *m_validUntil;
    DateField *m_validDate;
    QCheckBox *m_usable;

    QTabWidget *m_tabs;
    QComboBox *m_sex;
    DateField *m_birthDate;
    QLineEdit *m_occupation;
    QLineEdit *m_mobile;
    QLineEdit *m_phone;
    QLineEdit *m_email;
    QComboBox *m_docType;
    QLineEdit *m_docNumber;
    QLineEdit *m_address;
    QLineEdit *m_other;
    QLineEdit *m_joinDate;
    QLineEdit *m_introducer;
    PhotoBox *m_photo;

    QWidget *m_countPage;
    QTableView *m_reminderList;
    RowsModel *m_reminders;
    QTableView *m_countList;
    RowsModel *m_counts;

    TjcxfForm *m_countForm;
    IntroducerPicker *m_picker;
};
