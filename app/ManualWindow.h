#pragma once
// "操作手册": the installed manual (readme.htm beside the executable) in a
// window of the program, so it opens on every machine, browser or not.

#include <QDialog>

class QTextBrowser;

class ManualWindow : public QDialog {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget *parent = nullptr);
    // Shows the manual file from its beginning and brings the window up.
    void showManual(const QString &path);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
