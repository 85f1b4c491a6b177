#pragma once

#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QPushButton>

// The onboarding screens' buttons. Colours resolve when painted, so they follow the scheme.

// A borderless text button in one token colour, padded 10 by 6.
class PlainTextButton final : public QAbstractButton
{
    Q_OBJECT
public:
    PlainTextButton(const QString &text, const TypeToken &type, const DynamicColor &color,
                    QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_color;
};

// A push button filled with the accent colour and white text (the prominent style); disabled
// it is paler.
QPushButton *makeAccentButton(const QString &text, QWidget *parent);

// Plain text wrapped at word boundaries with `leading` extra pixels between its lines, in a type
// token and a colour resolved when painted.
class LeadedText final : public QWidget
{
    Q_OBJECT
public:
    LeadedText(const QString &text, const TypeToken &type, const DynamicColor &color, qreal leading,
               QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines' text ranges laid out at a width.
    QList<std::pair<int, int>> lines(int width) const;

    QString m_text;
    DynamicColor m_color;
    qreal m_leading;
};
