/*
 * Each code the reader takes for a scan gets one of three answers, chosen by the window's open
 * admission: load it, confirm it, or warn about a mismatch. The reader is built from the scanner
 * settings and is the desk's Qt child, so it stops watching keys when the desk is destroyed. The
 * scan arrives while a key is being delivered, so an AppError from answering is shown inside the
 * handler and is not rethrown.
 */
#include "identification/widgets/ScanDesk.h"

#include "components/Audit.h"
#include "identification/IdentificationSettings.h"
#include "identification/PatientIdentity.h"
#include "identification/ScanReader.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;
namespace audit = components::audit;

namespace identification {

ScanDesk::ScanDesk(ScanWindow window, QObject* parent)
    : QObject(parent), m_window(std::move(window)), m_reader(new ScanReader(ScanSettings::read(), this))
{
    connect(m_reader, &ScanReader::scanned, this, [this](const QString& code) {
        // Called from inside a key's delivery: a failure is shown here and goes no further.
        try {
            answer(code);
        } catch (const platform::AppError& error) {
            platform::showError(error, u"The scanned wristband was not checked."_s);
        }
    });
}

ScanDesk::~ScanDesk() = default;

void ScanDesk::answer(const QString& code)
{
    // A scan made over another window (a question, the diagram, the lock screen) is not
    // for the record: it is dropped, as it landed in no box.
    const QWidget* modal = QApplication::activeModalWidget();
    // With no modal window, or with the scan window itself modal, the scan is answered.
    if (modal && modal != m_window.window)
        return;
    const QString open = m_window.openAdmission();
    // The comparison is exact. For example, with 2612005 open, a scan of 2612005 confirms it and a
    // scan of 2612006 warns. With nothing open, the scanned number is loaded unchecked.
    if (open.isEmpty())
        m_window.load(code);
    else if (open == code)
        confirm(open);
    else
        warn(code, open);
}

void ScanDesk::confirm(const QString& idNum)
{
    // Stamped in 24-hour time from the program clock, so a fixed test clock gives a fixed status
    // line.
    m_window.showStatus(u"Wristband checked %1"_s.arg(platform::Clock::now().toString(u"HH:mm"_s)));
    audit::record({audit::Event::WristbandChecked, {}, idNum, {}});
}

void ScanDesk::warn(const QString& scanned, const QString& open)
{
    db::Connection& connection = m_window.connection();
    const std::optional<PatientIdentity> band = PatientIdentity::read(connection, scanned);
    const std::optional<PatientIdentity> record = PatientIdentity::read(connection, open);
    const QString text = u"The wristband is %1; the open record is %2."_s.arg(
        band ? band->nameAndNumber() : u"%1, which names no admitted patient"_s.arg(scanned),
        record ? record->nameAndNumber() : open);
    const QString check = u"Check the patient's identity before you go on."_s;
    const QString title = u"Wristband does not match"_s;
    // A band that names no admission has nothing to open, so it gets a plain warning and the
    // choice stays StayOnRecord, which the audit logs as "stayed".
    int choice = StayOnRecord;
    if (band)
        choice = platform::MsgBox::choose(text + u"\n\n"_s + check, title, platform::Icon::Warning,
                                          {u"&Stay on the open record"_s, u"&Open the wristband's record"_s},
                                          StayOnRecord, StayOnRecord);
    else
        platform::MsgBox::show(text + u"\n\n"_s + check, title, platform::Icon::Warning);
    // The mismatch is logged under the open record's number, noting the scanned number and the
    // choice, such as "wristband 2612006; stayed".
    audit::record({audit::Event::WristbandMismatch,
                   {},
                   open,
                   u"wristband %1; %2"_s.arg(scanned, choice == OpenBand ? u"opened"_s : u"stayed"_s)});
    // Only the second button loads the band's admission. Enter and Escape both give StayOnRecord.
    if (choice == OpenBand)
        m_window.load(scanned);
}

} // namespace identification
