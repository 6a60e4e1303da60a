#pragma once
// A dialog in which Enter moves the focus to the next input; on a button it
// presses the button.

#include <QDialog>

class QLineEdit;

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
}  // namespace goodsui
