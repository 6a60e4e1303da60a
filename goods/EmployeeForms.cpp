/*
 * Builds the employee dialog and passes its fields to employees::save. One instance serves many
 * uses, so prepareAdd or prepareModify must run before each exec(): they fill or clear the fields
 * and set m_id. An empty m_id makes the save insert a row, a set one makes it update that row. The
 * dialog accepts only when runCommand returns true.
 */
#include "goods/EmployeeForms.h"

#include "core/AppContext.h"
#include "core/FormUtil.h"
#include "core/InputMethod.h"
#include "core/MessageBox.h"
#include "goods/Employees.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TygszForm::TygszForm(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TygszForm"));
    setWindowTitle(QStringLiteral("员工设置"));
    // The object name is also the focus name of a refusal: employees::save answers a bad name with
    // "name", so the two must stay equal.
    auto edit = [this](const char *name, bool freeText) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (freeText)
            inputmethod::markFreeText(e);
        return e;
    };
    m_name = edit("name", true);
    m_position = edit("position", true);
    m_phone = edit("phone", false);
    m_address = edit("address", true);
    m_note = edit("note", true);
    m_name->setMinimumWidth(240);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto *box = new QGroupBox(QStringLiteral("员工信息"), this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("员工姓名："), m_name);
    form->addRow(QStringLiteral("所任职务："), m_position);
    form->addRow(QStringLiteral("联系电话："), m_phone);
    form->addRow(QStringLiteral("联系地址："), m_address);
    form->addRow(QStringLiteral("备    注："), m_note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(buttons);
    // Ties the dialog to its size hint, so the minimum width of the name field also decides how
    // wide the dialog gets.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &TygszForm::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    formutil::enterMovesFocus(this);
}

void TygszForm::prepareAdd()
{
    // Without this reset, an add that follows a modify would update the row edited before.
    m_id.reset();
    for (QLineEdit *e : {m_name, m_position, m_phone, m_address, m_note})
        e->clear();
    // A former prepareModify may have left the name locked.
    formutil::setLocked(m_name, false);
    m_name->setFocus();
}

void TygszForm::prepareModify(qint64 id, const QString &name, const QString &position, const QString &phone,
                              const QString &address, const QString &note)
{
    m_id = id;
    m_name->setText(name);
    // employees::save ignores the name on an update, so it is shown but locked and the focus
    // starts at the position.
    formutil::setLocked(m_name, true);
    m_position->setText(position);
    m_phone->setText(phone);
    m_address->setText(address);
    m_note->setText(note);
    m_position->setFocus();
}

void TygszForm::save()
{
    const employees::EmployeeInput in{m_name->text(), m_position->text(), m_phone->text(), m_address->text(),
                                      m_note->text()};
    if (formutil::runCommand(this, [&] { return employees::save(m_ctx.db, m_id, in); }))
        accept();
}
