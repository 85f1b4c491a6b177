// Shared main of every test program: an offscreen QApplication so objects, timers, sockets,
// widgets and coroutines work, and per-test isolation of the user's files.
#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TestSupport {
void installIsolation();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tallowin"));
    TestSupport::installIsolation();
    return RUN_ALL_TESTS();
}
