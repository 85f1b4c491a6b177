/*
 * Lays out and paints the text parts of a page: tags, clamped paragraphs, the page header and list
 * rows. Clamped text keeps the lines of the last width laid out, and measuring and painting both
 * read them, so whatever alters the lines has to reset that cache. List rows are measured, painted
 * and put into words by free functions over ListRowContent, which the row widget and the item
 * delegate share. The painting code resolves its colours from tokens each time it runs, so it
 * holds none from an earlier scheme.
 */
#include "ui/kit/labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

// The text is stored in upper case, so text() returns it that way too.
TWSectionLabel::TWSectionLabel(const QString &text, QWidget *parent)
    : TWText(text.toUpper(), Tokens::typeBadge, Tokens::inkTertiary, parent)
{ }

TWScopeLabel::TWScopeLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(kitFont(Tokens::typeCaption));
    setAccessibleName(QStringLiteral("Scope: ") + text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TWScopeLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra 16 and 8 are the 8 px at each side and 4 px above and below that paintEvent takes
    // off again, so the two must change together. A text of 40 by 14 asks for 56 by 22.
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 8};
}

void TWScopeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.setPen(Tokens::inkTertiary.resolve(this));
    p.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignCenter, m_text);
}

TWClampedText::TWClampedText(const QString &text, const TypeToken &type, const DynamicColor &color,
                             std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_maxLines(maxLines)
{
    setFont(kitFont(type));
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TWClampedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The cache is keyed by width alone, so without the reset the same width would go on giving
    // the old text's lines.
    m_linesWidth.reset();
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList TWClampedText::linesForWidth(int width) const
{
    // An empty m_linesWidth differs from every width, so after a reset the next call lays the text
    // out again.
    if (m_linesWidth != width) {
        m_lines = layoutLines(width);
        m_linesWidth = width;
    }
    return m_lines;
}

QStringList TWClampedText::layoutLines(int width) const
{
    QStringList lines;
    if (width <= 0)
        return lines;
    // A text layout breaks lines at line separators only; the text's own newlines end lines.
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    // Lines break between words where they can and inside a word too long for the width, so a long
    // path or identifier still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the first line is added as laid out below; at the second, one line is
        // already held and this branch takes over. A limit of 1 comes here at once.
        if (m_maxLines && lines.size() == *m_maxLines - 1) {
            // The last allowed line takes the rest of its paragraph, elided at the tail; a
            // line break after it marks the cut too.
            QString rest = text.mid(line.textStart()).trimmed();
            // With a limit of 1, "One" and "Two" on separate lines become "One…". The trim above
            // comes first so that a newline at the very end of the text does not count as
            // something cut.
            if (const qsizetype cut = rest.indexOf(QChar::LineSeparator); cut >= 0)
                rest = rest.left(cut).trimmed() + QChar(0x2026);
            lines.append(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space or separator the line was broken at.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString()); // an empty text still takes its place
    return lines;
}

int TWClampedText::heightForWidth(int width) const
{
    // A layout asks with the width of its cell; a narrower measure wraps into more lines.
    const int drawn = qMin(width, maximumWidth());
    // paintEvent steps down by the same line spacing, so the height fits what is drawn: three
    // lines at a spacing of 20 take 60.
    return int(linesForWidth(drawn).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TWClampedText::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(m_text) + 1;
    // A text 900 wide with a maximum of 560 asks for 560 and the height of its wrapped lines; with
    // no maximum set it asks for 900.
    const int w = maximumWidth() < QWIDGETSIZE_MAX ? qMin(natural, maximumWidth()) : natural;
    return {w, heightForWidth(w)};
}

QSize TWClampedText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void TWClampedText::changeEvent(QEvent *event)
{
    // The text and the line limit never change; the font can.
    if (event->type() == QEvent::FontChange)
        m_linesWidth.reset();
    QWidget::changeEvent(event);
}

void TWClampedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_color.resolve(this));
    p.setFont(font());
    const QFontMetrics fm(font());
    int y = 0;
    // A widget is no wider than its maximum, so in a cell it fills, this is the width
    // heightForWidth measured at, and the lines drawn are the lines it counted.
    for (const QString &line : linesForWidth(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

namespace {

// Frames `box` at most `maxWidth` wide at the leading edge. The row lets the enclosing layout
// measure the box's height at the framed width: a layout asks a widget's height for the width
// of the whole cell, which is too wide for a box with a maximum width and cuts wrapped lines.
QHBoxLayout *leadingFrame(QWidget *box, int maxWidth)
{
    box->setMaximumWidth(maxWidth);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The box has the stretch factor and grows first; once at its maximum, the spacer takes the
    // rest. In a cell 800 wide, a box limited to 560 leaves 240 after it.
    row->addWidget(box, 1);
    row->addStretch(0);
    return row;
}

} // namespace

namespace {

// The hairline after the eyebrow, in the colour of the scheme it is painted in.
class HeroRule : public QWidget
{
public:
    explicit HeroRule(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("heroRule"));
        setFixedSize(120, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace

TWPageHero::TWPageHero(const QString &eyebrow, const QString &title, const QString &lede,
                       std::optional<int> ledeLineLimit, int ledeMeasure, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *eyebrowRow = new QHBoxLayout;
    eyebrowRow->setSpacing(8);
    m_eyebrow = new TWText(eyebrow.toUpper(), Tokens::typeMono, Tokens::accent, this);
    // Replaces the font set by the constructor above. It has to come before setTracking, which
    // edits the current font: a later setFont would drop the letter spacing.
    m_eyebrow->setFont(kitFont(TypeToken {11, QFont::Normal, true}));
    m_eyebrow->setTracking(2);
    eyebrowRow->addWidget(m_eyebrow);
    auto *rule = new HeroRule(this);
    eyebrowRow->addWidget(rule, 0, Qt::AlignVCenter);
    eyebrowRow->addStretch();
    column->addLayout(eyebrowRow);

    // The title has a box of its own so that a control put beside it shares the 560 limit with it.
    auto *titleBox = new QWidget(this);
    m_titleRow = new QHBoxLayout(titleBox);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(12);
    m_title = new TWClampedText(title, TypeToken {30, QFont::ExtraBold}, Tokens::ink, 2, titleBox);
    m_titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    // The title and its companion sit at the leading side; the space after them takes the rest.
    m_titleRow->addStretch(1);
    column->addLayout(leadingFrame(titleBox, 560));

    m_lede
        = new TWClampedText(lede, Tokens::typeBodyLarge, Tokens::inkSecondary, ledeLineLimit, this);
    // Needs no leadingFrame, because heightForWidth takes the maximum width into account itself.
    m_lede->setMaximumWidth(ledeMeasure);
    column->addWidget(m_lede);

    auto *trailingBox = new QWidget(this);
    m_trailingBox = new QVBoxLayout(trailingBox);
    m_trailingBox->setContentsMargins(0, 4, 0, 0);
    // Hidden while empty, so that its top margin takes no room under the lede; setTrailing shows
    // it.
    trailingBox->hide();
    column->addLayout(leadingFrame(trailingBox, 560));
}

void TWPageHero::setTitleTrailing(QWidget *widget)
{
    // Position 1 is right after the title and before the stretch. A second call puts its widget
    // between the title and the earlier one.
    m_titleRow->insertWidget(1, widget, 0, Qt::AlignVCenter);
}

void TWPageHero::setTrailing(QWidget *widget)
{
    // Further calls stack their widgets under one another in the same box.
    m_trailingBox->addWidget(widget);
    m_trailingBox->parentWidget()->show();
}

// Paints the trailing note first, since its width decides how much is left for the title and
// subtitle, which are elided to fit. The painter may belong to a view drawing many rows, so its
// state is saved and restored.
void paintListRow(QPainter &p, const QRect &rect, const ListRowContent &row, ColorScheme scheme)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (row.selected)
        p.fillRect(rect, withAlpha(Tokens::accent.resolve(scheme), 0.12));
    const QRect inner = rect.adjusted(12, 0, -12, 0);
    const QFont titleFont = kitFont(Tokens::typeBody);
    const QFont smallFont = kitFont(Tokens::typeCaption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);

    int trailingWidth = 0;
    if (row.trailing) {
        trailingWidth = smallMetrics.horizontalAdvance(*row.trailing);
        p.setFont(smallFont);
        p.setPen(Tokens::inkTertiary.resolve(scheme));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, *row.trailing);
    }
    // A row 300 wide has 276 inside its margins; a trailing note of 40 leaves 216 for the text,
    // and no note leaves 268. The floor of 0 covers rows narrower than their margins and note.
    const int textWidth = qMax(0, inner.width() - (row.trailing ? trailingWidth + 8 + 12 : 8));
    const int block = titleMetrics.height() + (row.subtitle ? 2 + smallMetrics.height() : 0);
    // Title and subtitle are centred as one block: heights of 18 and 14 with the gap of 2 make 34,
    // which starts 5 px down in a row of 44.
    int y = inner.top() + (inner.height() - block) / 2;
    p.setFont(titleFont);
    p.setPen(Tokens::ink.resolve(scheme));
    p.drawText(QRect(inner.left(), y, textWidth, titleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(row.title, Qt::ElideRight, textWidth));
    // Presence decides, not content: a subtitle that is set but empty still takes its line and
    // moves the title up.
    if (row.subtitle) {
        y += titleMetrics.height() + 2;
        p.setFont(smallFont);
        p.setPen(Tokens::inkSecondary.resolve(scheme));
        p.drawText(QRect(inner.left(), y, textWidth, smallMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   smallMetrics.elidedText(*row.subtitle, Qt::ElideRight, textWidth));
    }
    p.restore();
}

// The subtitle adds to the height but not to the width, so a long one is elided rather than
// widening the list.
QSize listRowSizeHint(const ListRowContent &row)
{
    const QFontMetrics titleMetrics(kitFont(Tokens::typeBody));
    const QFontMetrics smallMetrics(kitFont(Tokens::typeCaption));
    int w = 24 + titleMetrics.horizontalAdvance(row.title);
    if (row.trailing)
        w += 20 + smallMetrics.horizontalAdvance(*row.trailing);
    const int h = titleMetrics.height() + (row.subtitle ? 2 + smallMetrics.height() : 0);
    // A block of 34 still gives a row of 44, while one of 50 gives 50.
    return {w, qMax(44, h)};
}

QString listRowSpokenText(const ListRowContent &row)
{
    // Absent parts are left out before joining, so no stray comma is spoken: "Notes" with the note
    // "3 new" gives "Notes, 3 new".
    QStringList parts {row.title};
    if (row.subtitle)
        parts.append(*row.subtitle);
    if (row.trailing)
        parts.append(*row.trailing);
    return parts.join(QStringLiteral(", "));
}

TWListRow::TWListRow(const ListRowContent &row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
{
    setAccessibleName(listRowSpokenText(row));
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TWListRow::setSelected(bool selected)
{
    if (selected == m_row.selected)
        return;
    // Selection affects neither the size nor the spoken text, so a repaint is enough.
    m_row.selected = selected;
    update();
}

void TWListRow::setContent(const ListRowContent &row)
{
    if (row == m_row)
        return;
    // This replaces the selected flag too; a caller that wants to keep the selection has to carry
    // it over in the new content.
    m_row = row;
    setAccessibleName(listRowSpokenText(row));
    updateGeometry();
    update();
}

void TWListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintListRow(p, rect(), m_row, schemeOf(this));
}

void TWListRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release reaches the row the press began on even when the pointer has left it, so
    // dragging off the row before letting go emits nothing.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

ListRowContent TWListRowDelegate::contentOf(const QModelIndex &index, bool selected)
{
    ListRowContent row;
    row.title = index.data(Qt::DisplayRole).toString();
    const QVariant subtitle = index.data(SubtitleRole);
    // An invalid variant means the model has no subtitle. An empty string is valid and would
    // reserve an empty line.
    if (subtitle.isValid())
        row.subtitle = subtitle.toString();
    const QVariant trailing = index.data(TrailingRole);
    if (trailing.isValid())
        row.trailing = trailing.toString();
    row.selected = selected;
    return row;
}

// The base class's paint is not called, so the item's icon, check mark and focus rectangle are not
// drawn.
void TWListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    paintListRow(*painter, option.rect, contentOf(index, selected), schemeOf(option.widget));
}

QSize TWListRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The size does not depend on selection, so false serves for every state.
    return listRowSizeHint(contentOf(index, false));
}
