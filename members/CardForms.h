#pragma once
// The card menu of the member page and its windows: "会员换卡",
// "会员卡转帐" and "会员卡信息".

#include "core/Money.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPoint;
class QRadioButton;
class QPushButton;
class IntroducerPicker;
struct AppContext;

// "会员换卡"
class ThyhkForm : public QDialog {
    Q_OBJECT
public:
    explicit ThyhkForm(AppContext &ctx, QWidget *parent = nullptr);
    // Fills the read-only fields; false (its message shown) when the card may not change.
    bool prepare(const QString &card);
    void confirm();
    QLineEdit *edit(const QString &name) const;
    // The new number once the change is written, else empty.
    QString changedTo() const { return m_changedTo; }
private:
    AppContext &m_ctx;
    QString m_card;
    QString m_changedTo;
};

// "会员卡转帐"
class ThykzzForm : public QDialog {
    Q_OBJECT
public:
    explicit ThykzzForm(AppContext &ctx, QWidget *parent = nullptr);
    bool prepare(const QString &card);
    void pickTarget();
    void takeTarget(const QString &card);
    void confirm();
    QLineEdit *edit(const QString &name) const;
    QRadioButton *allButton() const { return m_all; }
    QRadioButton *givenButton() const { return m_given; }
    IntroducerPicker *picker() const { return m_picker; }
private:
    AppContext &m_ctx;
    QString m_source;
    num::Money m_balance;
    QString m_target;
    QRadioButton *m_all;
    QRadioButton *m_given;
    IntroducerPicker *m_picker;
};

// "会员卡信息": read-only.
class ThykxxForm : public QDialog {
    Q_OBJECT
public:
    explicit ThykxxForm(QWidget *parent = nullptr);
    void show(const QString &card, const QString &name, const QString &method, const QString &level,
              num::Money balance, num::Money spent, const QString &other);
    QLineEdit *edit(const QString &name) const;
};

namespace cards {

// The five entries of the card menu, in order.
QStringList menuEntries();
// Runs one entry for card (the list's current row; empty does nothing).
// Returns the card the list should show afterwards: the new number after a
// card change, else card.
QString runEntry(AppContext &ctx, int entry, const QString &card, QWidget *parent);
// "其它操作" and the right button on the member list: the permission check,
// then the menu at pos (global). Returns what runEntry returned, else card.
QString showMenu(AppContext &ctx, const QString &card, const QPoint &pos, QWidget *parent);

}  // namespace cards
