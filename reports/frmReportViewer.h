#pragma once

#include <QDialog>

namespace reports {

class ReportViewerControl;

// The preview window of a prepared report (objReport). ShowReport sets the two
// write-only properties and the caption; the first caption loads the window, which
// points the viewer at the report. Closing the window releases the report.
class frmReportViewer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmReportViewer)

public:
    explicit frmReportViewer(QWidget* parent = nullptr);

    void setShowGroupTree(bool show) { m_showGroupTree = show; }
    void setDirectPrint(bool directPrint) { m_directPrint = directPrint; }
    // Sets the window's caption; the first call runs the load step, whose failures
    // (a report that cannot be read) propagate as AppError.
    void setCaption(const QString& caption);

    ReportViewerControl* ReportViewer1() const { return m_viewer; }
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();

    ReportViewerControl* m_viewer;
    bool m_showGroupTree = false;
    bool m_directPrint = false;
    bool m_loaded = false;
};

} // namespace reports
