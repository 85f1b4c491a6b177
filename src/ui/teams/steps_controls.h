#pragma once

#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QFrame>

// The Steps views' chromeless buttons, drawn with the kit's symbols and tokens; dimmed while
// disabled.

// One symbol in a token colour, in a square of `side` px.
class StepsSymbolButton final : public QAbstractButton
{
    Q_OBJECT
public:
    StepsSymbolButton(const QString &symbol, int side, const DynamicColor &color,
                      QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_side;
    DynamicColor m_color;
};

// A text after an optional leading symbol, in one type token and colour.
class StepsTextButton final : public QAbstractButton
{
    Q_OBJECT
public:
    StepsTextButton(const QString &text, const QString &symbol, const TypeToken &type,
                    const DynamicColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    DynamicColor m_color;
};

// A popover's frame (a `Qt::Popup` window) filled with a token colour and outlined in the
// hairline, so it follows the scheme like the window it opens from.
class StepsPopover final : public QFrame
{
    Q_OBJECT
public:
    explicit StepsPopover(const DynamicColor &fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_fill;
};
