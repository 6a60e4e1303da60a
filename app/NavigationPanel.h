#pragma once
// The navigation panel on the left of the main window: the section's picture,
// its entries (up to five) and the slogan.

#include "app/Icons.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

class SectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit SectionBanner(QWidget *parent = nullptr);
    void setSection(const QString &title, icons::Glyph glyph);
    QString title() const { return m_title; }
    QSize sizeHint() const override { return {190, 92}; }
protected:
    void paintEvent(QPaintEvent *) override;
private:
    QString m_title;
    icons::Glyph m_glyph = icons::Glyph::Bill;
};

class NavigationPanel : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString caption;
        icons::Glyph glyph;
    };
    static constexpr int kEntries = 5;

    explicit NavigationPanel(QWidget *parent = nullptr);

    // Shows a section's entries; slots beyond them are hidden. Entry 1 is highlighted.
    void setSection(const QString &title, icons::Glyph glyph, const QList<Entry> &entries);
    // 1-based; the highlighted entry is the active page or window.
    void highlight(int entry);
    int highlighted() const { return m_highlighted; }
    int entryCount() const { return m_count; }
    QToolButton *entryButton(int entry) const { return m_buttons.value(entry - 1); }
    QString sectionTitle() const;

signals:
    // An entry was clicked (1-based).
    void entryChosen(int entry);

private:
    SectionBanner *m_banner;
    QList<QToolButton *> m_buttons;
    QLabel *m_slogan;
    int m_count = 0;
    int m_highlighted = 0;
};
