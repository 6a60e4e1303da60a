/*
 * Shows a member's photo as a scaled preview in a box and at full size in a modal window. setPath
 * loads the file and refresh draws either the scaled picture or a hint text. Double click and
 * context menu lead to browse, enlarge or forget, and browse and forget both end in setPath, which
 * keeps path and preview in step.
 */
#include "members/PhotoWindow.h"

#include "core/FormUtil.h"

#include "core/MessageBox.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

PhotoWindow::PhotoWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PhotoWindow"));
    setWindowTitle(QStringLiteral("会员照片"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    lay->addWidget(m_picture);
}

QPoint PhotoWindow::placement(const QRect &anchor, const QSize &size)
{
    // With the anchor's left at 100 and its width 800, a picture 400 wide starts at 300. One 1000
    // wide would give -100, which max turns into 0, so it starts at 100.
    const int x = anchor.left() + std::max(0, (anchor.width() - size.width()) / 2);
    const int y = anchor.top() + std::max(0, (anchor.height() - size.height()) / 2);
    return {x, y};
}

void PhotoWindow::showPhoto(const QPixmap &picture, QWidget *anchor)
{
    m_picture->setPixmap(picture);
    setFixedSize(picture.size());
    if (anchor)
        move(placement(anchor->frameGeometry(), picture.size()));
    exec();
}

PhotoBox::PhotoBox(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("photoBox"));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 150);
    setWordWrap(true);
    setToolTip(QStringLiteral("双击添加照片或右击进行其它操作"));
    refresh();
}

void PhotoBox::setPath(const QString &path)
{
    m_path = path;
    // Emptied first, so that a missing or unreadable file does not leave the previous photo on
    // show.
    m_picture = QPixmap();
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_picture.load(path);
    refresh();
}

void PhotoBox::refresh()
{
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        setText(QStringLiteral("双击添加照片或\n右击进行其它操作"));
    } else {
        // A QLabel holds either text or a pixmap, and setting one clears the other, so the picture
        // must be set last.
        setText({});
        // Scaled from the loaded picture each time, so repeated resizing does not add up losses.
        setPixmap(m_picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void PhotoBox::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    if (!m_picture.isNull())
        refresh();
}

void PhotoBox::browse()
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = formutil::openFileName(this, QStringLiteral("选择会员照片"), QStringLiteral("photo"), start,
                                                QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"));
    if (!file.isEmpty())
        setPath(file);
}

void PhotoBox::enlarge()
{
    // Read from disk again: a file deleted since the preview was loaded gives the warning.
    QPixmap picture;
    if (!m_path.isEmpty() && QFileInfo::exists(m_path))
        picture.load(m_path);
    if (picture.isNull()) {
        ui::warning(this, QStringLiteral("会员照片不存在！"));
        return;
    }
    // Created on first use and then reused; its parent window owns it.
    if (!m_window)
        m_window = new PhotoWindow(window());
    m_window->showPhoto(picture, m_anchor ? m_anchor : window());
}

void PhotoBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_path.isEmpty())
        browse();
    else
        enlarge();
}

void PhotoBox::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("浏览"), this, &PhotoBox::browse);
    menu.addAction(QStringLiteral("放大"), this, &PhotoBox::enlarge);
    menu.addAction(QStringLiteral("清除"), this, &PhotoBox::forget);
    menu.exec(e->globalPos());
}
