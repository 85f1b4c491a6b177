/*
 * Builds the scrolling first-run page as one column: hero, idea cards, numbered steps and room for
 * a footer. The footer itself is not in that column: an empty slot keeps its place there, while a
 * band laid over the page carries the real link and buttons and is moved by placeFooter(). That
 * happens once the page is inside the scroll area, and again on resizing, on scrolling and when
 * the slot or the page moves. The texts come from the static lists pillars() and steps(), whose
 * order decides which card and which step are treated specially. The two buttons do nothing but
 * call the hooks given to the constructor.
 */
#include "welcome_view.h"

#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/onboarding/onboarding_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A text label that breaks into lines instead of asking for more width. The page has no horizontal
// scroll bar, so a long text has to grow downwards when the window is narrow. The parent owns the
// label.
TWText *wrapped(const QString &text, const TypeToken &type, const DynamicColor &color,
                QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setWordWrap(true);
    return label;
}

// A horizontal line in the divider colour.
class Rule final : public QWidget
{
public:
    Rule(int width, QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        // Zero means no fixed width: the line then takes whatever its layout gives it, as in the
        // cards and above the footer. The hero passes 90 for a short one.
        if (width > 0)
            setFixedWidth(width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The page's ground: the window background under everything.
class Ground final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
    }
};

// The band the footer lies on: the window background across the page, opaque, so the page
// scrolling under it while it is held at the bottom never shows through.
class FooterBand final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
    }
};

// Used twice, and both uses must agree: as the top and bottom margin of the page's column, and in
// placeFooter() as the strip below the buttons that the band covers too.
constexpr int pageMargin = 32;

// One idea card: surface fill and a divider outline, rounded 16.
class PillarCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Tokens::hairline.resolve(this), 1));
        p.setBrush(Tokens::card.resolve(this));
        // The pen is centred on the path, so the half-point inset keeps the whole outline inside
        // the widget. On a card 300 wide the path runs from 0.5 to 299.5 and the line covers 0 to
        // 300; without the inset its outer half would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// "Example · <example>": the word in medium secondary, the rest in tertiary, wrapping as one
// line of text. The texts are fixed, so they are escaped into a small document whose colours
// follow the scheme.
class ExampleLine final : public QLabel
{
public:
    ExampleLine(QString example, QWidget *parent)
        : QLabel(parent)
        , m_example(std::move(example))
    {
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setFont(kitFont(Tokens::typeCaption));
        // The label's own text is markup, so assistive tools get the same sentence as plain text.
        setAccessibleName(QStringLiteral("Example \u00B7 ") + m_example);
        apply();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The colours are written into the markup as fixed values, so a new palette or style does
        // not reach them by itself and the markup has to be built again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            apply();
    }

private:
    // Builds the markup from the current colours. The three-argument arg() fills the places in one
    // pass, so a percent sign and digit inside the example would not be taken for a place.
    // Escaping keeps characters such as < or & in the example from being read as markup.
    void apply()
    {
        const QString html
            = QStringLiteral("<span style=\"color:%1;font-weight:500\">Example</span>"
                             "<span style=\"color:%2\"> \u00B7 %3</span>")
                  .arg(Tokens::inkSecondary.resolve(this).name(),
                       Tokens::inkTertiary.resolve(this).name(), m_example.toHtmlEscaped());
        // A palette or style event that leaves both colours as they were does not touch the label,
        // which saves a new layout.
        if (text() != html)
            setText(html);
    }

    QString m_example;
};

// The row of steps: a rule behind the markers, level with their centres, and each step's
// numbered circle drawn over it (the first one accented, with its halo).
class StepsRow final : public QWidget
{
public:
    static constexpr int haloRoom = 8; // the halo reaches 3 + 5 points beyond the circle

    using QWidget::QWidget;
    // The step views from left to right, filled by buildSteps(). The row paints a marker for each,
    // numbered by its position here. The views are children of the row, which owns them; the list
    // just points at them.
    QList<QWidget *> steps;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A marker is 28 across, so its centre lies 14 below the room kept for the halo, at y =
        // 22.
        const qreal centreY = haloRoom + 14;
        // The line starts at the first marker's centre, x = 22, and ends 14 before the row's right
        // edge: in a row 984 wide it is 948 long and ends at 970. It is drawn before the markers,
        // so their fill covers it where they cross.
        p.fillRect(QRectF(haloRoom + 14, centreY - 0.5, width() - haloRoom - 28, 1),
                   Tokens::hairline.resolve(this));
        const QColor accent = Tokens::accent.resolve(this);
        for (int i = 0; i < steps.size(); ++i) {
            const bool next = i == 0;
            // The position is read at each painting, so the markers follow the views when the
            // layout moves them. A marker's left edge lines up with its step's text, which has no
            // left margin.
            const QPointF centre(steps[i]->x() + 14, centreY);
            if (next) {
                p.setPen(QPen(withAlpha(accent, 0.28), 5));
                p.setBrush(Qt::NoBrush);
                // The halo is a ring 5 wide around a radius of 19.5, so it covers 17 to 22 from
                // the centre. That leaves a gap of 3 around the circle of radius 14 and touches
                // the row's edge exactly, as 22 is also the centre's distance from the top and
                // left.
                p.drawEllipse(centre, 14 + 3 + 2.5, 14 + 3 + 2.5);
            }
            p.setPen(QPen(next ? accent : Tokens::hairline.resolve(this), 1));
            p.setBrush(next ? accent : Tokens::canvas.resolve(this));
            // Radius 13.5 plus half of the 1-point pen gives the full 14.
            p.drawEllipse(centre, 13.5, 13.5);
            p.setFont(kitFont({11, QFont::DemiBold}));
            p.setPen(next ? QColor(Qt::white) : Tokens::inkTertiary.resolve(this));
            p.drawText(QRectF(centre.x() - 14, centre.y() - 14, 28, 28), Qt::AlignCenter,
                       QString::number(i + 1));
        }
    }
};

} // namespace

// The list is built at the first call and lives until the program ends, so references into it stay
// valid. The order matters: buildCards() numbers the cards by it and gives the first one the extra
// "Included with your workspace" line, which therefore has to stay with the entry about the
// agents.
const QList<WelcomeView::Pillar> &WelcomeView::pillars()
{
    static const QList<Pillar> list {
        Pillar {
            QStringLiteral("person.2"), QStringLiteral("A cast of named agents"),
            QStringLiteral("Personas with a name, a specialty, and a way of working. Deploy a team "
                           "once and the same people show up in every room you cast them into."),
            TallowinKit::CoordinationContract::managedNamePrefix
                + QStringLiteral(" hands out the cards; Ada leads, Milo builds, Verity reviews.")},
        Pillar {
            QStringLiteral("rectangle.split.3x1"), QStringLiteral("Rooms with a board and a chat"),
            QStringLiteral("A room is one objective. The board is where the work is, the chat is "
                           "where you and the cast talk about it. Drag a card to hand it to "
                           "someone."),
            QStringLiteral("\u201CShip the onboarding rewrite\u201D \u2192 12 cards, 3 done.")},
        Pillar {
            QStringLiteral("book.pages"), QStringLiteral("A journal that reports back"),
            QStringLiteral("Every day the Journal says what got done, what needs you, and what the "
                           "cast is on right now, so you can step away and come back."),
            QStringLiteral("2 files shipped \u00B7 1 decision waiting on you.")},
    };
    return list;
}

// Built once, like pillars(). The first entry is the one buildSteps() accents and announces as
// "Next", and its hint says so too, so a new first step needs a hint to match. The key ends up in
// the view's object name; it is not shown.
const QList<WelcomeView::Step> &WelcomeView::steps()
{
    static const QList<Step> list {
        Step {QStringLiteral("connect"), QStringLiteral("Set up your agents"),
              QStringLiteral("Dizuri checks what your agents need to run here and signs you in if "
                             "needed."),
              QStringLiteral("Next \u00B7 about 2 minutes")},
        Step {
            QStringLiteral("team"), QStringLiteral("Create your first team"),
            QStringLiteral("Pick a lead and a member or two from the persona library, or take the "
                           "starter crew."),
            QStringLiteral("1 minute")},
        Step {QStringLiteral("deploy"), QStringLiteral("Deploy and open a room"),
              QStringLiteral(
                  "Deploy brings the cast online. Start a room and give it one objective."),
              QStringLiteral("1 minute")},
        Step {QStringLiteral("message"), QStringLiteral("Send your first message"),
              QStringLiteral(
                  "Say what you need. The lead plans it as cards and the first reply lands "
                  "in the room."),
              QStringLiteral("Your first reply")},
    };
    return list;
}

WelcomeView::WelcomeView(Required<void()> onConnect, Required<void()> onLookAround, HelpLinks &help,
                         QWidget *parent)
    : QScrollArea(parent)
    , m_onConnect(std::move(onConnect))
    , m_onLookAround(std::move(onLookAround))
{
    setObjectName(QStringLiteral("welcome"));
    setFrameShape(QFrame::NoFrame);
    // The ground is stretched to at least the size of the view, so its colour also fills the space
    // beside and below a page smaller than the window.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Created without a parent: setWidget() below takes ownership.
    auto *ground = new Ground;
    auto *centring = new QHBoxLayout(ground);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(ground);
    page->setObjectName(QStringLiteral("welcome.card"));
    page->setAccessibleName(QStringLiteral("Welcome to Tallowin Dizuri"));
    page->setMaximumWidth(1080);
    // Without a horizontal alignment the page takes the full width up to its maximum of 1080 and
    // is centred beyond that: a view 1400 wide leaves 160 on each side. AlignTop keeps a short
    // page at the top.
    centring->addWidget(page, 1, Qt::AlignTop);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(48, pageMargin, 48, pageMargin);
    column->setSpacing(0);
    column->addWidget(buildHero(page));
    column->addSpacing(32);
    column->addWidget(buildCards(page, help));
    column->addSpacing(32);
    column->addWidget(buildSteps(page));
    column->addSpacing(24);
    // The band is a child of the page but is not added to the column, so no layout moves it and
    // placeFooter() is free to. Moving it does not disturb the sections or the slot either.
    m_footerBand = new FooterBand(page);
    // The cards floating over the window stand above the welcome's buttons.
    KeepClear::mark(m_footerBand);
    auto *band = new QVBoxLayout(m_footerBand);
    QWidget *footer = buildFooter(m_footerBand, help);
    band->addWidget(footer);
    m_footerSlot = new QWidget(page);
    m_footerSlot->setObjectName(QStringLiteral("welcome.footerSlot"));
    // The slot gets the footer's preferred height, so the footer has to be built first. The height
    // is taken once, here.
    m_footerSlot->setFixedHeight(footer->sizeHint().height());
    // The slot moves with the page's layout, the page with the window's width.
    m_footerSlot->installEventFilter(this);
    page->installEventFilter(this);
    column->addWidget(m_footerSlot);
    column->addStretch(1);
    // Comes after the slot and the band exist: from here on the scroll area can call the
    // overridden handlers, and those use both pointers without a check.
    setWidget(ground);
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), because placeFooter() maps a point from the viewport to the page,
    // which Qt allows just when the viewport is an ancestor of the page.
    placeFooter();
}

// Works in the page's coordinates. The band goes to the slot's place, or to the bottom of the view
// when that is higher up. With a slot at 900 that is 50 high, the band is 82 high; if the view
// ends at 700 the band goes to 618, and if it ends at 1100 the band lies at 900, over its slot.
void WelcomeView::placeFooter()
{
    QWidget *page = m_footerSlot->parentWidget();
    const QRect slot = m_footerSlot->geometry();
    // The page's bottom margin goes with the footer, held at the bottom or not.
    const int height = slot.height() + pageMargin;
    // The view's bottom edge as the page sees it. It grows while scrolling down, which is why the
    // band has to be placed again after each scroll to look still.
    const int viewBottom = page->mapFrom(viewport(), QPoint(0, viewport()->height())).y();
    const int top = std::min(slot.top(), viewBottom - height);
    // The band spans the whole page, so its margins bring the footer back to the slot's left and
    // right edges. QRect::right() is left + width - 1, hence the extra 1: for a page 1080 wide and
    // a slot from 48 with width 984, right() is 1031 and the margin 1080 - 1 - 1031 = 48.
    m_footerBand->layout()->setContentsMargins(slot.left(), 0, page->width() - 1 - slot.right(),
                                               pageMargin);
    m_footerBand->setGeometry(0, top, page->width(), height);
    // The slot was created after the band and would otherwise lie above it, taking the clicks
    // meant for the buttons wherever the two overlap.
    m_footerBand->raise();
}

void WelcomeView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, since it lays out the ground for the new size and placeFooter()
    // measures the result.
    QScrollArea::resizeEvent(event);
    placeFooter();
}

void WelcomeView::scrollContentsBy(int dx, int dy)
{
    // The base class moves the ground, and the band with it; placing the footer before that would
    // use the old offset.
    QScrollArea::scrollContentsBy(dx, dy);
    placeFooter();
}

// Catches layout changes that come without a resize or scroll of the view, such as the slot
// sliding down when a text above it wraps onto another line.
bool WelcomeView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_footerSlot || watched == m_footerSlot->parentWidget())
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeFooter();
    // Has to be passed on: the scroll area watches its own widget through this same function to
    // keep the scroll bars right.
    return QScrollArea::eventFilter(watched, event);
}

QWidget *WelcomeView::buildHero(QWidget *parent)
{
    auto *hero = new QWidget(parent);
    auto *row = new QHBoxLayout(hero);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
    auto *symbol
        = new TWSymbolView(QStringLiteral("point.3.connected.trianglepath.dotted"), 96, hero);
    symbol->setColor(Tokens::accent);
    symbol->setSecondaryColor(Tokens::inkTertiary);
    symbol->setWeight(SymbolWeight::Thin);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *eyebrowRow = new QHBoxLayout;
    eyebrowRow->setSpacing(12);
    auto *eyebrow = new TWText(QStringLiteral("WELCOME TO TALLOWIN DIZURI"), {11, QFont::Medium},
                               Tokens::accent, hero);
    eyebrow->setTracking(1.2);
    eyebrowRow->addWidget(eyebrow);
    eyebrowRow->addWidget(new Rule(90, hero), 0, Qt::AlignVCenter);
    eyebrowRow->addStretch(1);
    texts->addLayout(eyebrowRow);
    texts->addWidget(
        wrapped(QStringLiteral("A dizuri where AI agents work as a cast, not a chat box."),
                {32, QFont::Bold}, Tokens::ink, hero));
    auto *lead = new LeadedText(
        QStringLiteral("You name a team of agents, give them a room with a board and a chat, and "
                       "hand them a goal. They plan the work as cards, take them one by one, and "
                       "report back in the room."),
        Tokens::typeBodyLarge, Tokens::inkSecondary, 3, hero);
    lead->setObjectName(QStringLiteral("lead"));
    lead->setMaximumWidth(680);
    texts->addWidget(lead);
    // The texts take all the width the symbol leaves; the stretch makes them the part that shrinks
    // and wraps.
    row->addLayout(texts, 1);
    return hero;
}

QWidget *WelcomeView::buildCards(QWidget *parent, HelpLinks &help)
{
    auto *cards = new QWidget(parent);
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (int i = 0; i < pillars().size(); ++i) {
        const Pillar &pillar = pillars()[i];
        auto *card = new PillarCard(cards);
        card->setObjectName(QStringLiteral("welcome.pillar.") + QString::number(i + 1));
        card->setMinimumHeight(230);
        // Ignored makes the layout disregard how wide each card would like to be, so the equal
        // stretch gives equal cards whatever their texts: at 984 wide, two gaps of 16 leave 952,
        // about 317 for each.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(8);
        auto *box = new QWidget(card);
        // A box of fixed height with the symbol on its bottom edge lets the titles start level
        // across the cards, even if the symbols differ in height.
        box->setFixedHeight(44);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        auto *symbol = new TWSymbolView(pillar.symbol, 40, box);
        symbol->setColor(Tokens::accent);
        symbol->setSecondaryColor(Tokens::inkTertiary);
        symbol->setWeight(SymbolWeight::Thin);
        boxLayout->addWidget(symbol, 0, Qt::AlignLeft | Qt::AlignBottom);
        column->addWidget(box);
        column->addSpacing(4);
        auto *title = wrapped(pillar.title, {15, QFont::DemiBold}, Tokens::ink, card);
        title->setObjectName(QStringLiteral("title"));
        column->addWidget(title);
        column->addWidget(
            new LeadedText(pillar.body, Tokens::typeCallout, Tokens::inkSecondary, 2, card));
        column->addSpacing(8);
        // Takes up the spare height, so the rule and the example sit at the bottom of the card
        // while title and body stay at the top.
        column->addStretch(1);
        column->addWidget(new Rule(0, card));
        auto *example = new ExampleLine(pillar.example, card);
        example->setObjectName(QStringLiteral("example"));
        column->addWidget(example);
        if (i == 0) {
            auto *included = new QHBoxLayout;
            included->setSpacing(4);
            auto *line = wrapped(QStringLiteral("Included with your workspace. Always available."),
                                 Tokens::typeCaption, Tokens::inkTertiary, card);
            line->setObjectName(QStringLiteral("included"));
            included->addWidget(line, 1, Qt::AlignTop);
            // The help links may give no glyph; the line then has the row to itself.
            if (QWidget *glyph = help.makeGlyph(HelpSurface::ParticipantsManagedSeatHint, card))
                included->addWidget(glyph, 0, Qt::AlignTop);
            column->addLayout(included);
        }
        row->addWidget(card, 1);
    }
    return cards;
}

QWidget *WelcomeView::buildSteps(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *caption = new TWText(QStringLiteral("WHAT HAPPENS NEXT"), {11, QFont::Medium},
                               Tokens::inkTertiary, section);
    caption->setTracking(1.1);
    column->addWidget(caption);

    auto *row = new StepsRow(section);
    auto *rowLayout = new QHBoxLayout(row);
    // Room for the first marker's halo above and to the left; without it the ring would be cut off
    // at the row's edge.
    rowLayout->setContentsMargins(StepsRow::haloRoom, StepsRow::haloRoom, 0, 0);
    rowLayout->setSpacing(0);
    for (int i = 0; i < steps().size(); ++i) {
        const Step &step = steps()[i];
        const bool next = i == 0;
        auto *view = new QWidget(row);
        view->setObjectName(QStringLiteral("welcome.step.") + accessibilitySlug(step.key));
        view->setAccessibleName(QStringLiteral("Step ") + QString::number(i + 1)
                                + QStringLiteral(": ") + step.title);
        view->setAccessibleDescription(next ? QStringLiteral("Next") : QStringLiteral("later"));
        // As with the cards, equal widths regardless of the texts, which spaces the markers
        // evenly: in a row 984 wide each step gets 976 / 4 = 244, so the centres lie at 22, 266,
        // 510 and 754.
        view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *texts = new QVBoxLayout(view);
        // The gap between neighbouring steps is this right margin and not layout spacing.
        texts->setContentsMargins(0, 0, 16, 0);
        texts->setSpacing(8);
        // The 28 has to match the marker's size in StepsRow::paintEvent(); together with the next
        // 4 it puts the title 32 below the view's top.
        texts->addSpacing(28); // the marker, drawn by the row over its rule
        texts->addSpacing(4);
        auto *title = wrapped(step.title, {13, QFont::DemiBold},
                              next ? Tokens::ink : Tokens::inkSecondary, view);
        title->setObjectName(QStringLiteral("title"));
        texts->addWidget(title);
        texts->addWidget(
            new LeadedText(step.body, Tokens::typeCaption, Tokens::inkTertiary, 1.5, view));
        auto *hint = wrapped(step.hint, {11, QFont::Medium},
                             next ? Tokens::accent : Tokens::inkTertiary, view);
        hint->setObjectName(QStringLiteral("hint"));
        texts->addWidget(hint);
        texts->addStretch(1);
        rowLayout->addWidget(view, 1);
        row->steps.append(view);
    }
    column->addWidget(row);
    return section;
}

QWidget *WelcomeView::buildFooter(QWidget *parent, HelpLinks &help)
{
    auto *footer = new QWidget(parent);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Rule(0, footer));
    column->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The link may be missing. The stretch after it keeps the buttons on the right either way.
    if (QWidget *link
        = help.makeLink(HelpSurface::WelcomeHowItWorks, QStringLiteral("How Dizuri works"), footer))
        row->addWidget(link, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *lookAround = new PlainTextButton(QStringLiteral("Look around first"), {13, QFont::Medium},
                                           Tokens::inkSecondary, footer);
    lookAround->setObjectName(QStringLiteral("welcome.lookAround"));
    connect(lookAround, &QAbstractButton::clicked, this, [this] { m_onLookAround(); });

    m_primary = makeAccentButton(QStringLiteral("Set up your agents"), footer);
    m_primary->setObjectName(QStringLiteral("welcome.primary"));
    m_primary->setDefault(true);
    m_primary->setFont(kitFont({13, QFont::Medium}));
    m_primary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_primary, &QPushButton::clicked, this, [this] { m_onConnect(); });

    row->addWidget(lookAround);
    row->addWidget(m_primary);
    column->addLayout(row);
    return footer;
}

void WelcomeView::keyPressEvent(QKeyEvent *event)
{
    // The page is no dialog, so its default button is pressed here: Return and Enter press
    // "Set up your agents" wherever the focus is on the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick() shows the button pressed and emits clicked a moment later, so the hook
        // runs after this handler has returned, by the same route as a mouse click.
        m_primary->animateClick();
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}
