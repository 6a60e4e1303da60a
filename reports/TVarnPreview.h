#pragma once
// The print preview every receipt and report goes through: one instance per
// preview, destroyed when it closes.

#include "reports/ReportLayout.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QSlider;

class TVarnPreview : public QDialog {
    Q_OBJECT
public:
    explicit TVarnPreview(const report::Document &doc, QWidget *parent = nullptr);
    ~TVarnPreview() override;

    int currentPage() const;   // 1-based
    int pageCount() const;
    int zoomPercent() const;
    QSlider *zoomSlider() const { return m_slider; }
    QPrintPreviewWidget *previewWidget() const { return m_view; }
    QPrinter *printer() const { return m_printer.get(); }
    // The tool button of a hint ("第一页", "打印" …), for tests and shortcuts.
    QAction *action(const QString &hint) const;

public slots:
    void fitHeight();
    void fitWidth();
    void actualSize();
    void setSliderZoom(int position);  // zoom = 2 × position percent
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printerSetup();
    void printReport();
    void closePreview();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void updateState();
    QAction *addTool(const QString &hint, const QIcon &icon, void (TVarnPreview::*slot)());

    report::Document m_doc;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QList<QAction *> m_actions;
    bool m_firstShow = true;
};
