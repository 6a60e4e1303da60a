#pragma once
// The member photo: the box of the member dialog and the enlarged window.
// Only the file's path is kept; the picture itself is never stored.

#include <QDialog>
#include <QLabel>

class PhotoWindow;

// "会员照片": the picture at its own size, centred on the main window.
class PhotoWindow : public QDialog {
    Q_OBJECT
public:
    explicit PhotoWindow(QWidget *parent = nullptr);
    // Shows the picture; anchor is the window it is centred on.
    void showPhoto(const QPixmap &picture, QWidget *anchor);
    // Top-left corner for a picture of size on the anchor's frame: centred,
    // or at the anchor's left or top edge when the picture is larger.
    static QPoint placement(const QRect &anchor, const QSize &size);
private:
    QLabel *m_picture;
};

// The photo box: a double click chooses a file when there is none and
// enlarges the photo when there is one; the right button offers
// "浏览", "放大" and "清除".
class PhotoBox : public QLabel {
    Q_OBJECT
public:
    explicit PhotoBox(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    // Keeps the path; shows the picture when the file exists, else an empty box.
    void setPath(const QString &path);
    void browse();
    void enlarge();
    void forget() { setPath({}); }
    // The window the enlarged photo is centred on.
    void setAnchor(QWidget *w) { m_anchor = w; }
protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
private:
    void refresh();
    QString m_path;
    QPixmap m_picture;
    QWidget *m_anchor = nullptr;
    PhotoWindow *m_window = nullptr;
};
