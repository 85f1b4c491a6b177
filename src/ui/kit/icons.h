#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/kit/tokens.h"

#include <optional>

class QPainter;

// The kit's own symbol set, keyed by the symbol names screens use ("magnifyingglass",
// "lock.shield", ...). An unknown name draws nothing.
bool hasKitIcon(const QString &name);
void paintKitIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap kitIconPixmap(const QString &name, int side, const QColor &color,
                      qreal devicePixelRatio = 1);

// A symbol as a button's or a menu item's icon, drawn `side` px at most, in the colour its token
// has in the scheme on show each time it is drawn: after a switch between light and dark it takes
// the new scheme's colour (a pixmap tinted once keeps the old one). Drawn paler while disabled.
QIcon kitIcon(const QString &name, int side, const DynamicColor &color);

// How heavy a symbol's strokes are drawn.
enum class SymbolWeight { Regular, Thin };

// A symbol in two tones: the parts a symbol marks as its second tone (its enclosing shape) in
// `secondary`, the rest in `primary`, strokes at `weight`. A symbol without such parts is one
// tone.
QPixmap kitSymbolPixmap(const QString &name, int side, const QColor &primary,
                        const QColor &secondary, SymbolWeight weight, qreal devicePixelRatio = 1);

// A square symbol in one colour; decorative (no accessible name of its own).
class TWSymbolView : public QWidget
{
    Q_OBJECT
public:
    TWSymbolView(const QString &name, int side, QWidget *parent = nullptr);

    void setSymbol(const QString &name);
    // A token colour; without one the symbol takes the widget's text colour.
    void setColor(const DynamicColor &color);
    // Palette rendering: the symbol's second tone in its own colour.
    void setSecondaryColor(const DynamicColor &color);
    void setWeight(SymbolWeight weight);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_side;
    std::optional<DynamicColor> m_color;
    std::optional<DynamicColor> m_secondaryColor;
    SymbolWeight m_weight = SymbolWeight::Regular;
};
