// What a person starts on the GUI thread, each in the real widgets shown in a window at the
// program's default size, and the longest stall of the thread while it runs and settles: a feed
// taking a long message and showing it whole (its fold opened, then "Show the whole message"
// clicked, then the feed scrolled through it a viewport at a time), the feed taking a page of
// older messages while the reader is scrolled back, 5 MiB pasted into a pane over a real
// pseudo-terminal, and a file opened on the file page for every surface the stall watchdog's
// context names (`ArtifactFilePage::stallSurfaces`, so a new presentation is driven here too).
// Each case prints `stall_ms`, the longest stall over its runs; none should pass 100 ms.
#include "artifact_screens_parts.h"
#include "feed_test_support.h"
#include "loop_samples.h"
#include "stall_watch.h"

#include "agents/terminal/terminal_session.h"
#include "memory/artifacts/object_artifact.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/terminal/terminal_view.h"
#include "ui/web/web_engine_entry.h"
#include "ui/web/web_engine_module.h"
#include "ui/web/web_schemes.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <optional>

#include <unistd.h>

namespace {

using BenchStalls::spinFor;
using BenchStalls::StallWatch;
using feed_test_support::FeedWorld;

// The program's window at its default size, holding one widget.
constexpr QSize windowSize {1000, 760};

// The longest stall of `run`, started on a turn of the event loop of its own, once `done` holds
// (bounded) and the loop ran a while after, so the layouts and paints it left count too.
double stallOf(const std::function<void()> &run, const std::function<bool()> &done,
               int afterMs = 300)
{
    StallWatch watch;
    watch.start();
    spinFor(10);
    QTimer::singleShot(0, run);
    spinFor(1);
    BenchLoop::spinUntil(done, 60'000);
    spinFor(afterMs);
    return watch.stop();
}

// Bodies any agent can post.
struct LongBody
{
    const char *name;
    QString text;
};

const QList<LongBody> &longBodies()
{
    static const QList<LongBody> all {
        {"EmptyNestedQuotes20KB", QStringLiteral("> > > > > > > >\n\n").repeated(1250)},
        {"QuotedRules450KB", QStringLiteral("> > > > ---\n").repeated(37'500)},
        {"Table200x300",
         [] {
             QString text = QStringLiteral("|") + QStringLiteral(" h |").repeated(200)
                 + QStringLiteral("\n|") + QStringLiteral("---|").repeated(200) + u'\n';
             for (int row = 0; row < 300; ++row)
                 text += QStringLiteral("|") + QStringLiteral(" %1 |").arg(row % 10).repeated(200)
                     + u'\n';
             return text;
         }()},
        {"QuotedRules300KB", QStringLiteral("> > ---\n").repeated(37'500)},
        {"Paragraphs300KB",
         QStringLiteral("Some words of a long report, said plainly.\n\n").repeated(7000)},
        // One leaf of each kind that can run long, left open to the body's end.
        {"OpenFence300KB",
         QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(30'000)},
        {"QuotedFence300KB",
         QStringLiteral("> ```\n") + QStringLiteral("> code line\n").repeated(25'000)},
        {"HtmlBlock300KB",
         QStringLiteral("<div>\n") + QStringLiteral("<p>x</p>\n").repeated(33'000)},
        {"OneListItem300KB", QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(50'000)},
        // One paragraph, its lines going on where the line above ends.
        {"QuotedParagraph300KB", QStringLiteral("> words\n").repeated(37'500)},
        {"Paragraph300KB", QStringLiteral("some words\n").repeated(27'000)},
        // Near the cap on a message's bytes, each shape that runs long.
        {"QuotedRules4MiB", QStringLiteral("> > > > ---\n").repeated(4 * 1024 * 1024 / 12)},
        {"Table20x50000",
         [] {
             QString text = QStringLiteral("|") + QStringLiteral(" h |").repeated(20)
                 + QStringLiteral("\n|") + QStringLiteral("---|").repeated(20) + u'\n';
             for (int row = 0; row < 50'000; ++row)
                 text += QStringLiteral("|") + QStringLiteral(" %1 |").arg(row % 10).repeated(20)
                     + u'\n';
             return text;
         }()},
        {"OpenFence4MiB",
         QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(4 * 1024 * 1024 / 10)},
        {"OneListItem4MiB",
         QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(4 * 1024 * 1024 / 5)},
        {"Paragraph4MiB", QStringLiteral("some words\n").repeated(4 * 1024 * 1024 / 11)},
        {"Paragraphs4MiB",
         QStringLiteral("Some words of a long report, said plainly.\n\n")
             .repeated(4 * 1024 * 1024 / 44)},
    };
    return all;
}

FeedItem feedItem(int seq, const QString &body, bool latest)
{
    FeedItem item;
    const bool human = seq % 5 == 0;
    item.row.message = feed_test_support::message(
        QStringLiteral("m%1").arg(seq), seq, human ? DiscussionRole::Human : DiscussionRole::Agent,
        human ? QStringLiteral("Ada") : QStringLiteral("Codex"), body);
    item.row.isLatest = latest;
    return item;
}

// A message of the kind a feed is full of: a few sentences, now and then a list or some code.
QString everydayBody(int seq)
{
    QString body = QStringLiteral("Message %1: the build passed on the second try; the flaky "
                                  "test was waiting on a timer the clock never moved.")
                       .arg(seq);
    if (seq % 3 == 0)
        body += QStringLiteral("\n\n- first, the fix\n- then, the test\n- **last**, the notes");
    if (seq % 4 == 0)
        body += QStringLiteral("\n\n```\nscripts/build tests_ui\nctest -R feed\n```");
    if (seq % 7 == 0)
        body += QStringLiteral("\n\n> a quoted line from the review");
    return body;
}

// A feed shown in the window, over the tests' real row services.
struct ShownFeed
{
    FeedWorld world;
    QWidget window;
    DiscussionFeedView *feed = nullptr;

    ShownFeed()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        feed = new DiscussionFeedView(world.rows, world.typing, world.clock, &window);
        column->addWidget(feed);
        window.resize(windowSize);
        window.show();
        spinFor(50);
    }
};

MessageBodyView *bodyOf(DiscussionFeedView &feed, const QString &id)
{
    DiscussionMessageRow *row = feed.row(id);
    return row ? row->findChild<MessageBodyView *>() : nullptr;
}

// The point of `text` in `body`, in the coordinates of its viewport; none when it is not there.
std::optional<QPoint> pointOf(MessageBodyView &body, const QString &text)
{
    const QTextCursor found = body.document()->find(text);
    if (found.isNull())
        return std::nullopt;
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 3);
    return body.cursorRect(inside).center();
}

// A long message arriving at the end of a feed, shown whole, read through, then copied whole and
// pasted: the stall of each step.
void wholeMessage(benchmark::State &state)
{
    const LongBody &body = longBodies().at(state.range(0));
    state.SetLabel(body.name);
    QList<double> arrivals;
    QList<double> unfolds;
    QList<double> wholes;
    QList<double> reads;
    QList<double> copies;
    for (auto _ : state) {
        ShownFeed shown;
        DiscussionFeedView &feed = *shown.feed;
        QList<FeedItem> items;
        for (int seq = 1; seq <= 20; ++seq)
            items.append(feedItem(seq, everydayBody(seq), false));
        feed.setItems(items);
        spinFor(100);
        items.append(feedItem(21, body.text, true));
        const QString id = QStringLiteral("m21");
        arrivals.append(stallOf([&] { feed.setItems(items); }, [&] { return bodyOf(feed, id); }));
        MessageBodyView *view = bodyOf(feed, id);
        auto *fold = view ? qobject_cast<MessageFoldView *>(view->parentWidget()->parentWidget())
                          : nullptr;
        if (!fold) {
            state.SkipWithError("the long message has no folded body in the feed");
            return;
        }
        unfolds.append(stallOf(
            [&] {
                feed.ensureWidgetVisible(fold->control());
                QTest::mouseClick(fold->control(), Qt::LeftButton);
            },
            [] { return true; }));
        // The note closes the part shown: scrolled into view and clicked as a person does.
        bool whole = false;
        QObject::connect(view, &MessageBodyView::wholeShown, view, [&whole] { whole = true; });
        wholes.append(stallOf(
            [&] {
                const std::optional<QPoint> note
                    = pointOf(*view, QStringLiteral("Show the whole message"));
                if (!note) {
                    whole = true;
                    return;
                }
                feed.ensureVisible(0, view->viewport()->mapTo(feed.widget(), *note).y(), 0, 50);
                spinFor(20);
                const std::optional<QPoint> there
                    = pointOf(*view, QStringLiteral("Show the whole message"));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, *there);
            },
            [&] { return whole; }));
        // Read through from its top, a viewport a turn.
        QScrollBar *bar = feed.verticalScrollBar();
        const int top = view->mapTo(feed.widget(), QPoint(0, 0)).y();
        reads.append(stallOf(
            [&] {
                bar->setValue(top);
                auto *step = new QTimer(&feed);
                QObject::connect(step, &QTimer::timeout, &feed, [bar, step, &feed] {
                    if (bar->value() >= bar->maximum())
                        return step->stop();
                    bar->setValue(bar->value() + feed.viewport()->height());
                });
                step->start(16);
            },
            [&] { return bar->value() >= bar->maximum(); }));
        // All of it selected, copied and pasted: the clipboard's reader takes its text.
        QString pasted;
        copies.append(stallOf(
            [&] {
                view->setFocus();
                QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
                pasted = QApplication::clipboard()->text();
            },
            [] { return true; }));
        if (pasted.isEmpty()) {
            state.SkipWithError("the long message was not copied whole");
            return;
        }
    }
    const SampleFigures::Sample arrived(arrivals, "no message arrived");
    const SampleFigures::Sample unfolded(unfolds, "no message was unfolded");
    const SampleFigures::Sample shownWhole(wholes, "no message was shown whole");
    const SampleFigures::Sample read(reads, "no message was read through");
    BenchFigures::count(state, "arrive_ms", arrived.most());
    BenchFigures::count(state, "unfold_ms", unfolded.most());
    BenchFigures::count(state, "whole_ms", shownWhole.most());
    BenchFigures::count(state, "read_ms", read.most());
    const SampleFigures::Sample copied(copies, "no message was copied");
    BenchFigures::count(state, "copy_ms", copied.most());
    const SampleFigures::Sample all(arrivals + unfolds + wholes + reads + copies, "no step ran");
    BenchFigures::count(state, "stall_ms", all.most());
}

void bodyArguments(benchmark::internal::Benchmark *bench)
{
    for (qsizetype i = 0; i < longBodies().size(); ++i)
        bench->Arg(int(i));
}
BENCHMARK(wholeMessage)->Apply(bodyArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

// A feed of 200 messages scrolled back to its top, taking the next older page of 200 above them,
// as the discussion's model hands the feed a page the reader scrolled up to, until its oldest row
// is in.
void olderPage(benchmark::State &state)
{
    constexpr int page = 200;
    const int pages = int(state.range(0));
    QList<double> stalls;
    for (auto _ : state) {
        ShownFeed shown;
        DiscussionFeedView &feed = *shown.feed;
        const auto pageOf = [](int newest, int count) {
            QList<FeedItem> items;
            for (int seq = newest - count + 1; seq <= newest; ++seq)
                items.append(feedItem(seq, everydayBody(seq), seq == newest));
            return items;
        };
        const int newest = page * (pages + 1);
        feed.setItems(pageOf(newest, page));
        spinFor(200);
        feed.scrollToTop();
        spinFor(100);
        for (int loaded = 2; loaded <= pages + 1; ++loaded) {
            const QList<FeedItem> items = pageOf(newest, page * loaded);
            stalls.append(stallOf([&] { feed.setItems(items); },
                                  [&] { return feed.row(items.first().id()) != nullptr; }));
        }
    }
    const SampleFigures::Sample stalled(stalls, "no older page was shown");
    BenchFigures::count(state, "stall_ms", stalled.most());
    BenchFigures::count(state, "stall_p50_ms", stalled.median());
}
BENCHMARK(olderPage)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// 5 MiB pasted into a shown pane whose program reads everything it is sent (a shell's `cat` on
// a raw terminal), by the key a person presses; until the pane has sent it all or given up.
void paste(benchmark::State &state)
{
    const QString text = QStringLiteral("pasted line of some forty characters...\n")
                             .repeated(5 * 1024 * 1024 / 40);
    QList<double> stalls;
    QList<double> sent;
    for (auto _ : state) {
        DescriptorWatch watch;
        TerminalSession session({120, 40}, watch);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *view = new TerminalView(&window);
        column->addWidget(view);
        view->setSession(&session);
        window.resize(windowSize);
        window.show();
        PtyLaunch launch {.program = QStringLiteral("/bin/sh"),
                          .arguments = {QStringLiteral("-c"),
                                        QStringLiteral("stty raw -echo; exec cat >/dev/null")},
                          .environment = {QStringLiteral("PATH=/usr/bin:/bin"),
                                          QStringLiteral("TERM=xterm-256color")}};
        QString error;
        if (!session.start(launch, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        spinFor(300);
        QApplication::clipboard()->setText(text);
        view->setFocus();
        const qint64 before = session.bytesSent();
        qint64 last = -1;
        QElapsedTimer quiet;
        quiet.start();
        stalls.append(stallOf(
            [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V,
                                Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("V"));
                QCoreApplication::sendEvent(view, &press);
            },
            [&] {
                // Sent, or nothing more sent for a second.
                const qint64 now = session.bytesSent();
                if (now != last) {
                    last = now;
                    quiet.restart();
                }
                return now - before >= text.size() || quiet.elapsed() > 1000;
            }));
        sent.append(double(session.bytesSent() - before) / double(text.size()));
        session.kill();
        spinFor(100);
    }
    const SampleFigures::Sample stalled(stalls, "nothing was pasted");
    const SampleFigures::Sample share(sent, "nothing was pasted");
    BenchFigures::count(state, "stall_ms", stalled.most());
    BenchFigures::count(state, "sent_share", share.least());
}
BENCHMARK(paste)->Iterations(1)->Unit(benchmark::kMillisecond);

QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += 50)
        for (int x = 0; x < size.width(); x += 50)
            painter.fillRect(x, y, 50, 50, QColor::fromHsv((x + y) % 360, 200, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A large file of each presentation, as the file page is handed it.
struct OpenedFile
{
    ArtifactRef ref;
    MemoryObjectDetailDTO object;
    ObjectDetailViewModel::ArtifactPhase phase;
};

std::optional<OpenedFile> largeFileOf(ObjectArtifact::Presentation presentation)
{
    using Presentation = ObjectArtifact::Presentation;
    using Phase = ObjectDetailViewModel::ArtifactPhase;
    const QString words = QStringLiteral("Notes on the checkout flow, the address step and the "
                                         "numbers it lost over the quarter.\n");
    const auto ref = [](const QString &name, const QString &mime, qint64 size) {
        return ArtifactRef {QStringLiteral("obj_") + name, name, mime, size,
                            ObjectArtifact::kindForMime(mime)};
    };
    OpenedFile file;
    switch (presentation) {
    case Presentation::Markdown: {
        const QString text = (QStringLiteral("## Findings\n\n") + words.repeated(20)
                              + QStringLiteral("\n- a point\n- another\n\n"))
                                 .repeated(160)
                                 .left(ObjectArtifact::textDecodeLimit);
        file.ref = ref("notes.md", "text/markdown", text.size());
        file.phase = Phase::textPreview(text, false);
        break;
    }
    case Presentation::PlainText:
    case Presentation::ExtractedText: {
        const QString text = words.repeated(ObjectArtifact::textDecodeLimit / words.size());
        file.ref = ref("log.txt", "text/plain", text.size());
        file.phase = Phase::textPreview(text, false);
        break;
    }
    case Presentation::Image: {
        const QByteArray png = pngOf({4000, 3000});
        file.ref = ref("shot.png", "image/png", png.size());
        file.phase = Phase::image(png);
        break;
    }
    case Presentation::Svg: {
        QByteArray svg
            = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\">";
        for (int i = 0; i < 20'000; ++i)
            svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"7\" fill=\"#%3\"/>")
                       .arg(i % 2000)
                       .arg(i / 10)
                       .arg(i % 0xffffff, 6, 16, QLatin1Char('0'))
                       .toUtf8();
        svg += "</svg>";
        file.ref = ref("chart.svg", "image/svg+xml", svg.size());
        file.phase = Phase::svg(svg);
        break;
    }
    case Presentation::Html: {
        const QString html = QStringLiteral("<html><body>")
            + (QStringLiteral("<p>") + words + QStringLiteral("</p>")).repeated(8000)
            + QStringLiteral("</body></html>");
        file.ref = ref("page.html", "text/html", html.size());
        file.phase = Phase::html(html, false);
        break;
    }
    case Presentation::None:
        file.ref = ref("data.bin", "application/octet-stream", 1 << 20);
        file.phase = Phase::unavailable(QStringLiteral("No preview"));
        break;
    }
    if (presentation == Presentation::ExtractedText) {
        file.ref = ref("report.pdf", "application/pdf", 1 << 20);
        file.object.content = JSONValue::object(
            {{QStringLiteral("extracted_text"),
              JSONValue::string(words.repeated(ObjectArtifact::textDecodeLimit / words.size()))}});
    }
    file.object.id = file.ref.objectId;
    file.object.type = QStringLiteral("artifact");
    file.object.title = file.ref.filename;
    return file;
}

// A large file of the surface's presentation opened on the file page in the object page's
// column, until the page has settled (its text all in).
void fileSurface(benchmark::State &state)
{
    const auto &surfaces = ArtifactFilePage::stallSurfaces();
    const auto &[presentation, surface] = surfaces.at(state.range(0));
    state.SetLabel(surface.toStdString());
    const std::optional<OpenedFile> file = largeFileOf(presentation);
    QList<double> stalls;
    for (auto _ : state) {
        TestSupport::ManualClock clock;
        TestSupport::ArtifactScreensParts parts {clock};
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        ArtifactFilePage *page = parts.filePage(content);
        inner->addWidget(page);
        inner->addStretch();
        scroll->setWidget(content);
        window.resize(windowSize);
        window.show();
        spinFor(50);
        stalls.append(stallOf(
            [&] {
                page->setFile(file->object, file->ref);
                page->setPhase(file->phase);
            },
            [&] { return !page->isBuilding() && !page->textView()->isApplying(); }, 1000));
    }
    const SampleFigures::Sample stalled(stalls, "no file was opened");
    BenchFigures::count(state, "stall_ms", stalled.most());
}

void surfaceArguments(benchmark::internal::Benchmark *bench)
{
    for (qsizetype i = 0; i < ArtifactFilePage::stallSurfaces().size(); ++i)
        bench->Arg(int(i));
}
BENCHMARK(fileSurface)->Apply(surfaceArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The file page shows HTML in the web engine, as the program loads it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerWebSchemes();
    WebEngineModule::linkEngine(&openWebEngine);
    return BenchLoop::runIsolated<QApplication>(argc, argv);
}
