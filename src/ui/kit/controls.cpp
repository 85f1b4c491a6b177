/*
 * Draws the kit's buttons, bars and search box in token colours resolved at paint time, so a
 * repaint is enough to follow a new colour scheme there. The segmented control and the pill tabs
 * own the selection; their child buttons only show it, because click toggling is switched off and
 * setSelection checks and unchecks them. Custom sizes come from sizeHint, whose paddings match
 * what paintEvent draws, so the two must be edited together. The functions at the end turn a tint
 * into push button colours and a style sheet, and cut field text to a number of visible
 * characters.
 */
#include "ui/kit/controls.h"

#include "ui/kit/focus_ring.h"
#include "ui/kit/icons.h"
#include "ui/kit/layouts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

namespace {

// A pen is centred on its path, so the path moves in by half the width to keep the whole stroke
// inside the rectangle and unclipped at the widget's edge. The radius shrinks by the same amount:
// with radius 12 and width 1 the path has radius 11.5, and the stroke's outer edge still curves at
// 12, flush with a fill of radius 12.
void strokeInside(QPainter &p, const QRectF &r, qreal radius, const QColor &color, qreal width = 1)
{
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

// Clears the pen, so the shape covers exactly the given rectangle. Pen and brush stay changed
// afterwards, which is why callers set their text pen after this call.
void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, radius, radius);
}

// The rounded bar behind a row of segments or tabs.
void paintBar(QWidget *bar, const QColor &fill)
{
    QPainter p(bar);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(bar->rect()), 12, fill);
    // The hairline goes on after the fill, which would otherwise cover it.
    strokeInside(p, QRectF(bar->rect()), 12, Tokens::hairline.resolve(bar));
}

// One segment of TWSegmentedControl. It reports clicks and shows its checked state, but leaves
// changing that state to the control.
class SegmentButton : public QAbstractButton
{
public:
    SegmentButton(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setAccessibleName(label);
        setFont(kitFont(Tokens::typeBody));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        QFont f = font();
        // Measures at the heavier weight used for the selected state, so the label fits either way
        // and selecting a segment doesn't change the size it asks for.
        f.setWeight(QFont::Medium);
        const QFontMetrics fm(f);
        return {fm.horizontalAdvance(text()) + 16, fm.height() + 16};
    }
    // A segment never gets less than its label needs: an even share of the row cut the longer
    // labels ("Artif…").
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QAbstractButton calls this on every click to toggle a checkable button. Left empty, it keeps
    // a click on the selected segment from unchecking it.
    void nextCheckState() override { }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QColor accent = Tokens::accent.resolve(this);
        if (on)
            fillRounded(p, QRectF(rect()), 8, withAlpha(accent, 0.12));
        QFont f = font();
        f.setWeight(on ? QFont::Medium : QFont::Normal);
        p.setFont(f);
        p.setPen(on ? accent : Tokens::inkSecondary.resolve(this));
        // Elides with the metrics of the font just set, not the widget's own, as the selected
        // label is wider. The 4 pixels leave 2 free on each side of the centred text.
        p.drawText(rect(), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 4));
    }
};

// One tab of TWPillTabs: a label and, when the item has one, a smaller count after it. It keeps a
// copy of the item, so the list the bar was built from may go away.
class PillTab : public QAbstractButton
{
public:
    PillTab(const TWPillTabs::Item &item, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(item)
    {
        setText(item.label);
        setCheckable(true);
        setAccessibleName(TWPillTabs::spokenLabel(item));
        setFont(kitFont(Tokens::typeCallout, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }
    // The 22 pixels are the 11 that paintEvent leaves on each side, and 6 separate label and
    // count. A label 40 wide with a count 10 wide gives 40 + 6 + 10 + 22 = 78; the count is then
    // drawn from 11 + 40 + 6 = 57 and ends at 67, 11 short of the edge.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int w = fm.horizontalAdvance(m_item.label);
        if (m_item.count)
            w += 6
                + QFontMetrics(kitFont(Tokens::typeBadge))
                      .horizontalAdvance(QString::number(*m_item.count));
        return {w + 22, fm.height() + 12};
    }

protected:
    // As with the segments, a click must not toggle the tab; the bar's setSelection does the
    // checking.
    void nextCheckState() override { }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        if (on)
            fillRounded(p, QRectF(rect()), 8, fillUnderWhite(Tokens::accent.resolve(this)));
        const QColor fg = on ? QColor(Qt::white) : Tokens::inkSecondary.resolve(this);
        p.setPen(fg);
        p.setFont(font());
        const QFontMetrics fm(font());
        QRect r = rect().adjusted(11, 0, -11, 0);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, m_item.label);
        if (m_item.count) {
            const QFont badge = kitFont(Tokens::typeBadge);
            p.setFont(badge);
            // The opacity applies to whatever is painted after it, so the count has to come after
            // the pill and the label, which stay at full strength.
            p.setOpacity(on ? 0.85 : 0.7);
            r.setLeft(r.left() + fm.horizontalAdvance(m_item.label) + 6);
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::number(*m_item.count));
        }
    }

private:
    TWPillTabs::Item m_item;
};

} // namespace

TWSegmentedControl::TWSegmentedControl(const QList<Segment> &segments, const QVariant &selection,
                                       const QString &accessibilityName, QWidget *parent)
    : QWidget(parent)
    , m_segments(segments)
    , m_selection(selection)
{
    setAccessibleName(accessibilityName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const Segment &segment : segments) {
        auto *button = new SegmentButton(segment.label, this);
        button->setChecked(segment.value == selection);
        // The value is captured by copy, because the loop's reference is gone by the time of a
        // click. The press is announced before the selection moves, so a segmentPressed listener
        // still reads the previous selection from the control; pressing the selected segment
        // announces the press and then changes nothing.
        connect(button, &QAbstractButton::clicked, this, [this, value = segment.value] {
            Q_EMIT segmentPressed(value);
            setSelection(value);
        });
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores the value even when no segment has it, which leaves all of them unchecked. The buttons
// are updated before the signal goes out, so listeners find control and buttons in agreement.
// Buttons and segments are matched by index, so both lists must keep the same order and length.
void TWSegmentedControl::setSelection(const QVariant &value)
{
    if (value == m_selection)
        return;
    m_selection = value;
    // The change is drawn at once, so reduce motion needs nothing further here.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(m_segments[i].value == value);
    Q_EMIT selectionChanged(value);
}

QAbstractButton *TWSegmentedControl::segmentButton(int index) const
{
    // An index out of range gives a null pointer, not a failed assertion.
    return m_buttons.value(index);
}

// The 8 covers the row's margins of 4 on either side, and each segment adds 4 for spacing:
// segments 50 and 60 wide give 8 + 54 + 64 = 126. The height is the tallest segment plus the
// margins, but at least 32, so a segment 30 tall gives 38.
QSize TWSegmentedControl::sizeHint() const
{
    int w = 8;
    int h = 0;
    for (auto *b : m_buttons) {
        w += b->sizeHint().width() + 4;
        h = qMax(h, b->sizeHint().height());
    }
    return {w, qMax(32, h + 8)};
}

void TWSegmentedControl::paintEvent(QPaintEvent *)
{
    paintBar(this, Tokens::surface.resolve(this));
}

TWPillTabs::TWPillTabs(const QList<Item> &items, const QString &selection,
                       const QString &accessibilityName, Hook<QString(const QString &)> twID,
                       QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
{
    setAccessibleName(accessibilityName);
    // One line while there is room for it, more where the bar is squeezed.
    auto *row = new FlowLayout(2, 2, this);
    row->setContentsMargins(3, 3, 3, 3);
    for (const Item &item : items) {
        auto *tab = new PillTab(item, this);
        tab->setChecked(item.key == selection);
        // setSelection finds the tab to check by this property, so the key must be stored with
        // each tab.
        tab->setProperty("tabKey", item.key);
        tab->setObjectName(twID(item.key));
        connect(tab, &QAbstractButton::clicked, this,
                [this, key = item.key] { setSelection(key); });
        row->addWidget(tab);
        m_tabs.append(tab);
    }
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Wrapping makes the bar taller as it gets narrower, so a parent layout has to ask for the
    // height that goes with a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Only a missing count is left out; a count of zero is spoken, as in "Label, 0".
QString TWPillTabs::spokenLabel(const Item &item)
{
    if (!item.count)
        return item.label;
    return item.label + QStringLiteral(", ") + QString::number(*item.count);
}

// A key that no tab carries is still stored and announced, and leaves every tab unchecked.
void TWPillTabs::setSelection(const QString &key)
{
    if (key == m_selection)
        return;
    m_selection = key;
    for (auto *tab : m_tabs)
        tab->setChecked(tab->property("tabKey").toString() == key);
    Q_EMIT selectionChanged(key);
}

QAbstractButton *TWPillTabs::tab(int index) const
{
    return m_tabs.value(index);
}

void TWPillTabs::paintEvent(QPaintEvent *)
{
    paintBar(this, Tokens::card.resolve(this));
}

FilterChip::FilterChip(const QString &label, bool selected, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(label);
    setFont(kitFont(Tokens::typeCaption));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The way for the owner to switch the chip, since clicks alone leave its state as it is.
void FilterChip::setSelected(bool selected)
{
    setChecked(selected);
}

// Adds 12 pixels on each side of the label and 4 above and below it.
QSize FilterChip::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 24, fm.height() + 8};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QColor accent = Tokens::accent.resolve(this);
    if (on)
        fillRounded(p, QRectF(rect()), 8, withAlpha(accent, 0.12));
    strokeInside(p, QRectF(rect()), 8, on ? accent : Tokens::hairline.resolve(this));
    p.setPen(on ? accent : Tokens::inkSecondary.resolve(this));
    p.drawText(rect(), Qt::AlignCenter, text());
}

TWSearchField::TWSearchField(const QString &placeholder, bool inSidebar, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_symbol(new TWSymbolView(QStringLiteral("magnifyingglass"), 14, this))
    , m_inSidebar(inSidebar)
{
    setAccessibleName(placeholder);
    m_symbol->setColor(Tokens::inkTertiary);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(kitFont(Tokens::typeBody));
    // Turns off the focus ring macOS draws itself, which would follow the inner line edit instead
    // of the rounded box around it.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    FocusRing::ringAround(m_field, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(m_symbol);
    row->addWidget(m_field, 1);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited fires for the user's edits but not for setText. With textChanged here, setQuery
    // would announce each change twice, as it emits the signal itself.
    connect(m_field, &QLineEdit::textEdited, this, &TWSearchField::queryChanged);
    applyColors();
}

QString TWSearchField::query() const
{
    return m_field->text();
}

// The early return matters when a listener writes the query back: setText would move the caret to
// the end in the middle of typing.
void TWSearchField::setQuery(const QString &query)
{
    if (query == m_field->text())
        return;
    m_field->setText(query);
    Q_EMIT queryChanged(query);
}

// The line edit's palette holds colours already resolved for one scheme, so they have to be
// resolved again when the application's palette changes.
void TWSearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void TWSearchField::applyColors()
{
    QPalette p = m_field->palette();
    // A transparent base lets the rounded box painted by this widget show through behind the text.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Tokens::ink.resolve(this));
    p.setColor(QPalette::PlaceholderText, Tokens::inkTertiary.resolve(this));
    m_field->setPalette(p);
}

void TWSearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The sidebar's quaternary fill: a faint wash of ink over whatever is behind.
    fillRounded(p, QRectF(rect()), 12,
                m_inSidebar ? withAlpha(Tokens::ink.resolve(this), 0.05)
                            : Tokens::surface.resolve(this));
}

TWNewRoomButton::TWNewRoomButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_animation(new QVariantAnimation(this))
{
    setToolTip(QStringLiteral("Start a new room"));
    setAccessibleName(QStringLiteral("New room"));
    setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(int(Tokens::motionQuick.duration.count()));
    m_animation->setEasingCurve(Tokens::motionQuick.curve);
    // Each animation step feeds m_progress, from which sizeHint and paintEvent derive everything.
    // The layout must be told as well as the painter, because the button's width changes with
    // every step.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        updateGeometry();
        update();
    });
}

void TWNewRoomButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // Stopping first keeps a running animation from overwriting the progress set directly below.
    m_animation->stop();
    // With reduced motion, or while nobody can see the button, it jumps straight to the final
    // look.
    if (reduceMotion(this) || !isVisible()) {
        m_progress = hovering ? 1 : 0;
        updateGeometry();
        update();
        return;
    }
    // Starts from the current progress instead of 0 or 1, so a pointer that leaves halfway makes
    // the pill shrink from where it is, without a jump.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}

void TWNewRoomButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void TWNewRoomButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

QSize TWNewRoomButton::sizeHint() const
{
    const int text = QFontMetrics(font()).horizontalAdvance(QStringLiteral("New Room"));
    // A 10 pixel icon, padding growing from 3 to 8 on each side, and a 4 pixel gap plus the label
    // that come in with the progress. For a label 60 wide this gives 16 at rest, 10 + 11 + 32 = 53
    // halfway and 90 when fully open.
    const qreal w = 10 + 2 * (3 + 5 * m_progress) + m_progress * (4 + text);
    return {qCeil(w), 20};
}

void TWNewRoomButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    if (m_progress > 0)
        fillRounded(p, QRectF(rect()), 8, withAlpha(accent, m_progress));
    const QColor rest = Tokens::inkTertiary.resolve(this);
    const QColor fg = m_hovering ? QColor(Qt::white) : rest;
    // Has to be the same padding as in sizeHint. The label starts 14 further on, past the 10 pixel
    // icon and the 4 pixel gap; fully open that is 22, so a label 60 wide ends at 82 of 90.
    const qreal pad = 3 + 5 * m_progress;
    paintKitIcon(p, QRectF(pad, 5, 10, 10), QStringLiteral("plus"), fg);
    if (m_progress > 0) {
        p.setOpacity(m_progress);
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(pad + 14, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("New Room"));
    }
}

// Fill and border are written with their alpha, as #AARRGGBB. The plain name drops it and would
// turn a transparent fill into opaque black.
QString kitButtonStyle(const QColor &fill, const QColor &text, const QColor &border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 6px; padding: 5px 12px; }"
                          "QPushButton:disabled { background: %4; color: %5; }")
        .arg(fill.name(QColor::HexArgb), text.name(), border.name(QColor::HexArgb),
             withAlpha(fill, 0.45).name(QColor::HexArgb),
             withAlpha(text, 0.7).name(QColor::HexArgb));
}

KitButtonColors kitButtonColors(KitButtonLook look, const DynamicColor &tint, ColorScheme scheme)
{
    const QColor color = tint.resolve(scheme);
    switch (look) {
    case KitButtonLook::Filled: {
        const QColor fill = fillUnderWhite(color);
        // The border repeats the fill, so no outline shows, yet the button keeps the same 1 pixel
        // border as the bordered look.
        return {fill, Qt::white, fill};
    }
    case KitButtonLook::Bordered: {
        const QColor fill = Tokens::cardRaised.resolve(scheme);
        return {fill, readableOn(color, fill, 4.5), Tokens::hairline.resolve(scheme)};
    }
    case KitButtonLook::Borderless: {
        // It stands on a card or on the window's canvas.
        const QColor onCard = readableOn(color, Tokens::card.resolve(scheme), 4.5);
        // The label is adjusted for the card first, and that result, not the raw tint, is then
        // adjusted for the canvas.
        return {Qt::transparent, readableOn(onCard, Tokens::canvas.resolve(scheme), 4.5),
                Qt::transparent};
    }
    }
    return {};
}

QString kitButtonStyle(KitButtonLook look, const DynamicColor &tint, ColorScheme scheme)
{
    const KitButtonColors colors = kitButtonColors(look, tint, scheme);
    return kitButtonStyle(colors.fill, colors.label, colors.border);
}

// Counts grapheme boundaries, so a letter with a combining accent is one character although it
// takes several UTF-16 units; cut is kept in those units, as left() needs. For "abcd" and n = 2,
// the second boundary sets cut to 2 and the third returns "ab". Text of exactly n characters runs
// out of boundaries and gives nothing, and the scan of a longer one stops at character n + 1. With
// n of zero or less, any non-empty text is cut to an empty string.
std::optional<QString> limitText(const QString &value, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    int count = 0;
    qsizetype cut = -1;
    qsizetype position;
    while ((position = finder.toNextBoundary()) != -1) {
        ++count;
        if (count == n)
            cut = position;
        if (count > n)
            return value.left(n <= 0 ? 0 : cut);
    }
    return std::nullopt;
}

// Setting the cut text fires textChanged again, but that text is within the limit, so the nested
// call changes nothing and the recursion ends. Text already in the field when this is called stays
// as it is until the next change.
void limitText(QLineEdit *field, int n)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field, n](const QString &text) {
        if (const auto cut = limitText(text, n))
            field->setText(*cut);
    });
}

// This textChanged carries no text, so the whole document is read on each change. Replacing it
// puts the caret at the start and clears the undo history, which is why the caret is moved
// afterwards; as above, the nested signal finds nothing to cut.
void limitText(QPlainTextEdit *field, int n)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, n] {
        const auto cut = limitText(field->toPlainText(), n);
        if (!cut)
            return;
        // A paste that is too long keeps its beginning; the caret goes to the end of it.
        field->setPlainText(*cut);
        field->moveCursor(QTextCursor::End);
    });
}
