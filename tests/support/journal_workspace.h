/*
 * Draws sample pictures and a PDF in memory and uses them, with plain records, to fill a workspace
 * whose history spans 40 days. Seeding moves a manual clock to a point in the past, writes that
 * day's objects, cards and events, then moves on to the next, from the oldest day to the present.
 * The ids of the records a test may want to look up come back in a plain struct. The output totals
 * declared there depend on the days chosen while seeding, so the two must change together.
 */
#pragma once

#include "artifacts.h"
#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "task_board.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <chrono>

namespace TestSupport {

// A picture as agents export one: a wide frame of `fill` with a white band across its top.
inline QByteArray pngBytes(QSize size, QColor fill)
{
    // A format with an alpha channel, so a translucent `fill` keeps its transparency outside the
    // band.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    // Integer division sets the band's height: a picture 900 high gets 180 rows of white, and one
    // less than 5 high gets none.
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 5), Qt::white);
    // Painting is finished before the image is encoded, so the saved bytes hold the completed
    // picture.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-page A4 PDF whose top fifth is `fill` and the rest white.
inline QByteArray pdfBytes(QColor fill)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins the painter's viewport is the whole sheet, so the coloured strip reaches the
    // paper's edges. Page size, margins and resolution are all set before the painter starts,
    // because they fix the coordinates it draws in.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one unit is one point, so an A4 page is about 595 by 842 units and its
    // top fifth about 168 high.
    writer.setResolution(72);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    // White goes down first; painted after the strip, it would cover it.
    painter.fillRect(page, Qt::white);
    painter.fillRect(QRect(0, 0, page.width(), page.height() / 5), fill);
    // Ending the painter makes the writer complete the document. Bytes taken before this would be
    // an unfinished PDF.
    painter.end();
    return bytes;
}

// A workspace whose agents worked over the last weeks, as the Journal reads it, seeded on the
// stand-in with its clock set back for each past day (and put back after): outputs of every
// produced kind (two pictures and a PDF among them) in two rooms and unfiled, defects caught
// before merge, caught and escaped, finished and blocked cards, linked code and a question to
// the person; the checkout room's board holds the blocked card. Header-only: its users link the
// stand-in.
struct JournalWorkspace
{
    QString checkout; // room "Checkout redesign"
    QString docs; // room "Docs refresh"
    QString mockup; // "checkout-mockup.png", today, in checkout
    QString pricing; // "pricing-review.pdf", today, in docs
    QString plan; // "Roll out the new checkout", 2 days ago, in checkout
    QString research; // 2 days ago, unfiled
    QString note; // 2 days ago, unfiled
    QString chart; // "conversion-chart.png", 10 days ago, unfiled
    QString oldPlan; // 40 days ago

    // Outputs per window, as the summary counts them.
    static constexpr int weekOutputs = 5;
    // The week's five are the mockup and the PDF from today and the plan, research and note from 2
    // days ago. The chart from 10 days ago makes six.
    static constexpr int monthOutputs = 6;
    // The plan from 40 days ago falls outside the month and makes seven. Defects, cards and linked
    // code are not part of these totals, so an added object or artifact of an output kind must be
    // counted here by its age.
    static constexpr int allOutputs = 7;

    // `clock` has to be the one `state` takes its time from, or the backdating has no effect. Ids
    // are read from each call's returned JSON, where a missing "id" would give an empty string
    // rather than stop the seeding.
    static JournalWorkspace seed(LocalCloud::CloudState &state, ManualClock &clock,
                                 const QString &ws)
    {
        using namespace std::chrono_literals;
        JournalWorkspace seeded;
        const QDateTime now = clock.now();
        // Each move is reckoned from the saved `now`, not from the clock's current setting, so
        // moves do not add up: `at(2, 5)` is 2 days and 5 hours before `now`, whatever came before
        // it.
        const auto at = [&](int daysAgo, int hour = 0) {
            clock.setWallClock(now.addDays(-daysAgo).addSecs(-3600 * hour));
        };
        auto &objects = state.area<LocalCloud::MemoryObjects>();
        auto &board = state.area<LocalCloud::BoardObjects>();
        auto &events = state.area<LocalCloud::EventLog>();
        auto &tasks = state.area<LocalCloud::TaskBoard>();
        const auto object = [&](const QString &type, const QString &title, const QString &body) {
            return objects
                .create(state, ws, type, title, QJsonObject {{"body", body}},
                        QJsonObject {{"source", "claude"}})
                .value("id")
                .toString();
        };
        // Puts an object into a room by way of a message: the event carries the room's id and
        // lists the object among its attachments. The plan and the blocked card are instead tied
        // to their room with `board.attach`.
        const auto attach = [&](const QString &room, const QString &id, const QString &agent) {
            events.append(
                state, ws,
                {"agent.message", "agent.message",
                 QJsonObject {{"text", "Here it is."},
                              {"attachments", QJsonArray {QJsonObject {{"object_id", id}}}},
                              {"mentions", QJsonArray {agent}}},
                 room, std::nullopt, std::nullopt, agent, agent, std::nullopt});
        };
        const auto defect = [&](const QString &title, const QString &foundAt) {
            QJsonObject content {{"body", title}};
            // An empty `foundAt` leaves the key out altogether, giving a defect that does not say
            // where it was found, unlike one holding an empty text.
            if (!foundAt.isEmpty())
                content.insert("found_at", foundAt);
            objects.create(state, ws, "defect", title, content, QJsonObject {{"source", "codex"}});
        };
        // Takes a card through claim, start and complete in that order, all at the clock's current
        // setting, so a finished card begins and ends at the same moment.
        const auto finished = [&](const QString &title) {
            const QString id
                = tasks.create(state, ws, title, title, "codex").value("id").toString();
            tasks.act(state, ws, id, "claim", "codex", {});
            tasks.act(state, ws, id, "start", "codex", {});
            tasks.act(state, ws, id, "complete", "codex", {});
            return id;
        };

        at(40);
        seeded.oldPlan = object("implementation_plan", "Plan the pricing page",
                                "The first pricing page, in **three** steps.");
        // The rooms are made before anything that belongs to them, since later steps pass their
        // ids to messages, links and `board.attach`.
        at(20);
        seeded.checkout
            = board.createWorkPackage(state, ws, {"Checkout redesign", {}, std::nullopt})
                  .value("id")
                  .toString();
        seeded.docs = board.createWorkPackage(state, ws, {"Docs refresh", {}, std::nullopt})
                          .value("id")
                          .toString();
        at(15);
        finished("Sketch the checkout steps");
        at(10);
        seeded.chart = LocalCloud::addArtifact(state, ws, "conversion-chart.png", "image/png",
                                               pngBytes({1400, 900}, QColor(0x3a, 0x7b, 0xd5)))
                           .value("id")
                           .toString();
        at(3);
        defect("Totals rounded twice", "pre_merge");
        at(2, 5);
        seeded.plan = object("implementation_plan", "Roll out the new checkout",
                             "## Steps\n\n1. Ship the **address** form behind a flag.\n2. Move "
                             "payments.\n\nSee [the mockup](https://example.invalid/mockup).");
        board.attach(state, ws, seeded.checkout, seeded.plan, "contains");
        // The research and the note are created without a room link or a message, which is what
        // leaves them unfiled.
        seeded.research = object("research_note", "How people read a weekly digest",
                                 "Most readers scan the first line of each room and stop.");
        seeded.note = object("note", "Ask design about the empty state",
                             "The empty Journal needs a friendlier first line.");
        finished("Write the address form");
        at(1, 3);
        // With the "pre_merge" defect above, these two cover the three cases: found before merge,
        // found downstream, and no place given.
        defect("Coupon field lost its focus ring", "downstream");
        defect("Button label cut off", {});
        events.append(state, ws,
                      {"work_package.code_linked", "work_package.code_linked",
                       QJsonObject {{"pr", "https://example.invalid/pr/12"}}, seeded.checkout,
                       std::nullopt, std::nullopt, "codex", "codex", std::nullopt});
        // Two hours back rather than at `now`, so today's records lie slightly in the past. If
        // `now` is less than two hours after midnight, they fall on the day before.
        at(0, 2);
        seeded.mockup = LocalCloud::addArtifact(state, ws, "checkout-mockup.png", "image/png",
                                                pngBytes({1600, 1000}, QColor(0xe0, 0x6c, 0x3c)))
                            .value("id")
                            .toString();
        attach(seeded.checkout, seeded.mockup, "claude");
        seeded.pricing = LocalCloud::addArtifact(state, ws, "pricing-review.pdf", "application/pdf",
                                                 pdfBytes(QColor(0x2e, 0x9e, 0x6a)))
                             .value("id")
                             .toString();
        attach(seeded.docs, seeded.pricing, "codex");
        finished("Hook up the payment step");
        const QString blocked
            = tasks.create(state, ws, "Confirm the tax rules", "Which regions?", "codex")
                  .value("id")
                  .toString();
        tasks.act(state, ws, blocked, "claim", "codex", {});
        // This card is claimed and then blocked with a reason, without being started or completed,
        // so it stays open.
        tasks.act(state, ws, blocked, "block", "codex", {{"reason", "Needs the tax table"}});
        board.attach(state, ws, seeded.checkout, blocked, "contains");
        events.append(state, ws,
                      {"agent.message", "agent.message",
                       QJsonObject {{"decision_request",
                                     QJsonObject {{"id", "req-1"},
                                                  {"question", "Ship the address form today?"},
                                                  {"to", "human"},
                                                  {"agent_id", "claude"},
                                                  {"options",
                                                   QJsonArray {QJsonObject {{"label", "Yes"}},
                                                               QJsonObject {{"label", "No"}}}}}}},
                       seeded.checkout, std::nullopt, std::nullopt, "claude", "claude",
                       std::nullopt});
        // Puts the clock back to the saved time, so whatever the test does next is stamped after
        // all the seeded records. A return added above this line would leave the clock in the
        // past.
        clock.setWallClock(now);
        return seeded;
    }
};

} // namespace TestSupport
