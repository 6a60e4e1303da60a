/*
 * Enter-key handling for entry dialogs, plus helpers that restrict a line edit, show it as locked,
 * or widen table columns.
 */
#include "goods/GoodsUi.h"

#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>

void EnterDialog::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that flag is masked out; Enter with Ctrl, Shift or
    // Alt still reaches QDialog.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !qobject_cast<QPushButton *>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace goodsui {

void numberField(QLineEdit *edit, const QString &fallback)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, fallback] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(fallback);
    });
}

void setLocked(QLineEdit *edit, bool locked)
{
    edit->setReadOnly(locked);
    QPalette p = edit->palette();
    // The unlocked colour comes from a fresh application palette, because the edit's own Base may
    // still hold the locked colour.
    p.setColor(QPalette::Base, locked ? edit->palette().color(QPalette::Window) : QPalette().color(QPalette::Base));
    edit->setPalette(p);
}

void fitColumns(QTableView *view)
{
    view->resizeColumnsToContents();
    QHeaderView *h = view->horizontalHeader();
    // A hidden section reports size 0 and would remember 14 pixels as its width when shown again.
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            h->resizeSection(c, h->sectionSize(c) + 14);
}

}  // namespace goodsui
