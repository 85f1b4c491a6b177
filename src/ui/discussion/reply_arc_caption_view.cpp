/*
 * Shows a one-line caption with a glyph for how far an agent's reply has come. setStage stores the
 * inputs and calls refresh, which asks ReplyArcCaption for the text and glyph and applies them to
 * widgets made once in the constructor. The dots and the symbol share a place in the row, with one
 * of them hidden at a time.
 */
#include "ui/discussion/reply_arc_caption_view.h"

#include "ui/agents/thinking_dots.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QHBoxLayout>

#include <algorithm>

namespace {

// Asks for its whole text on one line, and wraps when the row gives it less.
class CaptionText final : public TWText
{
public:
    using TWText::TWText;

    // A wrapping label prefers a narrower, taller shape, so the width is raised to that of the
    // unbroken text. With an advance of 200, no margins and a wrapped width of 120, it asks for
    // 201. It is a wish and not a minimum, so the row can still give less.
    QSize sizeHint() const override
    {
        const QSize wrapped = TWText::sizeHint();
        const QMargins margins = contentsMargins();
        const int line = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right()
            + 2 * margin() + 1;
        return {std::max(wrapped.width(), line), wrapped.height()};
    }
};

} // namespace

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
    , m_text(new CaptionText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this))
{
    // A failed turn's caption carries its coding tool's error, which can run longer than the
    // conversation is wide: it wraps within the row rather than widen every row.
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_row->setContentsMargins(0, 0, 0, 12);
    m_row->setSpacing(8);
    // The stretch comes first, so spare width goes to the left and the caption sits at the right.
    m_row->addStretch(1);
    m_row->addWidget(m_dots, 0, Qt::AlignVCenter);
    m_row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_row->addWidget(m_text, 0, Qt::AlignVCenter);
    refresh();
}

void ReplyArcCaptionView::setStage(ReplyArcStage stage, QString agentName, bool observed,
                                   std::optional<AgentLiveStateInputs> agent)
{
    // The host can call this freely: equal inputs change nothing and start no fade.
    if (m_stage == stage && m_agentName == agentName && m_observed == observed && m_agent == agent)
        return;
    // Compared before m_stage is overwritten. A new name or live state within the same stage
    // updates the caption without fading it in again.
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
    // isHidden reports the flag that refresh set, so the answer is right even while the view
    // itself is not on screen.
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
    // The two flags are opposites, which keeps exactly one glyph in the row.
    m_dots->setHidden(!glyph.thinkingDots);
    m_symbol->setHidden(glyph.thinkingDots);
    if (glyph.thinkingDots) {
        // The dots take a resolved colour, while the symbol is given the dynamic one.
        m_dots->setColor(tone.resolve(this));
    } else {
        m_symbol->setSymbol(glyph.symbol);
        m_symbol->setColor(tone);
    }
    // An answered arc leaves no caption behind.
    const bool answered = m_stage.kind == ReplyArcStage::Kind::Answered;
    // Visibility is touched only on entering or leaving the answered stage. Other refreshes leave
    // it alone, so they do not undo a hide made by the host.
    if (answered != m_hiddenAsAnswered) {
        m_hiddenAsAnswered = answered;
        setHidden(answered);
    }
}
