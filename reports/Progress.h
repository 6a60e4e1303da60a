#pragma once
// The progress dialog of a long export or print, with "取消". It shows only
// for work of more than kRows rows (or kPages pages) and only once the work
// has taken a moment.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace progressui {

inline constexpr qint64 kRows = 3000;
inline constexpr qint64 kPages = 60;

class Dialog {
public:
    // total: the amount of work; below threshold no dialog is shown.
    Dialog(QWidget *parent, const QString &label, qint64 total, qint64 threshold = kRows);
    ~Dialog();
    // Moves the bar on; false once the operator has pressed "取消".
    bool step(qint64 done);
    std::function<bool(qint64, qint64)> callback(qint64 offset = 0);
    bool cancelled() const { return m_cancelled; }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

// For report::Document::progress: a dialog over the pages being painted.
std::function<bool(int, int)> pagesCallback(QWidget *parent);

}  // namespace progressui
