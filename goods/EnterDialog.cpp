/*
 * Lets plain Enter walk through a dialog's inputs and sets up figure fields that refill when left
 * blank.
 */
#include "goods/EnterDialog.h"

#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

void EnterDialog::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier, so that flag is masked out before
    // testing for no modifiers.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace goodsui {

void numberField(QLineEdit *edit, const QString &fallback)
{
    // The pattern also matches empty text, so editingFinished still fires for a blank field.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, fallback] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(fallback);
    });
}

}  // namespace goodsui
