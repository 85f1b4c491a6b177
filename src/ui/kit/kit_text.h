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

// A tooltip that shows the text as written: a tooltip reads text that looks like markup as
// rich text, so names, titles and reasons from the server or agents go through here.
inline QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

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
    // Elides to one line instead of growing.
    void setElided(bool elided);

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColor();

    DynamicColor m_color;
    bool m_elided = false;
    bool m_applying = false;
};
