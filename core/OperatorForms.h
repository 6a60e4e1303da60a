#pragma once
// The operator windows opened from the main window.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class RowsModel;
struct AppContext;

namespace operators { struct FormOutcome; }

namespace operatorforms {
// Clears the inputs the outcome names, shows its message and focuses its input.
bool present(QWidget *window, const operators::FormOutcome &o);
// An operator list of a shown login window follows what any desk changes in
// the operators (a server's notifier brings the others'): it is read again
// and keeps the chosen name while it is still there; the password stays.
void followOperators(QWidget *window, AppContext &ctx, QComboBox *list);
}  // namespace operatorforms

// "换班登录": prepare() refills the operator list, selects the first, clears the password.
// Emits shifted(name) after a successful shift change.
class TreloginForm : public QDialog {
    Q_OBJECT
public:
    explicit TreloginForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
    void login();

    QComboBox *operators() const { return m_operators; }
    QLineEdit *passwordEdit() const { return m_password; }
signals:
    void shifted(const QString &op);
protected:
    void showEvent(QShowEvent *e) override;
    AppContext &m_ctx;
private:
    QComboBox *m_operators;
    QLineEdit *m_password;
};

// "更改密码": prepare() clears the three inputs; changes the current operator's password.
class TchangemmForm : public QDialog {
    Q_OBJECT
public:
    explicit TchangemmForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
    void confirm();
protected:
    AppContext &m_ctx;
private:
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};

// "操作人员": adds an operator; prepare() clears the three inputs.
class TgzrysingleForm : public QDialog {
    Q_OBJECT
public:
    explicit TgzrysingleForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
    void confirm();
    // The name of the operator added by the last accepted confirm.
    QString added() const { return m_added; }
protected:
    AppContext &m_ctx;
private:
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QString m_added;
};

// "操作人员权限设置": prepare() loads the operators and the grants of the first.
// Pending grant changes are written when another operator is selected, when
// one is deleted or added, and when the dialog closes.
class TczyszForm : public QDialog {
    Q_OBJECT
public:
    explicit TczyszForm(AppContext &ctx, QWidget *parent = nullptr);
    void prepare();
    void addOperator();
    void deleteOperator();

    QTableView *operatorList() const { return m_operatorView; }
    QTableView *grantList() const { return m_grantView; }
    RowsModel *operatorModel() const { return m_operatorModel; }
    RowsModel *grantModel() const { return m_grantModel; }
    TgzrysingleForm *operatorDialog() const { return m_single; }
    // Whose grants the right list shows (empty when none).
    QString shownOperator() const { return m_shown; }

    void done(int r) override;

protected:
    AppContext &m_ctx;

private:
    // Selects the operator named keep when listed, else the row.
    void loadOperators(int row, const QString &keep = {});
    void showGrants(const QString &op);
    void saveEdits();
    void selectedChanged();

    QTableView *m_operatorView;
    QTableView *m_grantView;
    RowsModel *m_operatorModel;
    RowsModel *m_grantModel;
    TgzrysingleForm *m_single;
    QString m_shown;
    bool m_loading = false;
};
