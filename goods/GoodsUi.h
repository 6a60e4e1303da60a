#pragma once
// Shared pieces of the goods windows.

#include <QDialog>

class QLineEdit;
class QTableView;

// A dialog in which Enter moves the focus to the next input; on a push
// button it presses the button.
class EnterDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

namespace goodsui {
// A field that takes only digits and the decimal point; left empty, it gets fallback back.
void numberField(QLineEdit *edit, const QString &fallback);
// Read-only inputs look it.
void setLocked(QLineEdit *edit, bool locked);
// Columns as wide as their contents, with some air.
void fitColumns(QTableView *view);
}  // namespace goodsui
