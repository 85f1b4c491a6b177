#pragma once

#include "discussion/reply_arc_registry.h"

#include <QWidget>

class QHBoxLayout;
class ThinkingDots;
class TWSymbolView;
class TWText;

// The caption under a person's message that says where its reply arc stands: a glyph
// (the thinking dots or a symbol) and the stage's text, or why the agent it waits for cannot
// answer now, pushed to the trailing edge; a text longer than the row is wide (a coding tool's
// error) wraps there. An answered arc's caption takes no room and is hidden.
class ReplyArcCaptionView final : public QWidget
{
    Q_OBJECT
public:
    ReplyArcCaptionView(ReplyArcStage stage, QString agentName, bool observed,
                        std::optional<AgentLiveStateInputs> agent = std::nullopt,
                        QWidget *parent = nullptr);

    void setStage(ReplyArcStage stage, QString agentName, bool observed,
                  std::optional<AgentLiveStateInputs> agent = std::nullopt);
    QString text() const;
    // The glyph shown now: the thinking dots or a symbol view.
    QWidget *glyph() const;

private:
    void refresh();

    ReplyArcStage m_stage;
    QString m_agentName;
    bool m_observed;
    std::optional<AgentLiveStateInputs> m_agent;
    bool m_hiddenAsAnswered = false;
    QHBoxLayout *m_row;
    // Both glyphs are built once; the stage shows one of them.
    ThinkingDots *m_dots;
    TWSymbolView *m_symbol;
    TWText *m_text;
};
