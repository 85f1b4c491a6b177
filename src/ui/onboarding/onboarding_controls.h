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
