#pragma once
// The member page of the main window: the member list and its commands.

#include "core/Database.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
#include "core/MemberRoster.h"
class TgjcxForm;
struct AppContext;
namespace sms { struct State; }


class MemberListPage : public QWidget {
    Q_OBJECT
public:
    explicit MemberListPage(AppContext &ctx, QWidget *parent = nullptr);

    // Opens the list on the member roster (read on first use); it follows
    // the roster from then on.
    void reload();
    // "查询" (also Enter in the field): card number or name contains the text.
    void quickSearch();
    // "高级查询": the dialog's conditions narrow the list.
    void advancedQuery();
    // "导入会员": permission "添加会员", a file, then the import.
    void importMembers();
    void importFrom(const QString &path);
    // The SMS state of the main window: needed to add members (their deposit notice).
    void setSmsState(sms::State *state);

    // The member commands; each reopens the list when it wrote.
    void addMember();
    void modifyMember();
    void deleteMember();
    // "其它操作": the card menu at the mouse position.
    void cardMenu();
    QString currentCard() const;
    QPushButton *button(const QString &caption) const;

    RosterModel *model() const { return m_model; }
    TgjcxForm *queryForm();
    QTableView *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }

signals:
    void smsRequested();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void keepCurrent();
    void showCard(const QString &card);
    AppContext &m_ctx;
    QString m_current;  // card of the member last made current
    sms::State *m_sms = nullptr;
    QLineEdit *m_search;
    QTableView *m_list;
    RosterModel *m_model;
    TgjcxForm *m_query = nullptr;
};
