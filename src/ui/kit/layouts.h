#pragma once

#include "ui/kit/tokens.h"

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QProxyStyle>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;

// One child of a flow: how it measures (nullopt: no width proposed) and whether it is a
// forced line break (neither measured nor placed).
struct FlowItem
{
    std::function<QSizeF(std::optional<qreal> width)> measure;
    bool lineBreak = false;
};

struct FlowResult
{
    QSizeF size;
    QList<QRectF> frames; // one per child; empty rectangles for line breaks
};

// How the walk treats a child wider than the row and the gap after the last child.
struct FlowOptions
{
    // A child wider than the row is measured again at the row's width.
    bool narrowsWideChildren = true;
    // The natural width counts one spacing after the last child of its widest row.
    bool trailingSpacingInWidth = false;
};

// Places children left to right and wraps them. With no width proposed the flow measures its
// natural size; with a width W it is W wide and wraps where the next child would pass W.
FlowResult flowArrange(const QList<FlowItem> &items, std::optional<qreal> width, qreal spacing,
                       qreal lineSpacing, const FlowOptions &options = {});

// A QLayout running the flow walk. A child widget whose "LineBreakKey" property is true is a
// forced line break.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent = nullptr,
               FlowOptions options = {});
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    static constexpr const char *lineBreakProperty = "LineBreakKey";

private:
    QList<FlowItem> flowItems() const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
    FlowOptions m_options;
};

// The cap of a fitted scroll view: a share of the key window's content height, at least 200,
// or the fallback when there is no key window with a height.
qreal fittedScrollCap(std::optional<qreal> keyWindowContentHeight, qreal windowShare,
                      qreal fallbackCap);
// The scroll view's height: none while the content has no height, else min(content, cap).
std::optional<qreal> fittedScrollHeight(qreal contentHeight, qreal cap);

// A vertical scroll view as tall as its content but never taller than a share of the window.
class TWFittedScroll : public QScrollArea
{
    Q_OBJECT
public:
    TWFittedScroll(qreal windowShare, qreal fallbackCap, QWidget *content,
                   QWidget *parent = nullptr);

    qreal contentHeight() const { return m_contentHeight; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refit();

    qreal m_windowShare;
    qreal m_fallbackCap;
    qreal m_contentHeight = 0;
    QPointer<QWidget> m_watchedWindow;
};

// Asks for transient (overlay) scroll bars that hide themselves.
class OverlayScrollersStyle : public QProxyStyle
{
    Q_OBJECT
public:
    OverlayScrollersStyle();
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
};

// Makes a scroll area use overlay scroll bars, and keeps it so when the style changes.
void applyOverlayScrollers(QAbstractScrollArea *area);

// A one-pixel line in the hairline colour, across its parent's width (horizontal) or height
// (vertical).
class TWDivider : public QWidget
{
    Q_OBJECT
public:
    explicit TWDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded surface in a fill with a hairline edge: skeleton lanes and cards, the Journal's
// insets. A radius of 0 makes a plain filled rectangle with its edge.
class TWInsetSurface final : public QWidget
{
public:
    TWInsetSurface(const DynamicColor &fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_fill;
    qreal m_radius;
};

// How the widgets of a cleared layout go.
enum class ClearedWidgets {
    // Deleted at once.
    DeleteNow,
    // Hidden at once, deleted from the event loop once nothing in them is in use
    // (`RowLifetime::retire`); they stay their parent's children until then.
    DeleteLater,
    // Hidden and out of the widget tree at once, deleted as `DeleteLater` is: for a layout
    // cleared from inside one of its own widgets' signals.
    DetachAndDeleteLater,
};

// Takes every item out of `layout`, the items of the layouts nested in it too, and deletes the
// items and their widgets as `how` says.
void clearLayout(QLayout &layout, ClearedWidgets how);

// The note under a list cut to its first 400 rows; nothing when nothing was left out.
std::optional<QString> listCapNote(int hidden, const QString &noun);
