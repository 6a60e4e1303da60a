#pragma once
// Shared pieces of the till windows. Keys: Enter runs a field's own action
// or moves on to the next input, and never falls through to a dialog's
// default button. Lists: columns as wide as their contents.

#include <QKeySequence>
#include <functional>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QPoint;
class QTableView;
class QWidget;

namespace tillui {

// Enter (either key) on w runs action; the key goes no further.
void onEnter(QWidget *w, std::function<void()> action);
// Enter on w moves the focus to the next input of its window.
void enterMovesOn(QWidget *w);
// Enter moves on for every line edit, check box and radio button under root
// that has no action of its own yet.
void enterMovesOnAll(QWidget *root);
// Another key on w (Delete on a list, say) runs action.
void onKey(QWidget *w, int key, std::function<void()> action);

// A field for digits, "." and, when allowed, a leading "-"; when it is left
// empty it gets fallback (nothing when fallback is empty).
void numberField(QLineEdit *edit, const QString &fallback, bool negative = false);
// A money field: two decimals once it is left (text that is no number stays).
void moneyField(QLineEdit *edit);

// The right button or the menu key on a list runs show with the place for a
// pop-up: a right click makes its row current (onRow false when it hit no
// row); the menu key keeps the current row and pops up below it.
void onContextMenu(QAbstractItemView *view, std::function<void(const QPoint &global, bool onRow)> show);

// Columns as wide as their contents, with some air; stretch (a column name)
// takes the width that is left.
void fitColumns(QTableView *view, const QString &stretch = {});

// A value shown on a till window (member figures, the chosen goods).
QLabel *valueLabel(QWidget *parent, const QString &name, int minWidth = 120);
// The bold red amount of a list ("商品金额合计：").
QLabel *totalLabel(QWidget *parent, const QString &name);

}  // namespace tillui
