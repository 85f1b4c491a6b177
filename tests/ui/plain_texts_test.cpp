// Texts from the server, agents and other members show as their characters wherever they land:
// in labels and in tooltips, "<b>x</b>" stays "<b>x</b>".
#include "discussion/reply_arc_registry.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/kit/kit_text.h"
#include "ui/shell/dashboard_window.h"

#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace plain_texts_test {

namespace {

const QString marked = QStringLiteral("<b>x</b>");

// What a person reads: a tooltip the way Qt draws it (rich text when it looks like markup).
QString shownToolTip(const QString &tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// Whether some label of `widget` reads `text` as it is.
bool aLabelReads(const QWidget &widget, const QString &text)
{
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        const bool plain
            = label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text());
        if (plain && label->text().contains(text))
            return true;
    }
    return false;
}

struct PlainCase
{
    const char *name;
    // The view showing `marked`, and what of it a person reads.
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<QString(const QWidget &)> read;
};

class PlainTexts : public testing::TestWithParam<PlainCase>
{
};

TEST_P(PlainTexts, ShowTheCharactersAsWritten)
{
    const std::unique_ptr<QWidget> view = GetParam().make();
    EXPECT_TRUE(GetParam().read(*view).contains(marked)) << GetParam().read(*view).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Views, PlainTexts,
    testing::Values(
        PlainCase {
            "DiscussionTitle", [] { return std::make_unique<DiscussionListRow>(marked, true); },
            [](const QWidget &row) { return aLabelReads(row, marked) ? marked : QString(); }},
        PlainCase {"WorkspaceNameInTheTitleTip",
                   [] {
                       auto window = std::make_unique<DashboardWindow>();
                       window->setWorkspaceTitle(marked, std::nullopt);
                       return window;
                   },
                   [](const QWidget &window) {
                       for (const QLabel *label : window.findChildren<QLabel *>()) {
                           if (label->text() == marked)
                               return shownToolTip(label->parentWidget()->toolTip());
                       }
                       return QString();
                   }},
        PlainCase {"AgentNameInTheReplyCaption",
                   [] {
                       return std::make_unique<ReplyArcCaptionView>(ReplyArcStage::waking(marked),
                                                                    marked, false);
                   },
                   [](const QWidget &caption) {
                       return aLabelReads(caption, marked) ? marked : QString();
                   }},
        PlainCase {"NameInATip",
                   [] {
                       auto widget = std::make_unique<QWidget>();
                       widget->setToolTip(plainToolTip(marked + QStringLiteral(" needs you")));
                       return widget;
                   },
                   [](const QWidget &widget) { return shownToolTip(widget.toolTip()); }}),
    [](const testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace plain_texts_test
