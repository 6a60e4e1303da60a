#pragma once
// Small widgets and behaviours shared by the member and count dialogs.

#include <QDate>
#include <QWidget>

class QLineEdit;
class QTableView;
class QToolButton;

// A date typed as "yyyy-mm-dd" or picked from a calendar; it may stay empty.
// The text is handed to the command, which refuses one that is not a date.
class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    void setDate(const QDate &d);  // an invalid date empties the field
    void clear();
    QLineEdit *edit() const { return m_edit; }
protected:
    void changeEvent(QEvent *e) override;
private:
    void pick();
    QLineEdit *m_edit;
    QToolButton *m_button;
};
