#pragma once

#include <QTest>

namespace testsupport {

// Types any text, one key event per character, as a keyboard with that letter would
// (QTest::keyClicks knows only the ASCII keys).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace testsupport
