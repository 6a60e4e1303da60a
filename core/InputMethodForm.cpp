/*
 * A dialog that offers the given input methods in a drop-down and passes the picked name to the
 * settings object when it is confirmed. The cancel button closes it without touching the settings.
 * The settings are held by reference, so they must outlive the dialog.
 */
#include "core/InputMethodForm.h"

#include "core/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TsrfForm::TsrfForm(settings::Ini &ini, const QStringList &methods, QWidget *parent)
    : QDialog(parent), m_ini(ini)
{
    setObjectName(QStringLiteral("TsrfForm"));
    setWindowTitle(QStringLiteral("设置输入法"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("请选择输入法："), this));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setEditable(false);
    m_list->addItems(methods);
    // Adding items to an empty combo box selects the first one; this undoes that, so confirm() can
    // tell "nothing picked" from a choice.
    m_list->setCurrentIndex(-1);
    m_list->setMinimumWidth(260);
    lay->addWidget(m_list);
    auto *note = new QLabel(QStringLiteral("注：软件重启后输入法设置生效！"), this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    lay->addWidget(note);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TsrfForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TsrfForm::confirm()
{
    // With nothing picked the setting becomes an empty string.
    m_ini.setInput(m_list->currentIndex() < 0 ? QString() : m_list->currentText().trimmed());
    accept();
}
