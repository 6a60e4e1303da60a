#pragma once
// Shared pieces of the dialogs and pages: Enter moving on, number inputs,
// locked inputs, list columns and rows, and running a window's command.

#include "core/Outcome.h"

#include <QString>
#include <functional>
#include <initializer_list>

class QApplication;
class QHBoxLayout;
class QDateEdit;
class QLineEdit;
class QPushButton;
class RowsModel;
class QTableView;
class QWidget;

namespace formutil {

// The keyboard rule of every dialog of the program, installed once on the
// application. When Enter reaches a dialog that nothing before it handled:
// on a focused button it presses that button; in a list it takes the
// highlighted row, as a double click does; anywhere else the dialog's
// default button (if it has one) is pressed. Inputs marked with
// enterMovesFocus() move on instead, before the dialog sees the key.
void installDialogKeys(QApplication &app);

// Enter in an input of window moves the focus to the next input, as Tab
// does, instead of pressing a button. Inputs are the line edits, drop-downs,
// number and date boxes, check boxes and option buttons the window holds now.
void enterMovesFocus(QWidget *window);
// The same for one input.
void enterMovesOn(QWidget *input);
// Enter in input runs action instead (a code field's look-up); enterMovesFocus leaves it alone.
void enterRuns(QWidget *input, std::function<void()> action);

// Inputs that take only what their field can hold; the value is checked when used.
void decimalsOnly(QLineEdit *edit);               // digits and decimal points
void digitsOnly(QLineEdit *edit, int maxDigits);  // up to maxDigits digits
void moneyOnly(QLineEdit *edit);                  // up to 9 digits and 2 decimals
// An input left empty gets fallback back.
void fallbackWhenEmpty(QLineEdit *edit, const QString &fallback);
// A line edit with its object name; freeText marks it for Chinese typing.
QLineEdit *lineEdit(QWidget *parent, const QString &name, bool freeText = false);
// A date input "yyyy-MM-dd" with its calendar, its object name and a width
// the date fits in (0: the style's own).
QDateEdit *dateEdit(QWidget *parent, const QString &name, int minWidth = 0);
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

// The exact-code rule of the pickers: a typed code (trimmed) that is the code
// of exactly one loaded row is taken without the picker; the picker opens only
// when the text matches several rows or none. The source row, or -1.
int exactRow(const RowsModel &model, const QString &codeColumn, const QString &typed);

// Columns as wide as their contents, with some air.
void fitColumns(QTableView *view);
// The row a list's commands work on: the current row, or the first when
// there is none; -1 when the list is empty.
int currentRow(const QTableView *view);

// Runs a window's command: a database error is shown with the engine's text;
// otherwise the outcome's message is shown and its input focused. True when
// the command went through.
bool runCommand(QWidget *window, const std::function<Outcome()> &command);

// File choosers that open in the folder last used for their kind of file
// ("backup", "workbook", "photo", "export", ...), remembered in the settings
// file ([folders]); fallback when nothing is remembered or the folder is gone.
// Empty when the chooser was cancelled.
QString openFileName(QWidget *parent, const QString &caption, const QString &kind, const QString &fallback,
                     const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &kind, const QString &fallbackPath,
                     const QString &filter, QString *chosenFilter = nullptr);
QString lastFolder(const QString &kind, const QString &fallback);
void rememberFolder(const QString &kind, const QString &fileOrFolder);
// The settings file the folders are kept in (the program's INI file unless set).
void setFolderSettings(const QString &iniPath);

}  // namespace formutil
