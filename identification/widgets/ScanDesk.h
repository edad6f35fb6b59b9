#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace db {
class Connection;
}

namespace identification {

class ScanReader;

// What a scan needs of the window it is answered in.
struct ScanWindow
{
    QWidget* window = nullptr;
    // The open record's admission number; empty when none is loaded.
    std::function<QString()> openAdmission;
    // Loads the admission as a number the nurse typed and confirmed would.
    std::function<void(const QString& idNum)> load;
    // A short line where the window tells what was done.
    std::function<void(const QString& text)> showStatus;
    std::function<db::Connection&()> connection;
};

// Answers the wristband scans made while the window is in front, wherever its focus is:
// with no record open, the scanned admission is loaded; the open record's own band is
// confirmed in the status line; another admission's band is a warning naming both
// patients, and nothing is loaded unless the nurse chooses it. Both answers to a loaded
// record go to the audit trail.
class ScanDesk final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanDesk)

public:
    // Reads the scanners' settings and listens for as long as it lives. The program's start
    // sets one over the admission window; a test of typing at machine speed sets none.
    explicit ScanDesk(ScanWindow window, QObject* parent = nullptr);
    ~ScanDesk() override;

    // The warning's buttons, in order. Enter and Escape stay: nothing changes unless chosen.
    enum MismatchChoice
    {
        StayOnRecord,
        OpenBand
    };

private:
    void answer(const QString& code);
    void confirm(const QString& idNum);
    void warn(const QString& scanned, const QString& open);

    ScanWindow m_window;
    ScanReader* m_reader;
};

} // namespace identification
