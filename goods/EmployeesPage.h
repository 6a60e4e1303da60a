#pragma once

#include <QWidget>

struct AppContext;

// Settings page: the employee list.
class EmployeesPage : public QWidget {
    Q_OBJECT
public:
    explicit EmployeesPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();
private:
    AppContext &m_ctx;
};
