#pragma once

#include <QWidget>

struct AppContext;

// Settings page: card levels and discount methods.
class LevelsPage : public QWidget {
    Q_OBJECT
public:
    explicit LevelsPage(AppContext &ctx, QWidget *parent = nullptr);
    // Reopens the page's lists (after a restore or a compaction).
    void reload();
private:
    AppContext &m_ctx;
};
