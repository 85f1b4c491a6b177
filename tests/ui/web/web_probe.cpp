// A program that starts the web sandbox as the application does (schemes registered, nothing
// switched off), loads one page and says on standard output how it went: "unavailable" when the
// sandbox may not start here, "rendered" with the page's title once it loaded.
#include "tallowin_kit/clock.h"
#include "ui/web/offscreen_web_view.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"
#include "ui/web/web_schemes.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> probe(WebSandbox &sandbox, TallowinKit::Sleeper &sleeper)
{
    if (!sandbox.available()) {
        std::printf("unavailable\n");
        QCoreApplication::exit(0);
        co_return;
    }
    OffscreenWebView view(sandbox, sleeper);
    QCoro::Task<bool> loading
        = view.load(QStringLiteral("<title>probe</title>"), TallowinKit::Milliseconds(60000));
    const bool loaded = co_await std::move(loading);
    std::printf("%s %s\n", loaded ? "rendered" : "failed", qPrintable(view.page().title()));
    QCoreApplication::exit(loaded ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerWebSchemes();
    QApplication app(argc, argv);
    TallowinKit::SystemClock clock;
    WebSandbox sandbox {[] { return false; }};
    QTimer::singleShot(0, &app, [&] { probe(sandbox, clock); });
    const int status = app.exec();
    std::fflush(stdout);
    return status;
}
