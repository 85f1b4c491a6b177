#pragma once

#include "foundation/memory_kind.h"
#include "rooms/journal/journal_records.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QFrame>
#include <QString>

#include <optional>

class QBoxLayout;
class TWSymbolView;

// The pieces every journal screen shares: the card surface, the section label, the kinds'
// symbols, labels and tints, and the plain buttons drawn as their labels.

// The journal's palette by name, resolved through the kit's tokens.
namespace JournalPalette {
inline const DynamicColor &textPrimary = Tokens::ink;
inline const DynamicColor &textSecondary = Tokens::inkSecondary;
inline const DynamicColor &textTertiary = Tokens::inkTertiary;
inline const DynamicColor &hairline = Tokens::hairline;
inline const DynamicColor &insetFill = Tokens::surface;
inline const DynamicColor &cardFill = Tokens::card;
inline const DynamicColor &chipFill = Tokens::cardRaised;
inline const DynamicColor &pageBackground = Tokens::canvas;
inline const DynamicColor &accent = Tokens::accent;
inline const DynamicColor &success = Tokens::success;
inline const DynamicColor &warning = Tokens::warning;
inline const DynamicColor &danger = Tokens::danger;
inline const DynamicColor &info = Tokens::info;
} // namespace JournalPalette

// The kind table of the journal: symbol ("checkmark.seal", ...), label ("Decision", ...,
// "Research") and the tint of its text card.
QString journalKindSymbol(MemoryKind kind);
QString journalKindLabel(MemoryKind kind);
const DynamicColor &journalKindTint(MemoryKind kind);
// "PNG · 2.0 KB" for a file (the size only when known), else the kind's label.
QString journalTypeCaption(const JournalDeliverable &item);

// The journal's card: a rounded rectangle of radius 16 in the card fill with a hairline edge.
class TWCardSurface : public QFrame
{
    Q_OBJECT
public:
    explicit TWCardSurface(QWidget *parent = nullptr, qreal radius = 16);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

// A section heading: upper-cased, 11 px medium, tracked, in the tertiary ink.
class JournalSectionLabel final : public TWText
{
    Q_OBJECT
public:
    explicit JournalSectionLabel(const QString &text, QWidget *parent = nullptr);
};

// A button that draws only its label (a row of texts and symbols laid out by the caller), over
// an optional rounded or capsule background; the whole rectangle is its hit area.
class JournalPlainButton final : public QAbstractButton
{
    Q_OBJECT
public:
    struct Background
    {
        DynamicColor fill;
        qreal fillOpacity = 1;
        DynamicColor stroke;
        qreal strokeOpacity = 1;
        std::optional<qreal> radius; // none: a capsule
    };

    explicit JournalPlainButton(QWidget *parent = nullptr);

    // The label's row; children added to it let clicks through to the button.
    QBoxLayout *row() const { return m_row; }
    void setBackground(const std::optional<Background> &background);
    // Adds a text or a symbol to the row.
    TWText *addText(const QString &text, const TypeToken &type, const DynamicColor &color);
    TWSymbolView *addSymbol(const QString &name, int side, const DynamicColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    QBoxLayout *m_row;
    std::optional<Background> m_background;
};

// "Open board ↗", "Open artifact ↗": the accent pill.
JournalPlainButton *makeJournalPillButton(const QString &title, QWidget *parent);
// A text with a small trailing symbol ("Answer ↗", "Show all 4 ⌄") in one colour.
JournalPlainButton *makeJournalLinkButton(const QString &title, const QString &symbol,
                                          const TypeToken &type, const DynamicColor &color,
                                          QWidget *parent);
