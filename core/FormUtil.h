#pragma once
// Shared pieces of the dialogs and pages: Enter moving on, number inputs,
// locked inputs, list columns and rows, and running a window's command.

#include "core/Outcome.h"

#include <QString>
#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace formutil {

// Enter in an input of window moves the focus to the next input, as Tab
// does, instead of pressing a button. Inputs are the line edits, drop-downs,
// number and date boxes, check boxes and option buttons the window holds now.
void enterMovesFocus(QWidget *window);
// The same for one input.
void enterMovesOn(QWidget *input);

// Inputs that take only what their field can hold; the value is checked when used.
void decimalsOnly(QLineEdit *edit);               // digits and decimal points
void digitsOnly(QLineEdit *edit, int maxDigits);  // up to maxDigits digits
void moneyOnly(QLineEdit *edit);                  // up to 9 digits and 2 decimals
// An input left empty gets fallback back.
void fallbackWhenEmpty(QLineEdit *edit, const QString &fallback);
// A line edit with its object name; freeText marks it for Chinese typing.
QLineEdit *lineEdit(QWidget *parent, const QString &name, bool freeText = false);
// A push button with its object name; autoDefault false keeps Enter in the
// inputs from pressing it.
QPushButton *pushButton(QWidget *parent, const QString &text, const QString &name, int minWidth = 0,
                        bool autoDefault = true);
// The buttons of a dialog, pushed to the right.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons);

// A dialog money field: once left, a number is shown with two decimals (halves away from zero).
void holdsMoney(QLineEdit *edit);

// Read-only inputs look it.
void setLocked(QLineEdit *edit, bool locked);

// Columns as wide as their contents, with some air.
void fitColumns(QTableView *view);
// The row a list's commands work on: the current row, or the first when
// there is none; -1 when the list is empty.
int currentRow(const QTableView *view);

// Runs a window's command: a database error is shown with the engine's text;
// otherwise the outcome's message is shown and its input focused. True when
// the command went through.
bool runCommand(QWidget *window, const std::function<Outcome()> &command);

}  // namespace formutil
