// The web engine as the program holds it, in a test program that links none of Qt WebEngine (as
// the program links none): the module beside the program is loaded with the first surface made,
// not before, and its pages draw though the engine comes after the application; a module that
// cannot be loaded leaves the surfaces unavailable with a reason. And the program's own start
// loads none of the engine. With TALLOWIN_SCREENSHOT_DIR set, it saves what the pages drew.
#include "ui/web/web_engine_module.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

namespace web_engine_module_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// What the process maps of the engine and of the module, from its memory map.
struct EngineMapped
{
    bool core = false;
    bool module = false;
};

EngineMapped engineMapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly)) << pid;
    const QByteArray text = maps.readAll();
    return {text.contains("libQt6WebEngineCore"), text.contains("libtallowin_web")};
}

QString modulePath()
{
    return TestSupport::buildTreePath(QStringLiteral(TALLOWIN_WEB_MODULE));
}

void saveShot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

class WebEngineModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // As the web kind of test program: Chromium's own sandbox cannot run as root.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // The manual clock is never advanced: no time limit ends a load under load.
    TestSupport::ManualClock clock;
};

// Each test of this suite is a process of its own: the engine, once loaded, stays.
TEST_F(WebEngineModuleTest, TheEngineLoadsWithTheFirstSurfaceAndDrawsItsPages)
{
    ASSERT_FALSE(engineMapped(QCoreApplication::applicationPid()).core)
        << "this test program links none of the engine";
    WebEngineModule web([] { return false; }, modulePath());
    // The renderer's page is made at start, as the program makes it.
    std::unique_ptr<MermaidPage> mermaid = web.makeMermaidPage(clock);
    EXPECT_FALSE(web.loaded());
    EXPECT_FALSE(web.started());
    EXPECT_FALSE(engineMapped(QCoreApplication::applicationPid()).core);
    EXPECT_FALSE(engineMapped(QCoreApplication::applicationPid()).module);

    std::unique_ptr<OffscreenWebPage> page = web.makeOffscreenPage(clock);
    ASSERT_TRUE(page) << web.unavailableReason().value_or(QString()).toStdString();
    EXPECT_TRUE(web.loaded());
    const EngineMapped mapped = engineMapped(QCoreApplication::applicationPid());
    EXPECT_TRUE(mapped.core);
    EXPECT_TRUE(mapped.module);

    // Laid out at 896 by 560 and drawn at zoom 2: the 100 px band is 200 rows.
    ASSERT_TRUE(TestSupport::runTask(
                    page->load("<html><body style='margin:0;background:rgb(20,180,60)'>"
                               "<div style='height:100px;background:rgb(200,30,30)'></div>"
                               "<canvas id=c width=200 height=100></canvas><script>"
                               "const g = document.getElementById('c').getContext('2d');"
                               "g.fillStyle = 'rgb(30,40,220)'; g.fillRect(0, 0, 200, 100);"
                               "</script></body></html>",
                               8s),
                    60s)
                    .value_or(false));
    EXPECT_TRUE(web.started());
    ASSERT_TRUE(waitUntil(
        [&] { return QColor(page->grab().pixel(900, 150)) == QColor(200, 30, 30); }, 30s));
    const QImage pixels = page->grab();
    EXPECT_EQ(pixels.size(), QSize(1792, 1120));
    EXPECT_EQ(QColor(pixels.pixel(900, 260)), QColor(20, 180, 60));
    EXPECT_TRUE(
        waitUntil([&] { return QColor(page->grab().pixel(100, 300)) == QColor(30, 40, 220); }, 30s))
        << "a script's canvas draws";
    saveShot(page->grab(), QStringLiteral("coldweb-module-offscreen"));

    // An agent's HTML file in a window, as the file page shows it.
    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    WebHTMLView *view = web.makeHTMLView(&window);
    ASSERT_TRUE(view);
    layout->addWidget(view);
    window.show();
    view->setContent("<html><body style='margin:0;font:24px sans-serif'>"
                     "<h1 style='color:rgb(200,30,30)'>Checkout funnel</h1>"
                     "<div style='height:1200px;background:linear-gradient(rgb(20,180,60),"
                     "rgb(30,40,220))'></div></body></html>",
                     false);
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() > 1200; }, 60s));
    TestSupport::processEventsFor(500ms);
    saveShot(window.grab().toImage(), QStringLiteral("coldweb-module-html-view"));

    // The Mermaid page made before the module opened draws too.
    const std::optional<QJsonObject> drawn
        = TestSupport::runTask(
              mermaid->call(
                  QStringLiteral("twRender"),
                  QJsonArray {QStringLiteral("graph LR; Cart-->Payment-->Done"), QJsonObject {}}),
              60s)
              .value_or(std::nullopt);
    ASSERT_TRUE(drawn);
    EXPECT_GT(drawn->value("width").toDouble(), 10);
    const QString png = drawn->value("png").toString();
    const QLatin1String prefix("data:image/png;base64,");
    ASSERT_TRUE(png.startsWith(prefix));
    const QImage diagram
        = QImage::fromData(QByteArray::fromBase64(png.mid(prefix.size()).toLatin1()), "PNG");
    EXPECT_FALSE(diagram.isNull());
    saveShot(diagram, QStringLiteral("coldweb-module-mermaid"));
}

TEST_F(WebEngineModuleTest, AModuleThatCannotBeLoadedLeavesEverySurfaceUnavailable)
{
    WebEngineModule web([] { return false; },
                        TestSupport::testHome() + QStringLiteral("/no/libtallowin_web.so"));
    std::unique_ptr<MermaidPage> mermaid = web.makeMermaidPage(clock);
    EXPECT_FALSE(web.available());
    const std::optional<QString> reason = web.unavailableReason();
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->startsWith("Web previews are off: the web engine could not be loaded"))
        << reason->toStdString();
    EXPECT_FALSE(web.loaded());
    EXPECT_EQ(web.makeOffscreenPage(clock), nullptr);
    QWidget parent;
    EXPECT_EQ(web.makeHTMLView(&parent), nullptr);
    EXPECT_FALSE(mermaid->available());
    EXPECT_FALSE(TestSupport::runTask(mermaid->call(QStringLiteral("twRender"), {}), 10s)
                     .value_or(QJsonObject {{"unanswered", true}})
                     .has_value());
    EXPECT_FALSE(engineMapped(QCoreApplication::applicationPid()).core);
}

TEST(WebEngineModulePath, TheProgramLooksForTheModuleWhereItIsBuilt)
{
    const QFileInfo program(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)));
    const QFileInfo looked(WebEngineModule::modulePath(program.absolutePath()));
    ASSERT_TRUE(looked.exists()) << looked.filePath().toStdString();
    EXPECT_EQ(looked.canonicalFilePath(), QFileInfo(modulePath()).canonicalFilePath());
}

// The program started as a person starts it, signed out, offscreen: by its first window drawn
// it has mapped none of the engine.
TEST(ProgramStart, MapsNoWebEngineByItsFirstWindow)
{
    const QString home = TestSupport::testHome();
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray output;
    const bool drawn = waitUntil(
        [&] {
            output += program.readAll();
            return output.contains("[startup] first window drawn")
                || program.state() == QProcess::NotRunning;
        },
        90s);
    EXPECT_TRUE(drawn && output.contains("[startup] first window drawn")) << output.toStdString();
    if (program.state() == QProcess::Running) {
        const EngineMapped mapped = engineMapped(program.processId());
        EXPECT_FALSE(mapped.core) << "the start mapped Qt WebEngine";
        EXPECT_FALSE(mapped.module) << "the start loaded the web module";
    }
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

} // namespace web_engine_module_test
