#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace workstation {

// Asks the nurse for her password as it was before it changed, to open the `saves` she kept on
// this workstation under it; none when she cancels. The typed text is not shown.
std::optional<QString> askEarlierPassword(QWidget* parent, int saves);

} // namespace workstation
