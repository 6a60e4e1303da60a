#pragma once

#include <QDialog>

class QComboBox;
namespace settings { class Ini; }

// "设置输入法": chooses the input method written to the INI file.
class TsrfForm : public QDialog {
    Q_OBJECT
public:
    TsrfForm(settings::Ini &ini, const QStringList &methods, QWidget *parent = nullptr);
    QComboBox *list() const { return m_list; }
    void confirm();
private:
    settings::Ini &m_ini;
    QComboBox *m_list;
};
