/*
 * Shows a report document in a modal window and sends it to the printer. The constructor sets up
 * one printer from the document and hands it to Qt's preview widget, which asks for its pages
 * through paintRequested; report::paint answers for the screen and for the paper. The zoom and
 * page commands change the view first and then call updateState, which reads slider, percentage
 * and page label back from the view. A hook, when set, receives the document before a window is
 * made.
 */
#include "reports/TVarnPreview.h"

#include "core/MessageBox.h"
#include "reports/Pictures.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QTimer>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Returns a reference to a function-local static, so that setPreviewHook assigns the very object
// preview() reads. It starts empty, and with an empty hook the window is shown.
std::function<void(const report::Document &)> &previewHook()
{
    static std::function<void(const report::Document &)> hook;
    return hook;
}

constexpr int kSliderStart = 33;
}  // namespace

namespace report {

void setPreviewHook(std::function<void(const Document &)> hook) { previewHook() = std::move(hook); }

void preview(const Document &doc, QWidget *parent)
{
    if (previewHook()) {
        previewHook()(doc);
        return;
    }
    // The QPointer turns null if the dialog has already destroyed itself through WA_DeleteOnClose;
    // the delete below then does nothing instead of freeing it twice.
    QPointer<TVarnPreview> w = new TVarnPreview(doc, parent);
    w->exec();
    delete w.data();  // closed by Esc it is only hidden; one preview never outlives its showing
}

}  // namespace report

TVarnPreview::TVarnPreview(const report::Document &doc, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Opens maximised; restored it still fits a 1366 x 768 screen with its
    // title bar and task bar.
    resize(1000, 680);
    setWindowState(windowState() | Qt::WindowMaximized);

    report::setUpPrinter(*m_printer, m_doc);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setStyleSheet(QStringLiteral("QToolBar { spacing: 4px; padding: 3px; border-bottom: 1px solid #c8ccd2; }"));
    using pictures::Tool;
    auto add = [&](const QString &hint, Tool t, void (TVarnPreview::*slot)()) {
        bar->addAction(addTool(hint, pictures::tool(t), slot));
    };
    add(QStringLiteral("按页面高度显示"), Tool::FitHeight, &TVarnPreview::fitHeight);
    add(QStringLiteral("按页面宽度显示"), Tool::FitWidth, &TVarnPreview::fitWidth);
    add(QStringLiteral("按实际大小显示"), Tool::ActualSize, &TVarnPreview::actualSize);

    m_slider = new QSlider(Qt::Horizontal, bar);
    m_slider->setRange(0, 100);
    // Set before valueChanged is connected: setSliderZoom works on m_view, which is not created
    // until further down.
    m_slider->setValue(kSliderStart);
    m_slider->setFixedWidth(160);
    m_slider->setToolTip(QStringLiteral("任意比例调节"));
    m_slider->setObjectName(QStringLiteral("任意比例调节"));
    bar->addWidget(m_slider);
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setMinimumWidth(48);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();

    add(QStringLiteral("第一页"), Tool::First, &TVarnPreview::firstPage);
    add(QStringLiteral("前一页"), Tool::Previous, &TVarnPreview::previousPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setMinimumWidth(120);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    add(QStringLiteral("后一页"), Tool::Next, &TVarnPreview::nextPage);
    add(QStringLiteral("最后一页"), Tool::Last, &TVarnPreview::lastPage);
    bar->addSeparator();
    add(QStringLiteral("打印机和页面设置"), Tool::PrinterSetup, &TVarnPreview::printerSetup);
    add(QStringLiteral("打印"), Tool::Print, &TVarnPreview::printReport);
    bar->addSeparator();
    add(QStringLiteral("关闭"), Tool::Close, &TVarnPreview::closePreview);

    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->setStyleSheet(QStringLiteral("QGraphicsView { background: #7f8790; }"));
    // The connections must stand before updatePreview() below, which makes the widget ask for its
    // pages. The lambda paints from m_doc, the window's own copy, so the caller's document is not
    // needed later.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { report::paint(m_doc, *printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &TVarnPreview::updateState);
    connect(m_slider, &QSlider::valueChanged, this, &TVarnPreview::setSliderZoom);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_view, 1);

    m_view->updatePreview();
    setSliderZoom(kSliderStart);
}

// Defaulted here and not in the header, which only forward-declares QPrinter: unique_ptr needs the
// complete type to delete it.
TVarnPreview::~TVarnPreview() = default;

QAction *TVarnPreview::addTool(const QString &hint, const QIcon &icon, void (TVarnPreview::*slot)())
{
    auto *a = new QAction(icon, hint, this);
    a->setToolTip(hint);
    a->setObjectName(hint);
    connect(a, &QAction::triggered, this, slot);
    m_actions << a;
    return a;
}

// Compares with the exact hint passed to addTool and returns null for an unknown one, so callers
// must check the result.
QAction *TVarnPreview::action(const QString &hint) const
{
    for (QAction *a : m_actions)
        if (a->toolTip() == hint)
            return a;
    return nullptr;
}

int TVarnPreview::currentPage() const { return m_view->currentPage(); }
int TVarnPreview::pageCount() const { return m_view->pageCount(); }
int TVarnPreview::zoomPercent() const { return int(std::lround(m_view->zoomFactor() * 100.0)); }

void TVarnPreview::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_firstShow) {
        m_firstShow = false;
        setSliderZoom(m_slider->value());  // the view may have refitted on its first showing
        // The view centres the page; a report opens at the top of its first
        // page, with its title, once the view has its size.
        QTimer::singleShot(0, this, [this] {
            if (auto *pages = m_view->findChild<QGraphicsView *>())
                pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->minimum());
        });
    }
}

void TVarnPreview::closePreview() { close(); }

void TVarnPreview::fitHeight()
{
    // Qt's fit-in-view leaves the zoom alone while the page is already
    // wholly in view (a receipt at the opening zoom); fitting the width
    // first makes the page larger than the view, so the fit always happens.
    m_view->fitToWidth();
    m_view->fitInView();
    updateState();
}

void TVarnPreview::fitWidth()
{
    m_view->fitToWidth();
    updateState();
}

void TVarnPreview::actualSize()
{
    m_view->setZoomFactor(1.0);
    updateState();
}

// One slider position is two percent: 33 gives a factor of 0.66 and 100 gives 2.0, while 0 and 1
// both give 0.02.
void TVarnPreview::setSliderZoom(int position)
{
    // Position 0 would be a zoom of nothing; the smallest shown zoom is 2 %.
    m_view->setZoomFactor(std::max(1, position) * 2 / 100.0);
    updateState();
}

void TVarnPreview::firstPage()
{
    m_view->setCurrentPage(1);
    updateState();
}

void TVarnPreview::previousPage()
{
    m_view->setCurrentPage(std::max(1, currentPage() - 1));
    updateState();
}

void TVarnPreview::nextPage()
{
    // The limits here and in previousPage make the command stay on the last or first page instead
    // of asking for a page that does not exist.
    m_view->setCurrentPage(std::min(pageCount(), currentPage() + 1));
    updateState();
}

void TVarnPreview::lastPage()
{
    m_view->setCurrentPage(pageCount());
    updateState();
}

void TVarnPreview::printerSetup()
{
    QPrintDialog dlg(m_printer.get(), this);
    dlg.setWindowTitle(QStringLiteral("打印机和页面设置"));
    if (auto *box = dlg.findChild<QDialogButtonBox *>())
        if (auto *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    // Cancelling skips both the page reset and the redrawing of the preview.
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The printer, the copies and the other choices stay; the paper is the report's.
    report::applyPage(*m_printer, m_doc);
    m_view->updatePreview();
}

void TVarnPreview::printReport()
{
    // A printer set to PDF without a file name has nowhere to write. The test is a lambda because
    // it runs again after the setup dialog, which the operator may have cancelled.
    const auto noTarget = [this] {
        return m_printer->outputFormat() == QPrinter::PdfFormat && m_printer->outputFileName().isEmpty();
    };
    if (noTarget()) {
        // No printer installed: let the operator pick one or a file first.
        printerSetup();
        if (noTarget()) {
            ui::warning(this, QStringLiteral("没有可用的打印机，请在“打印机和页面设置”中选择打印机或输出文件！"));
            return;
        }
    }
    // Makes the widget emit paintRequested for the real printer, so the paper is drawn by the same
    // report::paint call as the preview. The window stays open afterwards.
    m_view->print();
}

void TVarnPreview::updateState()
{
    const int zoom = zoomPercent();
    {
        // Without the block, setValue would emit valueChanged and setSliderZoom would replace a
        // fitted zoom by the slider's rounded one: 75 % gives lround(37.5) = 38, and the view
        // would jump to 76 %.
        const QSignalBlocker block(m_slider);
        // Above 200 % the slider rests at 100, while the label still shows the view's real zoom.
        m_slider->setValue(std::clamp(int(std::lround(zoom / 2.0)), 0, 100));
    }
    m_zoomLabel->setText(QString::number(zoom) + QLatin1Char('%'));
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(currentPage()).arg(pageCount()));
}
