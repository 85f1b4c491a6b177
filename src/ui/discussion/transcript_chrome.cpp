/*
 * Builds a hairline divider and two kinds of borderless button. Colours arrive as DynamicColor
 * values and are resolved against a widget: the divider does so at each paint, while the text
 * button stores the result in its palette and has to renew it when the palette changes. The symbol
 * button leaves its colour to a child glyph.
 */
#include "transcript_chrome.h"

#include "ui/kit/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace TranscriptChrome {

namespace {

// Keeps a plain button's text colour in step with the appearance.
class TintedButton : public QPushButton
{
public:
    TintedButton(const QString &text, DynamicColor color, QWidget *parent)
        : QPushButton(text, parent)
        , m_color(std::move(color))
    {
        applyColor();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        // setPalette() itself sends a PaletteChange, so without the m_applying test applyColor()
        // would call itself again through this handler.
        if (event->type() == QEvent::PaletteChange && !m_applying)
            applyColor();
    }

private:
    void applyColor()
    {
        m_applying = true;
        // Starting from the current palette keeps the other roles as they are; only the button
        // text is replaced.
        QPalette palette = this->palette();
        palette.setColor(QPalette::ButtonText, m_color.resolve(this));
        setPalette(palette);
        m_applying = false;
    }

    DynamicColor m_color;
    bool m_applying = false;
};

} // namespace

Divider::Divider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::hairline.resolve(this));
}

QPushButton *plainButton(const QString &text, const DynamicColor &color, const TypeToken &type,
                         QWidget *parent)
{
    auto *button = new TintedButton(text, color, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(kitFont(type));
    // The sheet sets no text colour, which leaves the palette's ButtonText in charge. A colour
    // written here would override the tint.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                         "padding: 0; text-align: left; }"));
    return button;
}

QPushButton *symbolButton(const QString &symbol, int side, const DynamicColor &color,
                          const QString &accessibleName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                         "padding: 0; }"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new TWSymbolView(symbol, side, button);
    glyph->setColor(color);
    // The glyph covers the button, so it must let mouse events through for the button to receive
    // clicks.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(glyph);
    // A QPushButton computes its size hint from its own text and icon, not from a layout inside
    // it, so the size is taken from the glyph.
    button->setFixedSize(glyph->sizeHint());
    return button;
}

} // namespace TranscriptChrome
