/*
 * Supplies the painted grounds, spinner, wrapped text and buttons from which the wizard's view and
 * sections are put together. The two painted widgets resolve their ground colours at each paint,
 * against themselves, and store no resolved colour.
 */
#include "ui/onboarding/setup_wizard_parts.h"

#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/onboarding_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

SetupCard::SetupCard(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    // The rows bring their own inset, 12 px in the tool sections, so the card adds none.
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

void SetupCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this the painter's default pen would draw a dark outline round the card.
    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::card.resolve(this));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

SetupNotice::SetupNotice(TWStatus tone, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_text(new TWText(QString(), Tokens::typeCallout, statusColor(tone), this))
{
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_text);
}

void SetupNotice::setText(const QString &text)
{
    // The view sets the text at each refresh, so an unchanged one is left alone and the label is
    // not updated for nothing.
    if (m_text->text() != text)
        m_text->setText(text);
}

QString SetupNotice::text() const
{
    return m_text->text();
}

void SetupNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(statusColor(m_tone).resolve(this), 0.10));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

TWLoader *makeSetupSpinner(QWidget *parent)
{
    auto *spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, parent);
    spinner->setObjectName(QStringLiteral("setupSpinner"));
    spinner->setVisible(false);
    return spinner;
}

TWText *setupText(const QString &text, const TypeToken &type, const DynamicColor &color,
                  QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton *makeSetupButton(const QString &text, bool prominent, QWidget *parent)
{
    QPushButton *button = prominent ? makeAccentButton(text, parent)
                                    : new QPushButton(literalButtonText(text), parent);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one the user did not choose.
    button->setAutoDefault(false);
    button->setFont(kitFont(Tokens::typeCaption));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}
