#include "ui/discussion/reply_arc_caption_view.h"

#include "ui/agents/thinking_dots.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>

ReplyArcCaptionView::ReplyArcCaptionView(ReplyArcStage stage, QString agentName, bool observed,
                                         std::optional<AgentLiveStateInputs> agent, QWidget *parent)
    : QWidget(parent)
    , m_stage(std::move(stage))
    , m_agentName(std::move(agentName))
    , m_observed(observed)
    , m_agent(std::move(agent))
    , m_row(new QHBoxLayout(this))
    , m_dots(new ThinkingDots(Tokens::inkTertiary.resolve(this), 4, this))
    , m_symbol(new TWSymbolView(QString(), 11, this))
    , m_text(new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this))
{
    m_row->setContentsMargins(0, 0, 0, 12);
    m_row->setSpacing(8);
    m_row->addStretch(1);
    m_row->addWidget(m_dots, 0, Qt::AlignVCenter);
    m_row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_row->addWidget(m_text, 0, Qt::AlignVCenter);
    refresh();
}

void ReplyArcCaptionView::setStage(ReplyArcStage stage, QString agentName, bool observed,
                                   std::optional<AgentLiveStateInputs> agent)
{
    if (m_stage == stage && m_agentName == agentName && m_observed == observed && m_agent == agent)
        return;
    const bool stageChanged = !(m_stage == stage);
    m_stage = std::move(stage);
    m_agentName = std::move(agentName);
    m_observed = observed;
    m_agent = std::move(agent);
    refresh();
    if (stageChanged)
        Motion::fadeIn(this, Tokens::motionQuick);
}

QString ReplyArcCaptionView::text() const
{
    return m_text->text();
}

QWidget *ReplyArcCaptionView::glyph() const
{
    return m_dots->isHidden() ? static_cast<QWidget *>(m_symbol) : m_dots;
}

void ReplyArcCaptionView::refresh()
{
    const QString text = ReplyArcCaption::text(m_stage, m_agentName, m_observed, m_agent);
    m_text->setText(text);
    setAccessibleName(text);
    const ReplyArcCaption::Glyph glyph = ReplyArcCaption::glyph(m_stage, m_observed, m_agent);
    const DynamicColor &tone
        = glyph.tone == ReplyArcCaption::Tone::Warning ? Tokens::warning : Tokens::inkTertiary;
    m_dots->setHidden(!glyph.thinkingDots);
    m_symbol->setHidden(glyph.thinkingDots);
    if (glyph.thinkingDots) {
        m_dots->setColor(tone.resolve(this));
    } else {
        m_symbol->setSymbol(glyph.symbol);
        m_symbol->setColor(tone);
    }
    // An answered arc leaves no caption behind.
    const bool answered = m_stage.kind == ReplyArcStage::Kind::Answered;
    if (answered != m_hiddenAsAnswered) {
        m_hiddenAsAnswered = answered;
        setHidden(answered);
    }
}
