/*
 * Turns an agent's cells into a column of rows and paints the small widgets inside them.
 * setCells() stores the cells and rebuild() empties the column and fills it again, with rowView()
 * choosing for each row between a progress strip and a line of counts above a gauge. The painted
 * widgets take their numbers once, at construction, so new numbers mean new widgets. The hatch
 * strokes come from one static function, which the gauge also calls for its unproven half.
 */
#include "defect_fitness_matrix.h"

#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal matrixGaugeRadius = 5;
constexpr qreal matrixStripRadius = 4;
constexpr int matrixStripHeight = 6;
constexpr int matrixIconSide = 12;

// Takes the colour by value, so the caller's copy stays as it was. The alpha replaces the one the
// colour had; it does not scale it.
QColor matrixTint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The platform's capitalised form: each word's first letter up, the rest down.
QString capitalisedKind(const QString &text)
{
    QString result = text.toLower();
    // Stays true over a run of spaces. Only whitespace begins a word, so "code REVIEW" becomes
    // "Code Review" but "bug-fix" becomes "Bug-fix".
    bool start = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            start = true;
            continue;
        }
        // The first character uses up the start even when it has no upper case: "3d model" gives
        // "3d Model".
        if (start)
            c = c.toUpper();
        start = false;
    }
    return result;
}

// A kit symbol in a token colour at 85 %.
class MatrixSymbol final : public QWidget
{
public:
    MatrixSymbol(QString name, DynamicColor color, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_color(std::move(color))
    {
        setFixedSize(matrixIconSide, matrixIconSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The token is resolved here and not in the constructor, so each repaint picks up the
        // widget's current colours.
        paintKitIcon(painter, rect(), m_name, matrixTint(m_color.resolve(this), 0.85));
    }

private:
    QString m_name;
    DynamicColor m_color;
};

// The too-early track with its fill towards the threshold.
class ProgressStrip final : public QWidget
{
public:
    ProgressStrip(double progress, QWidget *parent)
        : QWidget(parent)
        , m_progress(progress)
    {
        setFixedHeight(matrixStripHeight);
        setObjectName(QStringLiteral("defectFitness.tooEarlyStrip"));
        // Exposes the painted value by name, so it can be read from outside although this class is
        // local to the file.
        setProperty("progress", progress);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor muted = Tokens::inkTertiary.resolve(this);
        painter.setBrush(matrixTint(muted, 0.14));
        // The radius is more than half of the 6 px height, so Qt limits it and the ends come out
        // fully round.
        painter.drawRoundedRect(QRectF(rect()), matrixStripRadius, matrixStripRadius);
        painter.setBrush(matrixTint(muted, 0.5));
        // The fill is a plain share of the current width and follows a resize: progress 0.25 in a
        // 200 px strip fills 50 px.
        painter.drawRoundedRect(QRectF(0, 0, m_progress * width(), height()), matrixStripRadius,
                                matrixStripRadius);
    }

private:
    double m_progress;
};

TWText *matrixCaption(const QString &text, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeCaption, color, parent);
    // Keeps text that happens to look like markup from being interpreted; it is shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A number beside its symbol, read as one element.
QWidget *matrixCountItem(const QString &symbol, qint64 count, const QString &meaning,
                         const DynamicColor &color, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(new MatrixSymbol(symbol, color, item));
    auto *number = matrixCaption(QString::number(count), color, item);
    number->setWeight(QFont::DemiBold);
    row->addWidget(number);
    // No separator is added, so the meaning must begin with a space: 3 and " needed rework" give
    // "3 needed rework".
    const QString text = QString::number(count) + meaning;
    item->setToolTip(plainToolTip(text));
    item->setAccessibleName(text);
    return item;
}

} // namespace

// The fractions are stored as they will be drawn, so badFraction() and goodFraction() return the
// adjusted values: 0.02 passed in reads back as 0.07.
GaugeBar::GaugeBar(double badFraction, double goodFraction, bool unproven, QWidget *parent)
    : QWidget(parent)
    , m_bad(shown(badFraction))
    , m_good(shown(goodFraction))
    , m_unproven(unproven)
{
    setObjectName(QStringLiteral("defectFitness.gauge"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double GaugeBar::shown(double fraction)
{
    // Must come before the clamp, which would otherwise lift an empty share to 0.07 and show work
    // that does not exist. Above zero, 0.02 gives 0.07, 0.5 stays 0.5 and 1.3 gives 1.
    if (fraction <= 0)
        return 0;
    return std::min(1.0, std::max(smallestShown, fraction));
}

void GaugeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const qreal half = bounds.width() / 2;
    QPainterPath clip;
    clip.addRoundedRect(bounds, matrixGaugeRadius, matrixGaugeRadius);
    // The fills below are plain rectangles; this clip alone rounds the outer corners of the bar.
    painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    painter.fillRect(bounds, matrixTint(Tokens::inkTertiary.resolve(this), 0.14));
    // The left half grows backwards from the centre. In a 200 px bar, a share of 0.5 is 50 px wide
    // and covers x 50 to 100, while the same clean share covers 100 to 150.
    const qreal bad = m_bad * half;
    painter.fillRect(QRectF(half - bad, 0, bad, bounds.height()), Tokens::danger.resolve(this));
    const QColor success = Tokens::success.resolve(this);
    const QRectF good(half, 0, m_good * half, bounds.height());
    painter.fillRect(good, matrixTint(success, m_unproven ? 0.4 : 1.0));
    if (m_unproven && !good.isEmpty()) {
        painter.save();
        // Intersecting keeps the rounded clip in force. Replacing it would let strokes run into
        // the corners at a full clean share.
        painter.setClipRect(good, Qt::IntersectClip);
        DiagonalHatch::paint(painter, good, success);
        // Lifts the clip to the clean half again; otherwise the centre line below would lose the
        // pixel that lies left of the middle.
        painter.restore();
    }
    // Drawn last so that it covers the seam where the two halves meet.
    painter.fillRect(QRectF(half - 1, 0, 2, bounds.height()), Tokens::card.resolve(this));
}

DiagonalHatch::DiagonalHatch(DynamicColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaves whatever lies beneath visible between the strokes.
    setAttribute(Qt::WA_NoSystemBackground);
}

// Leaves its own pen set on the painter and draws past the left and right edges of the rectangle,
// so a caller must clip, and save the painter if its pen matters.
void DiagonalHatch::paint(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.setPen(QPen(matrixTint(color, 0.85), 1.5));
    const qreal w = rect.width();
    const qreal h = rect.height();
    // Each stroke climbs at 45 degrees from the bottom edge at x to the top edge at x + h.
    // Starting at -h covers the upper left corner: a 40 by 20 area gets ten strokes, from x = -20
    // to x = 34.
    for (qreal x = -h; x < w; x += spacing)
        painter.drawLine(QPointF(rect.left() + x, rect.top() + h),
                         QPointF(rect.left() + x + h, rect.top()));
}

void DiagonalHatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_color.resolve(this));
}

DefectFitnessMatrix::DefectFitnessMatrix(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("defectFitness.matrix"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // Puts the "No completed work yet" text in place before any cells arrive.
    rebuild();
}

QList<std::pair<QString, DefectFitness::Cell>> DefectFitnessMatrix::rows(const Cells &cells)
{
    QList<std::pair<QString, DefectFitness::Cell>> rows;
    // Walks the list of kinds and not the hash, whose order is unspecified, so rows keep their
    // places between rebuilds. A cell under a kind outside the list gets no row.
    for (const QString &kind : TallowinKit::CoordinationContract::workKinds()) {
        const auto found = cells.constFind(kind);
        if (found != cells.cend())
            rows.append({kind, *found});
    }
    return rows;
}

void DefectFitnessMatrix::setCells(const Cells &cells)
{
    // The constructor has already built once, so a first call with no cells also stops here and
    // keeps the widgets that stand.
    if (m_built && cells == m_cells)
        return;
    m_cells = cells;
    rebuild();
}

void DefectFitnessMatrix::rebuild()
{
    m_built = true;
    clearLayout(*m_column, ClearedWidgets::DeleteNow);
    const auto shown = rows(m_cells);
    // Tests the filtered rows, not the cells: a set holding only unlisted kinds also shows the
    // placeholder.
    if (shown.isEmpty()) {
        auto *empty = new TWText(QStringLiteral("No completed work yet"), Tokens::typeBadge,
                                 Tokens::inkTertiary, this);
        empty->setObjectName(QStringLiteral("defectFitness.empty"));
        m_column->addWidget(empty);
        return;
    }
    m_column->addWidget(new TWText(QStringLiteral("Agent Performance"), Tokens::typeBadge,
                                   Tokens::inkSecondary, this));
    auto *legend = new QWidget(this);
    auto *legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(8);
    // In each pair the first text becomes the accessible name and the second the tooltip.
    const std::pair<const char *, const char *> marks[] {
        {"Needed rework", "Work that needed rework after it was called done"},
        {"Landed clean", "Work that landed clean — every acceptance criterion evidenced"}};
    auto *rework = new MatrixSymbol(QStringLiteral("minus.circle.fill"), Tokens::danger, legend);
    auto *clean = new MatrixSymbol(QStringLiteral("plus.circle.fill"), Tokens::success, legend);
    for (auto [symbol, mark] : {std::pair {rework, marks[0]}, std::pair {clean, marks[1]}}) {
        symbol->setAccessibleName(QString::fromUtf8(mark.first));
        symbol->setToolTip(plainToolTip(QString::fromUtf8(mark.second)));
        legendRow->addWidget(symbol);
    }
    legendRow->addStretch(1);
    m_column->addWidget(legend);
    for (const auto &[taskType, cell] : shown)
        m_column->addWidget(rowView(taskType, cell));
}

QWidget *DefectFitnessMatrix::rowView(const QString &taskType, const DefectFitness::Cell &cell)
{
    auto *row = new QWidget(this);
    // Carries the kind as given, while the title shows its capitalised form.
    row->setObjectName(QStringLiteral("defectFitness.row.") + taskType);
    row->setToolTip(plainToolTip(DefectFitness::laneExplanation(cell)));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new TWText(capitalisedKind(taskType), Tokens::typeBadge, Tokens::ink, row);
    title->setTextFormat(Qt::PlainText);
    header->addWidget(title);
    header->addStretch(1);
    // Left out when nothing was reviewed, so the note never reads "reviewed 0 of 8".
    if (!cell.tooEarly() && cell.reviewedCards > 0) {
        auto *note
            = matrixCaption(QStringLiteral("reviewed ") + QString::number(cell.reviewedCards)
                                + QStringLiteral(" of ") + QString::number(cell.completedCards),
                            Tokens::inkTertiary, row);
        note->setObjectName(QStringLiteral("defectFitness.reviewed"));
        header->addWidget(note);
    }
    column->addLayout(header);

    // Returns before the counts and the gauge, so a sample still too small to judge is not shown
    // as shares of good and bad.
    if (cell.tooEarly()) {
        auto *strip = new QVBoxLayout;
        strip->setSpacing(5);
        strip->addWidget(new ProgressStrip(cell.progress(), row));
        auto *text = matrixCaption(
            QStringLiteral("too early — ") + QString::number(cell.opportunities)
                + QStringLiteral(" of ") + QString::number(DefectFitness::tooEarlyThreshold),
            Tokens::inkTertiary, row);
        text->setObjectName(QStringLiteral("defectFitness.tooEarly"));
        strip->addWidget(text);
        column->addLayout(strip);
        return row;
    }
    auto *counts = new QHBoxLayout;
    counts->setSpacing(8);
    if (cell.escaped >= 1) {
        counts->addWidget(matrixCountItem(QStringLiteral("minus.circle.fill"), cell.escaped,
                                          QStringLiteral(" needed rework"), Tokens::danger, row));
    }
    // Unlike the rework count, a zero is shown here once a card is completed: 0 clean of 4 reads
    // "0 landed clean". A clean count above the completed one is not shown.
    if (cell.completedCards >= 1 && cell.completedCards >= cell.cleanCompletions) {
        counts->addWidget(matrixCountItem(QStringLiteral("plus.circle.fill"), cell.cleanCompletions,
                                          QStringLiteral(" landed clean"), Tokens::success, row));
    }
    counts->addStretch(1);
    column->addLayout(counts);
    column->addWidget(
        new GaugeBar(cell.escapeFraction(), cell.cleanFraction(), cell.unproven(), row));
    return row;
}

void DefectFitnessMatrix::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The painted widgets look up their colours on each paint, so a repaint is enough and the rows
    // are kept.
    if (event->type() == QEvent::PaletteChange)
        update();
}
