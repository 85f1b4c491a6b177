#pragma once

#include "ui/kit/tokens.h"

#include <QLabel>

#include <optional>

// The kit's label: always plain text (names, server errors and agent questions pass through
// here and must never render as HTML), in a type token and a dynamic colour that follows the
// scheme.
// Text a button or checkbox shows exactly as written: "&" would otherwise mark a shortcut letter
// and vanish. For names and titles from agents, the server or files.
inline QString literalButtonText(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip that shows `text` exactly as written, its lines kept: a tooltip otherwise takes
// text that looks like markup (a name from the server such as "<b>x</b>") as rich text.
QString plainToolTip(const QString &text);

class TWText : public QLabel
{
    Q_OBJECT
public:
    TWText(const QString &text, const TypeToken &type, const DynamicColor &color,
           QWidget *parent = nullptr);

    void setColor(const DynamicColor &color);
    void setWeight(QFont::Weight weight);
    // Letter spacing in pixels (tracking).
    void setTracking(qreal pixels);
    // Elides to one line instead of growing (at the tail unless told otherwise).
    void setElided(bool elided, Qt::TextElideMode mode = Qt::ElideRight);
    // The text as drawn: cut to the label's width with "…" when eliding.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();

    DynamicColor m_color;
    bool m_elided = false;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_applying = false;
};
