#pragma once
// "高级查询": up to eighteen conditions over the member roster, for the
// member page and the SMS window's member list.

#include "core/MemberRoster.h"
#include "members/MemberSearch.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
struct AppContext;

class TgjcxForm : public QDialog {
    Q_OBJECT
public:
    explicit TgjcxForm(AppContext &ctx, QWidget *parent = nullptr);

    // Every box cleared, every input disabled and reset (texts empty, points
    // "0", amounts 0, dates today, drop-downs on their first item); the level
    // and method lists re-read.
    void reset(const QDate &today = QDate::currentDate());
    // Modal; the query of "查询", nothing for "取消".
    std::optional<roster::Query> ask();

    // "查询": builds the query (a refusal keeps the dialog open) and closes.
    void confirm();

    QCheckBox *check(membersearch::Condition c) const { return m_checks[c]; }
    QWidget *input(membersearch::Condition c) const { return m_inputs[c]; }
    QComboBox *op(membersearch::Condition c) const { return m_ops[c]; }
    QDateEdit *from(membersearch::Condition c) const { return m_from[c]; }
    QDateEdit *to(membersearch::Condition c) const { return m_to[c]; }
    membersearch::QueryInput inputs() const;
    const std::optional<roster::Query> &query() const { return m_query; }

private:
    void enableRow(membersearch::Condition c, bool on);
    AppContext &m_ctx;
    std::optional<roster::Query> m_query;
    QCheckBox *m_checks[membersearch::kConditions] = {};
    QWidget *m_inputs[membersearch::kConditions] = {};
    QComboBox *m_ops[membersearch::kConditions] = {};
    QDateEdit *m_from[membersearch::kConditions] = {};
    QDateEdit *m_to[membersearch::kConditions] = {};
};
