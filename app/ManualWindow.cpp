#include "app/ManualWindow.h"

#include "app/Icons.h"
#include "core/FormUtil.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The manual's head band is white on a gradient, which the text browser does
// not paint: its title is given the band's colour instead.
class ManualBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override
    {
        const QVariant v = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource || v.typeId() != QMetaType::QByteArray)
            return v;
        QString html = QString::fromUtf8(v.toByteArray());
        html.replace(QStringLiteral("</head>"),
                     QStringLiteral("<style>header, header h1, header p { color: #8e2c68; }</style></head>"));
        return html;
    }
};

}  // namespace

ManualWindow::ManualWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("操作手册"));
    setWindowIcon(icons::appIcon());
    // A reference beside the work: not modal, with the usual window buttons.
    setModal(false);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    m_browser = new ManualBrowser(this);
    m_browser->setObjectName(QStringLiteral("manualText"));
    m_browser->setOpenExternalLinks(true);  // web addresses go to the browser, if any
    auto *back = formutil::pushButton(this, QStringLiteral("后退"), QStringLiteral("backButton"), 80);
    auto *home = formutil::pushButton(this, QStringLiteral("目录"), QStringLiteral("homeButton"), 80);
    auto *close = formutil::pushButton(this, QStringLiteral("关闭"), QStringLiteral("closeButton"), 80);
    back->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_browser, 1);
    lay->addLayout(formutil::buttonRow({back, home, close}));

    // Fits a 1366 x 768 screen with its title bar and task bar.
    QSize size(980, 660);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(40, 60));
    resize(size);
}

void ManualWindow::showManual(const QString &path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
    m_browser->clearHistory();
    show();
    raise();
    activateWindow();
}
