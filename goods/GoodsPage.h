#pragma once

#include <QWidget>

struct AppContext;

// Settings page: categories, exchange goods and goods, with stock movements and import.
class GoodsPage : public QWidget {
    Q_OBJECT
public:
    explicit GoodsPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();
private:
    AppContext &m_ctx;
};
