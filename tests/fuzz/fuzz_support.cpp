#include "fuzz_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace Fuzz {

void startApplication(App kind)
{
    if (QCoreApplication::instance())
        return;
    // No display: windows and fonts are drawn offscreen, as the suites draw them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Held for the process's life, where the leak check finds it.
    static QCoreApplication *application = nullptr;
    switch (kind) {
    case App::Core:
        application = new QCoreApplication(argc, argv);
        break;
    case App::Gui:
        application = new QGuiApplication(argc, argv);
        break;
    case App::Widgets:
        application = new QApplication(argc, argv);
        break;
    }
}

void settleEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace Fuzz
