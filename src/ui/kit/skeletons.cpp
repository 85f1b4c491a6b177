/*
 * Builds the placeholder shapes shown while a list, a set of cards or a file overview loads, and
 * runs a band of light across them. The rules in `SkeletonRules` are plain arithmetic: they turn a
 * shape's place into a phase, a phase and an elapsed time into the band's position, and an index
 * into a width. Each `TWSkeleton` paints one shape from those rules, timing itself from its own
 * first show, while one `ShimmerClock` ticks for all the shapes given to it. The three composite
 * widgets only lay shapes out and hand each its phase, so the light seems to travel from the first
 * row to the last.
 */
#include "ui/kit/skeletons.h"

#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <array>

using namespace std::chrono;

// Ticks about 30 times a second, but only while at least one viewer is subscribed. The shapes keep
// a reference to it and call it from their destructor, so it has to outlive them.
ShimmerClock::ShimmerClock(const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, &ShimmerClock::tick);
}

TallowinKit::Milliseconds ShimmerClock::now() const
{
    return m_clock.monotonicNow();
}

// The first viewer starts the timer. One that is already listed is not added again.
void ShimmerClock::subscribe(QObject *viewer)
{
    if (m_viewers.contains(viewer))
        return;
    m_viewers.append(viewer);
    if (!m_timer.isActive())
        m_timer.start();
}

// The last viewer to go stops the timer, so hidden placeholders cost no wakeups. A viewer that is
// not listed does no harm: a shape leaves once when hidden and again when destroyed.
void ShimmerClock::unsubscribe(QObject *viewer)
{
    m_viewers.removeAll(viewer);
    if (m_viewers.isEmpty())
        m_timer.stop();
}

namespace SkeletonRules {

// Spreads the start of the sweep over the rows, from 0 for the first to 0.62 for the last slot. A
// row's trailing part takes the slot of the next row's leading part, so the light moves right and
// down together. With 4 rows and trailing parts there are 5 slots: row 2's trailing part is slot
// 3, and 3 * 0.62 / 4 = 0.465.
qreal listPhase(int count, bool trailing, int item, int part)
{
    const int n = qMax(count, 1);
    const int t = trailing ? 1 : 0;
    const int slots = n + t;
    // A single slot has nothing to be staggered against, and would divide by zero below.
    if (slots < 2)
        return 0;
    const int k = qMin(qMax(item, 0), n - 1) + ((t && part) ? 1 : 0);
    if (k == 0)
        return 0;
    return qMin(k, slots - 1) * 0.62 / (slots - 1);
}

// The counts repeat when there are more sections than entries: with {3, 2}, section 2 has 3 files
// again. An empty list or a count below 1 gives one file. `section` must not be negative, as it
// indexes the list.
int filesIn(const QList<int> &filesPerSection, int section)
{
    if (filesPerSection.isEmpty())
        return 1;
    return qMax(filesPerSection.at(section % filesPerSection.size()), 1);
}

// Headers and files are numbered in one run from top to bottom, so a header comes after all
// earlier headers and their files. With {3, 2}, section 1 starts at slot 1 + 3 = 4.
int filesHeaderSlot(int sections, const QList<int> &filesPerSection, int section)
{
    Q_UNUSED(sections)
    int slot = section;
    for (int r = 0; r < section; ++r)
        slot += filesIn(filesPerSection, r);
    return slot;
}

// As `listPhase`, over the slots of `filesHeaderSlot`; `part` 1 moves on to the next slot's phase.
// Two sections of {3, 2} make 7 slots, so the second header (slot 4) gets 4 * 0.62 / 7, about
// 0.35, and the last file's trailing part reaches 0.62.
qreal filesPhase(int sections, const QList<int> &filesPerSection, int slot, int part)
{
    const int S = qMax(sections, 1);
    int total = S;
    for (int s = 0; s < S; ++s)
        total += filesIn(filesPerSection, s);
    const int g = qMax(total, 1);
    const int h = qMin(qMax(slot, 0), g - 1) + part;
    if (h == 0)
        return 0;
    return qMin(h, g) * 0.62 / g;
}

// Left edge of the 140 px band, which crosses in 1750 ms whatever the shape's width. It waits just
// outside the left edge until its delay is over, at most 1085 ms. For a width of 200 and phase
// 0.62, 1960 ms after the show is 875 ms into the cycle, half of it: -140 + 0.5 * 480 = 100.
qreal shimmerOffset(TallowinKit::Milliseconds elapsed, qreal phase, qreal width)
{
    const qint64 elapsedMs = elapsed.count();
    const qint64 delay = phase <= 0 ? 0 : qRound64(1750 * qMin(phase, 0.62));
    if (elapsedMs < delay)
        return -140;
    const qreal cycle = qreal((elapsedMs - delay) % 1750) / 1750.0;
    // The path runs 140 px past the right edge, so the light is out of sight for a moment before
    // it starts again.
    return -140 + cycle * (width + 280);
}

namespace {
// Wraps any index into the table. The second remainder is for negative ones, which `%` leaves
// negative: -1 in a table of 8 gives 7.
template<std::size_t N> int pick(const std::array<int, N> &table, int i)
{
    return table[std::size_t(((i % int(N)) + int(N)) % int(N))];
}
} // namespace

int listTitleWidth(int i)
{
    return pick(std::array {220, 168, 264, 140, 200, 176, 244, 156}, i);
}
int listSubtitleWidth(int i)
{
    return pick(std::array {140, 108, 172, 96, 128, 116, 152, 100}, i);
}
int listTrailingWidth(int i)
{
    return pick(std::array {44, 56, 38, 62, 48, 52, 40, 58}, i);
}
int cardTitleWidth(int i)
{
    return pick(std::array {186, 148, 214, 164}, i);
}
int cardBodyWidth(int i)
{
    return pick(std::array {248, 196, 268, 152, 224}, i);
}
int fileNameWidth(int i)
{
    return pick(std::array {212, 164, 268, 140, 196, 232, 176}, i);
}
int fileDetailWidth(int i)
{
    return pick(std::array {128, 96, 152, 84, 116, 140, 104}, i);
}

} // namespace SkeletonRules

TWSkeleton::TWSkeleton(ShimmerClock &clock, qreal cornerRadius, std::optional<qreal> width,
                       qreal height, qreal phase, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_cornerRadius(cornerRadius)
    , m_width(width)
    , m_height(height)
    , m_phase(phase)
{
    setFixedHeight(qCeil(height));
    // Without a width the shape takes the room its layout gives it, and 40 is only its hint.
    if (width)
        setFixedWidth(qCeil(*width));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A tick reaches every shape on this clock, also those that stand still, so these skip the
    // repaint.
    connect(&m_clock, &ShimmerClock::tick, this, [this] {
        if (m_animating)
            update();
    });
}

// Needed besides `hideEvent`: once this destructor is done, a hide from the base class no longer
// reaches the override, and the clock would keep a dangling pointer.
TWSkeleton::~TWSkeleton()
{
    m_clock.unsubscribe(this);
}

QSize TWSkeleton::sizeHint() const
{
    return {qCeil(m_width.value_or(40)), qCeil(m_height)};
}

void TWSkeleton::showEvent(QShowEvent *)
{
    // A shape starts its sweep when it appears and keeps it while it lives.
    if (!m_animating && !reduceMotion(this)) {
        m_animating = true;
        // Set on the first animated show only. A shape hidden and shown again goes on in the same
        // cycle, as if it had been sweeping all along.
        m_appearedAt = m_clock.now();
    }
    // Outside the branch above, because hiding took the shape off the clock and each later show
    // has to put it back.
    if (m_animating)
        m_clock.subscribe(this);
}

void TWSkeleton::hideEvent(QHideEvent *)
{
    m_clock.unsubscribe(this);
}

void TWSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(this);
    QPainterPath shape;
    // At most half the shorter side, so a 10 px high line with radius 8 is drawn with 5 and gets
    // round ends.
    const qreal r = qMin(m_cornerRadius, qMin(width(), height()) / 2.0);
    shape.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(shape, Tokens::skeletonFill(scheme));
    // Asked again at each paint, so a shape already sweeping turns still when motion is reduced
    // later.
    if (!m_animating || reduceMotion(this))
        return;
    const qreal x = SkeletonRules::shimmerOffset(m_clock.now() - m_appearedAt, m_phase, width());
    QLinearGradient gradient(x, 0, x + 140, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.5, Tokens::skeletonShimmer(scheme));
    gradient.setColorAt(1, Qt::transparent);
    // Keeps the band inside the rounded corners, which the plain rectangle below would fill.
    p.setClipPath(shape);
    p.fillRect(QRectF(x, 0, 140, height()), gradient);
}

TWListSkeleton::TWListSkeleton(ShimmerClock &clock, const Options &o, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(o.label);
    const int n = qMax(o.rows, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(o.spacing));
    for (int i = 0; i < n; ++i) {
        // Glyph, title and subtitle share one phase, so they light up as a unit. With 3 rows and
        // trailing parts, row 0's trailing part and row 1's lead both get 0.62 / 3, a delay of
        // about 362 ms.
        const qreal lead = SkeletonRules::listPhase(o.rows, o.trailing, i, 0);
        const qreal trail = SkeletonRules::listPhase(o.rows, o.trailing, i, 1);
        auto *rowBox = new QWidget(this);
        auto *rowColumn = new QVBoxLayout(rowBox);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        auto *content = new QWidget(rowBox);
        // The padding lies inside this height, the divider outside it. It is a minimum, so taller
        // content still fits.
        if (o.rowHeight)
            content->setMinimumHeight(qCeil(*o.rowHeight));
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(qRound(o.horizontalPadding), qRound(o.verticalPadding),
                                qRound(o.horizontalPadding), qRound(o.verticalPadding));
        row->setSpacing(12);
        if (o.glyph)
            row->addWidget(new TWSkeleton(clock, 8, *o.glyph, *o.glyph, lead, content));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(
            new TWSkeleton(clock, 8, SkeletonRules::listTitleWidth(i), 12, lead, content));
        if (o.subtitle)
            texts->addWidget(
                new TWSkeleton(clock, 8, SkeletonRules::listSubtitleWidth(i), 10, lead, content));
        row->addLayout(texts);
        row->addStretch(1);
        row->addSpacing(8);
        if (o.trailing)
            row->addWidget(
                new TWSkeleton(clock, 8, SkeletonRules::listTrailingWidth(i), 10, trail, content));
        rowColumn->addWidget(content);
        if (o.dividers)
            rowColumn->addWidget(new TWDivider(Qt::Horizontal, rowBox));
        column->addWidget(rowBox);
    }
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TWCardSkeleton::TWCardSkeleton(ShimmerClock &clock, const Options &o, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(o.label);
    const int n = qMax(o.cards, 1);
    const bool hasTrailing = o.trailing != Trailing::None;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(o.cardSpacing));
    for (int i = 0; i < n; ++i) {
        const qreal lead = SkeletonRules::listPhase(o.cards, hasTrailing, i, 0);
        const qreal trail = SkeletonRules::listPhase(o.cards, hasTrailing, i, 1);
        auto *card = new QWidget(this);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(
            new TWSkeleton(clock, 8, SkeletonRules::cardTitleWidth(i), 13, lead, card));
        // Starting at `i + j` shifts the widths from card to card, so neighbours don't look alike:
        // card 0 begins 248, 196 and card 1 begins 196, 268.
        for (int j = 0; j < o.bodyLines; ++j)
            texts->addWidget(
                new TWSkeleton(clock, 8, SkeletonRules::cardBodyWidth(i + j), 10, lead, card));
        if (o.metaLine) {
            texts->addSpacing(1);
            texts->addWidget(new TWSkeleton(clock, 8, 120, 9, lead, card));
        }
        row->addLayout(texts);
        row->addStretch(1);
        row->addSpacing(8);
        if (o.trailing == Trailing::Capsule)
            row->addWidget(new TWSkeleton(clock, 8, 56, 16, trail, card), 0, Qt::AlignTop);
        else if (o.trailing == Trailing::Button)
            row->addWidget(new TWSkeleton(clock, 8, 52, 20, trail, card), 0, Qt::AlignTop);
        column->addWidget(card);
        // The cards are plain widgets that paint nothing themselves; `paintEvent` needs them for
        // their outlines.
        m_cards.append(card);
    }
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Draws the card backgrounds from the parent, which paints before its children, so the shapes land
// on top. The cards must stay direct children, as `geometry()` is in the parent's coordinates.
void TWCardSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Tokens::surface.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    // The half pixel inset centres the 1 px line on whole pixels, within the card's bounds.
    for (QWidget *card : m_cards)
        p.drawRoundedRect(QRectF(card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

TWFilesSkeleton::TWFilesSkeleton(ShimmerClock &clock, int sections,
                                 const QList<int> &filesPerSection, const QString &label,
                                 QWidget *parent)
    : QWidget(parent)
{
    using namespace SkeletonRules;
    setAccessibleName(label);
    const int S = qMax(sections, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    auto *body = new QWidget(this);
    body->setMaximumWidth(760);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    for (int s = 0; s < S; ++s) {
        const int header = filesHeaderSlot(sections, filesPerSection, s);
        auto *section = new QVBoxLayout;
        section->setSpacing(0);
        auto *headerRow = new QHBoxLayout;
        headerRow->setContentsMargins(0, 8, 0, 8);
        headerRow->setSpacing(8);
        const qreal hp = filesPhase(sections, filesPerSection, header, 0);
        headerRow->addWidget(new TWSkeleton(clock, 8, 96, 11, hp, body));
        headerRow->addWidget(new TWSkeleton(clock, 8, 14, 11, hp, body));
        headerRow->addWidget(new TWDivider(Qt::Horizontal, body), 1);
        section->addLayout(headerRow);
        // The count has to come from `filesIn`, as in the slot rules: any other would make this
        // section's slots overlap the next header's or leave a gap.
        for (int j = 0; j < filesIn(filesPerSection, s); ++j) {
            // The header holds its section's first slot, so file `j` is `1 + j` after it.
            const int slot = header + 1 + j;
            const qreal lead = filesPhase(sections, filesPerSection, slot, 0);
            const qreal trail = filesPhase(sections, filesPerSection, slot, 1);
            auto *row = new QHBoxLayout;
            row->setContentsMargins(12, 8, 12, 8);
            row->setSpacing(12);
            row->addWidget(new TWSkeleton(clock, 8, 18, 18, lead, body));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(new TWSkeleton(clock, 8, fileNameWidth(s + j), 15, lead, body));
            texts->addWidget(new TWSkeleton(clock, 8, fileDetailWidth(s + j), 11, lead, body));
            row->addLayout(texts);
            row->addStretch(1);
            row->addSpacing(12);
            row->addWidget(new TWSkeleton(clock, 9, 18, 18, trail, body));
            row->addWidget(new TWSkeleton(clock, 8, 62, 11, trail, body));
            row->addWidget(new TWSkeleton(clock, 8, 6, 10, trail, body));
            section->addLayout(row);
        }
        column->addLayout(section);
    }
    outer->addWidget(body);
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
