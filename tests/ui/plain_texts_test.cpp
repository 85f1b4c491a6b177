// Texts from the server, agents and other members show as their characters wherever they land:
// in what a view draws and in its tooltips, "<b>Quixote</b>" stays "<b>Quixote</b>".
#include "discussion/reply_arc_registry.h"
#include "manual_clock.h"
#include "orchestration_doubles.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "task_runner.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/skeletons.h"
#include "ui/rooms/lobby/agent_avatar_stack.h"
#include "ui/shell/dashboard_window.h"

#include <QAbstractItemView>
#include <QPaintEngine>
#include <QScrollArea>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace plain_texts_test {

using TestSupport::waitUntil;

namespace {

// `marked` contains `name`, so the two can be counted against each other in one text:
// "<b>Quixote</b> needs you" counts 1 and 1, while a bare "Quixote" counts 1 and 0 and gives away
// that the tags were interpreted.
const QString name = QStringLiteral("Quixote");
const QString marked = QStringLiteral("<b>Quixote</b>");

// A paint device that keeps the text of every run a painter draws on it: a label drawing rich
// text hands it "Quixote" in bold, a plain one "<b>Quixote</b>".
class TextCanvas final : public QPaintDevice
{
public:
    QStringList drawn() const { return m_engine.texts; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // Widgets and fonts ask these sizes while they paint, so the answers have to agree with each
    // other: 2000 pixels at 96 dots per inch.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmWidthMM:
        case PdmHeightMM:
            // Inches are 2000 / 96 and an inch is 25.4 mm, kept in whole numbers as 2000 * 254 /
            // 960 = 529. The multiplication has to come first, because 254 / 960 alone is 0 in
            // integer division.
            return 2000 * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale, so returning the scale itself means a
            // ratio of 1, in step with the case above.
            return int(devicePixelRatioFScale());
        default:
            // The logical and physical dpi queries end here, and 96 matches the millimetres above.
            return 96;
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        // Claiming all features makes QPainter hand its calls straight to this engine instead of
        // emulating the ones an engine lacks.
        Engine()
            : QPaintEngine(AllFeatures)
        { }
        QStringList texts;
        // QPainter refuses to paint on a device whose engine returns false here.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawImage(const QRectF &, const QImage &, const QRectF &,
                       Qt::ImageConversionFlags) override
        { }
        // Shapes and pictures are swallowed, since only text is compared.
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        // Runs are kept separately, in paint order, and are not joined. A name split over two runs
        // would therefore not be found as `marked`.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return User; }
    };
    // Mutable because QPaintDevice declares paintEngine() const and yet has it return a pointer
    // through which the painter changes the engine.
    mutable Engine m_engine;
};

// A tooltip the way Qt draws it: rich text when it looks like markup.
QString shownToolTip(const QString &tip)
{
    // "<b>Quixote</b>" passes for rich text and comes back as "Quixote". The escaped
    // "&lt;b&gt;Quixote&lt;/b&gt;" passes for rich text too, but comes back with its tags as
    // characters, which is what a person should see.
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// Everything of `view` a person reads: what it and its children draw, their tooltips and those
// of the rows of its lists.
QStringList whatAPersonReads(QWidget &view)
{
    TextCanvas canvas;
    // render() paints the children along with the view, so one canvas collects the text of the
    // whole tree.
    view.render(&canvas);
    QStringList read = canvas.drawn();
    QList<QWidget *> widgets = view.findChildren<QWidget *>();
    // findChildren() leaves out the widget it is called on, so the view is added for its own
    // tooltip to be read.
    widgets.prepend(&view);
    for (const QWidget *widget : std::as_const(widgets)) {
        read << shownToolTip(widget->toolTip());
        // The tooltip of a row lives in the model under ToolTipRole, not in a widget, so the loop
        // above would miss it. A list may have no model yet, hence the null check in the loop.
        if (const auto *list = qobject_cast<const QAbstractItemView *>(widget)) {
            const QAbstractItemModel *model = list->model();
            for (int row = 0; model && row < model->rowCount(); ++row)
                read << shownToolTip(model->index(row, 0).data(Qt::ToolTipRole).toString());
        }
    }
    return read;
}

// What the views are built with.
struct World
{
    // Declared first because the members below are built from it. Members are built in this order
    // and destroyed in reverse, so the clock outlives its users.
    TestSupport::ManualClock clock;
    ShimmerClock shimmer {clock};
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    OrchestrationServiceDouble orchestration;
};

struct PlainCase
{
    // Becomes part of the test's name, so it has to be unique in the suite and hold only letters,
    // digits or underscores.
    const char *name;
    // The view showing `marked`, laid out and painted once.
    std::function<std::unique_ptr<QWidget>(World &)> make;
};

// GoogleTest finds this by the argument's type and prints the case by name instead of dumping its
// bytes.
void PrintTo(const PlainCase &plainCase, std::ostream *out)
{
    *out << plainCase.name;
}

class PlainTexts : public testing::TestWithParam<PlainCase>
{
protected:
    // New for each case, and it outlives the view, which is a local of the test body and goes
    // before the fixture does.
    World world;
};

TEST_P(PlainTexts, ShowTheCharactersAsWritten)
{
    const std::unique_ptr<QWidget> view = GetParam().make(world);
    // Only ever enlarges: a view 300 by 500 becomes 480 by 500. In a narrow view the name could be
    // cut short and no longer match `marked`.
    view->resize(std::max(view->width(), 480), std::max(view->height(), 360));
    view->show();
    const QStringList read = whatAPersonReads(*view);
    // Without this check a view that draws nothing would pass, because the loop below finds no
    // mismatch in an empty list.
    EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](const QString &text) {
        return text.contains(marked);
    })) << read.join(u'|').toStdString();
    // Nowhere is the name shown without its marks.
    for (const QString &text : read)
        EXPECT_EQ(text.count(name), text.count(marked)) << text.toStdString();
}

ParsedDecisionRequest question(const QString &asked, const QString &firstOption)
{
    ParsedDecisionRequest request;
    request.requestId = QStringLiteral("req-1");
    request.question = asked;
    // One option comes from the caller and the other is fixed, so the "Question" and "Option"
    // cases differ only in where the marked text goes.
    request.options = {{QStringLiteral("a"), firstOption, std::nullopt},
                       {QStringLiteral("b"), QStringLiteral("Wait"), std::nullopt}};
    request.agentId = QStringLiteral("agent-1");
    request.to = QStringLiteral("human");
    return request;
}

std::unique_ptr<QWidget> questionCard(World &world, const QString &asked, const QString &option)
{
    return std::make_unique<DecisionQuestionCard>(
        question(asked, option), [](DecisionOption) -> QCoro::Task<bool> { co_return true; }, [] {},
        world.roster);
}

// A sheet once its list arrived.
template<typename Sheet> std::unique_ptr<QWidget> loaded(std::unique_ptr<Sheet> sheet)
{
    // Comes before the wait, since a child counts as visible only when its window is shown.
    sheet->show();
    // The list is shown once the event loop turns after it is placed.
    EXPECT_TRUE(waitUntil([&] {
        // Asks for content() anew on each try, and the cast gives null as long as something other
        // than the scroll area is in place.
        return qobject_cast<QScrollArea *>(sheet->content()) && sheet->content()->isVisible();
    }));
    return sheet;
}

INSTANTIATE_TEST_SUITE_P(
    Views, PlainTexts,
    testing::Values(
        PlainCase {
            "RoomNameAndWorkingAgentInTheRoomsList",
            [](World &) {
                auto list = std::make_unique<QListView>();
                // The model and the delegate have the list as parent and are deleted with it, so
                // returning the list alone is enough.
                auto *rooms = new RoomListModel(list.get());
                SidebarListItem item;
                item.room.id = QStringLiteral("room-1");
                item.room.name = marked;
                item.row.name = marked;
                item.row.letters = roomMonogramLetters(marked);
                // The caption carries the name a second time. One marked text satisfies the first
                // check, and the count of every text catches the other place if it loses its tags.
                item.row.status = {roomWorkingCaption({marked}), RoomRowStatus::Tone::Normal};
                rooms->setItems({item});
                list->setModel(rooms);
                list->setItemDelegate(new RoomCardDelegate(list.get(), list.get()));
                return list;
            }},
        PlainCase {"AgentNameInAnAvatarStack",
                   [](World &) {
                       auto stack = std::make_unique<AgentAvatarStack>(3, 24);
                       DiscussionAgent agent {.agentId = QStringLiteral("agent-1"),
                                              .displayName = marked};
                       stack->setAgents({QStringLiteral("agent-1")}, {agent});
                       return stack;
                   }},
        PlainCase {"AgentNameInTheReplyCaption",
                   [](World &) {
                       return std::make_unique<ReplyArcCaptionView>(ReplyArcStage::waking(marked),
                                                                    marked, false);
                   }},
        PlainCase {"DiscussionTitle",
                   [](World &) { return std::make_unique<DiscussionListRow>(marked, true); }},
        PlainCase {"Question",
                   [](World &world) {
                       return questionCard(world, marked + QStringLiteral("?"),
                                           QStringLiteral("Go"));
                   }},
        PlainCase {
            "Option",
            [](World &world) { return questionCard(world, QStringLiteral("Which?"), marked); }},
        PlainCase {"DecisionTitle",
                   [](World &world) {
                       DecisionRecord record;
                       record.id = QStringLiteral("d1");
                       record.title = marked;
                       record.status = QStringLiteral("active");
                       record.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
                       // The reply has to be in place before loaded() shows the sheet and waits
                       // for its list. "Launch" has no tags, so `marked` can come only from the
                       // record.
                       world.orchestration.decisionReplies = {QList<DecisionRecord> {record}};
                       return loaded(std::make_unique<DecisionsView>(
                           world.orchestration, QStringLiteral("w1"), QStringLiteral("disc-1"),
                           QStringLiteral("Launch"), [] {}, world.shimmer));
                   }},
        PlainCase {"TemplateName",
                   [](World &world) {
                       DispatchTemplate preset;
                       preset.id = QStringLiteral("t1");
                       preset.name = marked;
                       // Set ahead of the sheet for the same reason as the decision reply.
                       world.orchestration.templateReplies = {QList<DispatchTemplate> {preset}};
                       return loaded(std::make_unique<DispatchTemplatesView>(
                           world.orchestration, QStringLiteral("w1"), QStringLiteral("disc-1"),
                           QStringLiteral("Launch"), [] {}, [] {}, world.shimmer));
                   }},
        PlainCase {"WorkspaceNameInTheWindowTitle",
                   [](World &) {
                       auto window = std::make_unique<DashboardWindow>();
                       // whatAPersonReads() does not look at windowTitle(), so the name has to
                       // turn up in something the window draws or in a tooltip.
                       window->setWorkspaceTitle(marked, std::nullopt);
                       return window;
                   }},
        PlainCase {"NameInATip",
                   [](World &) {
                       auto widget = std::make_unique<QWidget>();
                       // A bare widget draws no text, so this case rests on the tooltip alone,
                       // after shownToolTip() has treated it as Qt would.
                       widget->setToolTip(plainToolTip(marked + QStringLiteral(" needs you")));
                       return widget;
                   }}),
    [](const testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace plain_texts_test
