#include "ui/discussion/reply_arc_caption_view.h"

#include "ui/agents/thinking_dots.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>

ReplyArcCaptionView::ReplyArcCaptionView(ReplyArcStage stage, QString agentName, bool observed,
                                         QWidget *parent)
    : QWidget(parent)
    , m_stage(std::move(stage))
    , m_agentName(std::move(agentName))
    , m_observed(observed)
    , m_row(new QHBoxLayout(this))
    , m_text(new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this))
{
    m_row->setContentsMargins(0, 0, 0, 12);
    m_row->setSpacing(8);
    m_row->addStretch(1);
    m_row->addWidget(m_text, 0, Qt::AlignVCenter);
    rebuild();
}

void ReplyArcCaptionView::setStage(ReplyArcStage stage, QString agentName, bool observed)
{
    if (m_stage == stage && m_agentName == agentName && m_observed == observed)
        return;
    const bool stageChanged = !(m_stage == stage);
    m_stage = std::move(stage);
    m_agentName = std::move(agentName);
    m_observed = observed;
    rebuild();
    if (stageChanged)
        Motion::fadeIn(this, Tokens::motionQuick);
}

QString ReplyArcCaptionView::text() const
{
    return m_text->text();
}

void ReplyArcCaptionView::rebuild()
{
    const QString text = ReplyArcCaption::text(m_stage, m_agentName, m_observed);
    m_text->setText(text);
    setAccessibleName(text);
    delete m_glyph;
    const ReplyArcCaption::Glyph glyph = ReplyArcCaption::glyph(m_stage, m_observed);
    const DynamicColor &tone
        = glyph.tone == ReplyArcCaption::Tone::Warning ? Tokens::warning : Tokens::inkTertiary;
    if (glyph.thinkingDots) {
        m_glyph = new ThinkingDots(tone.resolve(this), 4, this);
    } else {
        auto *symbol = new TWSymbolView(glyph.symbol, 11, this);
        symbol->setColor(tone);
        m_glyph = symbol;
    }
    m_row->insertWidget(1, m_glyph, 0, Qt::AlignVCenter);
    // An answered arc leaves no caption behind.
    const bool answered = m_stage.kind == ReplyArcStage::Kind::Answered;
    if (answered != m_hiddenAsAnswered) {
        m_hiddenAsAnswered = answered;
        setHidden(answered);
    }
}
