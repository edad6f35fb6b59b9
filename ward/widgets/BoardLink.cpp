/*
 * Opens the ward board from the admission window and keeps at most one board in use. show()
 * refreshes and raises an open board, or else creates one for the station's rooms. saved()
 * refreshes an open board. The board's openAdmission signal opens that admission through the
 * window.
 */
#include "ward/widgets/BoardLink.h"

#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "platform/Clock.h"
#include "ward/BoardQuery.h"

using namespace Qt::Literals::StringLiterals;

namespace ward {

BoardLink::BoardLink(Window window) : QObject(window.window), m_window(std::move(window)) {}

void BoardLink::show()
{
    if (m_board) {
        m_board->refresh();
        m_board->show();
        m_board->raise();
        m_board->activateWindow();
        return;
    }
    const QStringList rooms = components::SessionSettings::stationRooms();
    m_board = new WardBoardWindow(
        rooms.isEmpty() ? u"every room"_s : u"rooms "_s + rooms.join(u", "_s),
        [connection = m_window.connection, rooms] {
            return components::WindowCall::read(connection(),
                                                [&rooms](db::Connection& c) { return readBoard(c, rooms); });
        },
        m_window.kept, [] { return platform::Clock::now(); }, m_window.window);
    m_board->setAttribute(Qt::WA_DeleteOnClose);
    // Setting the Window flag makes the board its own top-level window even though it has a
    // parent.
    m_board->setWindowFlag(Qt::Window);
    connect(m_board, &WardBoardWindow::openAdmission, this,
            [this](const QString& idNum) { m_window.open(idNum); });
    m_board->show();
}

void BoardLink::showIfStationAsks()
{
    if (components::SessionSettings::boardAtLogin())
        show();
}

void BoardLink::saved()
{
    if (m_board)
        m_board->refresh();
}

} // namespace ward
