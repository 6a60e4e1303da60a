/*
 * Reports the progress of long work in a modal dialog and passes the operator's cancel back as a
 * false return. At or below the threshold no widget exists, and each step lets the work go on.
 */
#include "reports/Progress.h"

#include <QProgressDialog>

namespace progressui {

Dialog::Dialog(QWidget *parent, const QString &label, qint64 total, qint64 threshold)
{
    if (total <= threshold)
        return;
    m_dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, int(total), parent);
    m_dialog->setWindowTitle(QStringLiteral("提示信息"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(400);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

Dialog::~Dialog() = default;

bool Dialog::step(qint64 done)
{
    if (!m_dialog)
        return true;
    m_dialog->setValue(int(std::min<qint64>(done, m_dialog->maximum())));  // lets the dialog's events through
    // Latched, so a cancel stays in force for later steps.
    m_cancelled = m_cancelled || m_dialog->wasCanceled();
    return !m_cancelled;
}

std::function<bool(qint64, qint64)> Dialog::callback(qint64 offset)
{
    // With offset 1000, 20 done moves the bar to 1020.
    return [this, offset](qint64 done, qint64) { return step(offset + done); };
}

std::function<bool(int, int)> pagesCallback(QWidget *parent)
{
    auto dialog = std::make_shared<std::unique_ptr<Dialog>>();
    return [parent, dialog](int done, int total) {
        // Page 0 starts a fresh dialog, so one callback can serve several runs.
        if (done == 0 || !*dialog)
            *dialog = std::make_unique<Dialog>(parent, QStringLiteral("正在生成打印页面…"), total, kPages);
        const bool go = (*dialog)->step(done);
        if (!go || done + 1 >= total)
            dialog->reset();
        return go;
    };
}

}  // namespace progressui
