#pragma once

#include "tests/support/AdmissionWard.h"
#include "tests/vitals/VitalsFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vitalsfixture {

// The admission window over a fresh database whose admission has one taking (13 Dec 2026
// 08:00), looked up; a second connection reads only what was committed.
class Ward : public testsupport::AdmissionWard
{
public:
    explicit Ward(db::Engine engine) : AdmissionWard(engine)
    {
        addTakings(*reader, Admission,
                   {{QStringLiteral("1"), QStringLiteral("2026-12-13 08:00:00.000"), QStringLiteral("120/80"),
                     QStringLiteral("37.0"), QStringLiteral("80"), QStringLiteral("18"), QStringLiteral("97"),
                     QStringLiteral("N1002")}});
        open();
        lookUp(Admission);
    }

    // Types a value and presses Enter, as the nurse does.
    void enter(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    int takings()
    {
        return reader
            ->query(QStringLiteral("SELECT * FROM Station..tbNurseVitalSigns WHERE IDNum = ?"), {Admission})
            .recordCount();
    }

    // Runs `opening`; a modal Window it brings up is handed to `handler` (and shut if the
    // handler left it open). Whether one came; `waitForIt` waits for one that opens later.
    template <class Window>
    bool whileOpen(const std::function<void()>& opening, const std::function<void(Window*)>& handler,
                   bool waitForIt = false)
    {
        bool came = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!window || came)
                return;
            came = true;
            handler(window);
            if (window->isVisible())
                window->reject();
        });
        poll.start();
        opening();
        if (waitForIt)
            QTest::qWaitFor([&] { return came; });
        backToTheWindow();
        return came;
    }

    // The offscreen platform leaves a closed modal window active; a desktop gives the window back.
    void backToTheWindow()
    {
        QTest::qWaitFor([] { return !QApplication::activeModalWidget(); });
        form->activateWindow();
        QTest::qWaitForWindowActive(form->windowHandle());
    }
};

} // namespace vitalsfixture
