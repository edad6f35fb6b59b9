#include "reports/frmReportViewer.h"

#include "reports/ReportAccess.h"
#include "reports/ReportViewerControl.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace reports {

frmReportViewer::frmReportViewer(QWidget* parent) : QDialog(parent), m_viewer(new ReportViewerControl(this))
{
    setObjectName(u"frmReportViewer"_s);
    m_viewer->setObjectName(u"ReportViewer1"_s);
    setWindowTitle(u"Form1"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // A page at 100 % needs most of the screen, far more than the designed 4680 x 3195 twips.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(available.width() * 9 / 10, 1000), available.height() * 9 / 10);
    }
}

void frmReportViewer::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void frmReportViewer::Form_Load()
{
    m_viewer->setReportSource(objReport.get());
    m_viewer->setDisplayGroupTree(m_showGroupTree);
    m_viewer->setEnableGroupTree(m_showGroupTree);
    m_viewer->setEnablePrintButton(true);
    if (m_directPrint) {
        m_viewer->PrintReport();
    } else {
        m_viewer->ViewReport();
        m_viewer->Zoom(100);
    }
}

void frmReportViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_viewer->setGeometry(0, 0, event->size().width(), event->size().height());
}

void frmReportViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window has its size, open at the top of the first page, as printed, and a
    // strip wider than the window whole across.
    QTimer::singleShot(0, m_viewer, [viewer = m_viewer] {
        viewer->fitWidePage();
        viewer->scrollToTop();
    });
}

void frmReportViewer::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmReportViewer::Form_Unload()
{
    m_viewer->setReportSource(nullptr);
    objReport.reset();
}

} // namespace reports
