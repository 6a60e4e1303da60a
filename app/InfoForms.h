#pragma once
// The two information windows of the menu "关于系统".

#include <QDialog>

// "版权信息"
class TbqxxForm : public QDialog {
    Q_OBJECT
public:
    explicit TbqxxForm(QWidget *parent = nullptr);
};

// "系统介绍"
class TxtjsForm : public QDialog {
    Q_OBJECT
public:
    explicit TxtjsForm(QWidget *parent = nullptr);
};
