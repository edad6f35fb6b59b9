#pragma once

#include "ward/widgets/WardBoardWindow.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace db {
class Connection;
}

namespace ward {

// The admission window's side of the ward board: the board opens beside the window (once;
// asked again, it is read again and raised), lists the station's rooms, reads through the
// window's database call, and hands the patient the nurse opens back to the window.
class BoardLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardLink)

public:
    struct Window
    {
        QWidget* window = nullptr; // the board's parent
        std::function<db::Connection&()> connection;
        WardBoardWindow::KeptReader kept;
        std::function<void(const QString& idNum)> open;
    };

    explicit BoardLink(Window window);

    void show();
    // At log-in: where the station's setting says so.
    void showIfStationAsks();
    // A save at this station: an open board reads again.
    void saved();

private:
    Window m_window;
    QPointer<WardBoardWindow> m_board; // open until the nurse closes it
};

} // namespace ward
