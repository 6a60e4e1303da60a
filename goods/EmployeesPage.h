#pragma once

#include <QWidget>

struct AppContext;
class QTableView;
class RowsModel;
class TygszForm;

// Settings page: the employee list.
class EmployeesPage : public QWidget {
    Q_OBJECT
public:
    explicit EmployeesPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();

private:
    void add();
    void modify();
    void remove();

    AppContext &m_ctx;
    RowsModel *m_model;
    QTableView *m_view;
    TygszForm *m_form;
};
