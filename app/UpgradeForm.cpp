/*
 * Shows the progress of work that runs on the same thread and blocks the event loop. start() and
 * step() therefore repaint directly and let pending events through, leaving out user input.
 */
#include "app/UpgradeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TupgradeForm::TupgradeForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TupgradeForm"));
    setWindowTitle(QStringLiteral("升级数据文件"));
    setWindowModality(Qt::ApplicationModal);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(28, 22, 28, 22);
    lay->setSpacing(12);
    m_text = new QLabel(QStringLiteral("正在升级数据文件，请稍候……"), this);
    m_text->setObjectName(QStringLiteral("text"));
    lay->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(360);
    lay->addWidget(m_bar);
    auto *hint = new QLabel(QStringLiteral("升级只在新版本第一次打开旧的数据文件时进行一次，请不要关闭电脑。"), this);
    hint->setStyleSheet(QStringLiteral("color: #6b5a66;"));
    lay->addWidget(hint);
}

void TupgradeForm::start()
{
    // The final size must be known before centring, which uses rect().
    adjustSize();
    if (const QScreen *sc = screen())
        move(sc->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TupgradeForm::step(int done, int total)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // step(0, 0) shows 0 of 1; step(7, 5) is held at 5.
    m_bar->setRange(0, qMax(total, 1));
    m_bar->setValue(qBound(0, done, qMax(total, 1)));
    m_bar->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// This refuses close() from code as well; the window goes when its object is destroyed.
void TupgradeForm::closeEvent(QCloseEvent *e) { e->ignore(); }

QString TupgradeForm::text() const { return m_text->text(); }
int TupgradeForm::value() const { return m_bar->value(); }
int TupgradeForm::maximum() const { return m_bar->maximum(); }
