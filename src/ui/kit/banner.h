#pragma once

#include "ui/kit/tokens.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVariantAnimation;
class TWSymbolView;
class TWText;

// A strip along the top of a window's content that tells of something bigger than one screen:
// an icon on a tinted tile, a title over a wrapping message, its owner's actions and a close
// button at the row's end, on a card washed with the tint and led by a bar of it. It slides in
// and out (fading too, when made so) unless motion is reduced, and takes no room while hidden.
// Its owner says what it shows and when; an owner that colours parts of its own overrides
// `applyColors`, calling this one first. It is one of the banners the window keeps its screens'
// room from (`KeepClear::markBanner`): compact, its title alone on a thinner row, the message
// in its tooltip, while whole it would leave a screen under it less than the screen keeps.
class TWBanner : public QWidget
{
    Q_OBJECT
public:
    // How it comes and goes.
    enum class Entrance {
        Slide,
        SlideAndFade,
    };
    // What tints it: the icon on its tile, the wash over the card, the leading bar, the top edge.
    struct Look
    {
        QString icon;
        DynamicColor tint;
        qreal wash = 0;
    };

    TWBanner(Look look, Entrance entrance, const QString &closeText, QWidget *parent = nullptr);

    TWText *titleText() const { return m_title; }
    TWText *messageText() const { return m_message; }
    QPushButton *closeButton() const { return m_close; }
    const Look &look() const { return m_look; }
    void setLook(Look look);
    // Adds one of the owner's parts at the row's end, before the close button.
    void addTrailing(QWidget *part);
    // Slides in or out, or shows or hides at once when motion is reduced; nothing when it is
    // already so.
    void setShown(bool shown);
    // What it was last told (it may still be sliding out).
    bool isShown() const { return m_shown; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // How much shorter it is compact than whole.
    int compactSaving() const;

protected:
    virtual void applyColors();
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Look m_look;
    Entrance m_entranceKind;
    bool m_shown = false;
    bool m_compact = false;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_iconTile = nullptr;
    TWSymbolView *m_icon = nullptr;
    TWText *m_title = nullptr;
    TWText *m_message = nullptr;
    QPushButton *m_close = nullptr;
    QVariantAnimation *m_entrance = nullptr;
};
