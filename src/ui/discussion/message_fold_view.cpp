/*
 * Shows a body widget through a clip window that is as tall as the body or cut to the folded
 * height, with a control row under it. Heights come from asking the body for its height at a width
 * and passing that through a fold model. The const height queries do this on a copy of the model;
 * relayout() alone measures into the real one. Resizes, presses, exemption changes and body
 * changes all end in relayout(), which places the body, sets the fade and the control, and then
 * has the surrounding layouts ask for the size again.
 */
#include "message_fold_view.h"

#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// heightForWidth() adds these two by hand to match the margins and spacing the constructor gives
// the layouts, so both places must keep using them.
constexpr int controlSpacing = 4;
constexpr int controlInset = 2;

// The window onto the body: as high as the fold shows at any width the layout tries, and the
// body kept at its width.
class FoldClip final : public QWidget
{
public:
    FoldClip(std::function<int(int)> shownHeight, std::function<int()> bodyWidth,
             std::function<void()> resized, QWidget *parent)
        : QWidget(parent)
        , m_shownHeight(std::move(shownHeight))
        , m_bodyWidth(std::move(bodyWidth))
        , m_resized(std::move(resized))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_shownHeight(width); }
    // The body's own width, so a short message keeps a narrow bubble.
    QSize sizeHint() const override
    {
        // The floor of 1 keeps the height from being asked at width 0 when the body wants no
        // width.
        const int wanted = std::max(1, m_bodyWidth());
        return {wanted, m_shownHeight(wanted)};
    }

protected:
    // The body sits in no layout, so a clip that gets a new width has to have it placed by hand.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_resized();
    }

private:
    std::function<int(int)> m_shownHeight;
    std::function<int()> m_bodyWidth;
    std::function<void()> m_resized;
};

} // namespace

// The clip is built before m_body is set. Its callbacks capture this and read m_body when called,
// so nothing may ask the clip for a size until the initialisers are done.
MessageFoldView::MessageFoldView(const QString &messageId, bool exempt, bool onAccent,
                                 QWidget *body, Required<void()> onFold, QWidget *parent)
    : QWidget(parent)
    , m_model(messageId, exempt)
    , m_onAccent(onAccent)
    , m_onFold(std::move(onFold))
    , m_clip(new FoldClip([this](int width) { return shownHeight(width); },
                          [this] { return m_body->sizeHint().width(); }, [this] { placeBody(); },
                          this))
    , m_body(body)
    , m_fade(new QGraphicsOpacityEffect(m_clip))
    , m_control(new QPushButton(this))
    , m_title(new QLabel(m_control))
    , m_hidden(new QLabel(m_control))
    , m_chevron(new TWSymbolView(QStringLiteral("chevron.down"), 9, m_control))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_body->setParent(m_clip);
    // A QGraphicsOpacityEffect starts at 0.7; at 1 the mask set in relayout() is all that dims the
    // body. It stays disabled until the body is folded.
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    m_clip->setGraphicsEffect(m_fade);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(controlSpacing);
    column->addWidget(m_clip);
    auto *controlRow = new QHBoxLayout;
    controlRow->setContentsMargins(0, controlInset, 0, 0);
    controlRow->addWidget(m_control);
    controlRow->addStretch();
    column->addLayout(controlRow);

    m_control->setObjectName(m_model.controlObjectName());
    m_control->setFlat(true);
    m_control->setCursor(Qt::PointingHandCursor);
    m_control->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                            "padding: 0; }"));
    auto *label = new QHBoxLayout(m_control);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(4);
    m_title->setTextFormat(Qt::PlainText);
    m_hidden->setTextFormat(Qt::PlainText);
    m_title->setFont(kitFont(Tokens::typeCallout, QFont::Medium));
    m_hidden->setFont(kitFont(Tokens::typeCallout));
    label->addWidget(m_title);
    label->addWidget(m_hidden);
    label->addWidget(m_chevron, 0, Qt::AlignVCenter);
    connect(m_control, &QPushButton::clicked, this, &MessageFoldView::press);
    restyle();
    relayout();
}

void MessageFoldView::setExempt(bool exempt)
{
    if (exempt == m_model.exempt())
        return;
    m_model.setExempt(exempt);
    relayout();
}

// Works on a copy of the model because a layout tries several widths, and a trial width must not
// change the fold state on screen.
int MessageFoldView::shownHeight(int width) const
{
    const int body = m_body->heightForWidth(width);
    MessageFoldModel model = m_model;
    model.measure(body);
    return model.showsFoldedLook() ? int(MessageFoldModel::foldedHeight) : body;
}

int MessageFoldView::heightForWidth(int width) const
{
    const int shown = shownHeight(width);
    MessageFoldModel model = m_model;
    model.measure(m_body->heightForWidth(width));
    if (!model.showsControl())
        return shown;
    // With a clip of 200 and a control whose hint is 18 high, this is 200 + 4 + 2 + 18 = 224.
    return shown + controlSpacing + controlInset + m_control->sizeHint().height();
}

void MessageFoldView::placeBody()
{
    const int width = std::max(1, m_clip->width());
    m_body->setGeometry(0, 0, width, m_body->heightForWidth(width));
}

void MessageFoldView::press()
{
    // The callback runs before the model flips, so a listener that reads model() sees the state
    // being left.
    m_onFold();
    m_model.toggle();
    relayout();
}

void MessageFoldView::relayout()
{
    // A clip of width 0 or 1 has not been laid out usefully, so the view's own width stands in:
    // clip 0 and view 320 measure at 320, and both at 0 measure at 1.
    const int width = std::max(1, m_clip->width() > 1 ? m_clip->width() : this->width());
    const int bodyHeight = m_body->heightForWidth(width);
    // Measured before anything below is read: the folded look, the control's texts and its
    // visibility all follow from this height.
    m_model.measure(bodyHeight);
    m_body->setGeometry(0, 0, width, bodyHeight);
    const bool foldedLook = m_model.showsFoldedLook();
    m_clip->updateGeometry();
    if (foldedLook) {
        // The mask works by alpha: black keeps the body and transparent hides it. Its end must
        // equal the height the clip is cut to, or the fade would stop short or be cut off.
        QLinearGradient fade(0, 0, 0, MessageFoldModel::foldedHeight);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(MessageFoldModel::fadeStart, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        m_fade->setOpacityMask(fade);
    }
    // Unfolding leaves the old mask in place; a disabled effect does not apply it.
    m_fade->setEnabled(foldedLook);
    m_control->setVisible(m_model.showsControl());
    m_control->setAccessibleName(m_model.controlAccessibleName());
    m_title->setText(m_model.controlTitle());
    m_hidden->setText(m_model.hiddenLinesText());
    m_hidden->setVisible(m_model.folded());
    m_chevron->setSymbol(m_model.folded() ? QStringLiteral("chevron.down")
                                          : QStringLiteral("chevron.up"));
    // A button sizes itself by its own text; this one holds a row of labels.
    m_control->setFixedSize(m_control->layout()->sizeHint());
    updateGeometry();
}

void MessageFoldView::restyle()
{
    // Colours are resolved to fixed values here, so a scheme change needs another run. Palettes
    // are set on the labels and not on the view, whose own PaletteChange is what calls this.
    const QColor tint = m_onAccent ? QColor(Qt::white) : Tokens::accent.resolve(this);
    const QColor secondary = m_onAccent ? withAlpha(Qt::white, 0.7)
                                        : DynamicColor {"#6F7D8F", "#8E8E93"}.resolve(this);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, tint);
    m_title->setPalette(titlePalette);
    QPalette hiddenPalette = m_hidden->palette();
    hiddenPalette.setColor(QPalette::WindowText, secondary);
    m_hidden->setPalette(hiddenPalette);
    m_chevron->setColor(m_onAccent ? DynamicColor {"#FFFFFF", "#FFFFFF"} : Tokens::accent);
}

void MessageFoldView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MessageFoldView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}
