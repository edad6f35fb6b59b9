/*
 * Keeps the one report being prepared or shown in objReport. PrepareReport opens the file, logs
 * each table on and assigns parameter values by position; ShowReport then either prints the report
 * directly and frees it, or shows it in a modal viewer.
 */
#include "reports/ReportAccess.h"

#include "components/Session.h"
#include "components/SessionSettings.h"
#include "platform/AppError.h"
#include "platform/SystemDirs.h"
#include "reports/ReportApplication.h"
#include "reports/frmReportViewer.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace reports {

std::unique_ptr<Report> objReport;

namespace {
QString& folderOverride()
{
    // A function-local static, so it is created on first use and shared by every caller.
    static QString folder;
    return folder;
}

const components::ICurrentUser& currentUser()
{
    if (!components::objCurrentUser)
        throw platform::AppError(u"The report cannot log on: nobody is logged in."_s, 91);
    return *components::objCurrentUser;
}

Report& preparedReport()
{
    if (!objReport)
        throw platform::AppError(u"No report has been prepared."_s, 91);
    return *objReport;
}
} // namespace

QString logOnUser()
{
    return components::SessionSettings::reportUserId();
}

QString programFolder()
{
    return folderOverride().isEmpty()
               ? platform::SystemDirs::dataDirectory(QCoreApplication::applicationDirPath())
               : folderOverride();
}

void setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

void PrepareReport(const QString& strReportPath, const QVariantList& arrParams)
{
    // For an empty list this is -1 and no field gets a value. With three values and two fields the
    // third value is ignored; with one value and two fields the second field keeps none.
    const auto upperBound = static_cast<qint16>(arrParams.size() - 1);
    {
        const ReportApplication application;
        objReport = application.OpenReport(strReportPath, ReportApplication::OpenTempCopy);
    }
    objReport->setDocumentTitle(QString());

    const QString user = logOnUser();
    for (ReportTable& table : objReport->Database().Tables()) {
        // Read inside the loop, so a report with no tables needs no logged-on user.
        const components::ICurrentUser& current = currentUser();
        const QString server = current.ServerName();
        const QString database = current.Database();
        const QString password = current.ServerPassword();
        table.SetLogOnInfo(server, database, user, password);
    }

    if (upperBound >= 0) {
        qint16 i = 0;
        for (ParameterField& field : objReport->ParameterFields()) {
            if (i > upperBound)
                break;
            field.AddCurrentValue(arrParams.at(i));
            ++i;
        }
    }
}

void ShowReport(bool blnGroupTree, const QString& strCaption, bool blnDirectPrint)
{
    if (blnDirectPrint) {
        // A direct print shows neither a print dialog nor progress, and frees the report
        // afterwards. With no prepared report this throws error 91.
        preparedReport().setDisplayProgress(false);
        preparedReport().PrintOut(false);
        objReport.reset();
        return;
    }
    auto viewer = std::make_unique<frmReportViewer>();
    viewer->setShowGroupTree(blnGroupTree);
    viewer->setCaption(strCaption);
    viewer->setDirectPrint(blnDirectPrint);
    viewer->exec();
}

} // namespace reports
