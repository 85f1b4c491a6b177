/*
 * Shows a three-step card over a blurred, disabled widget: the user states a purpose, answers one
 * question from the lead, and picks one of the recommended teams. The service holds the state;
 * clicks and typing go to it, and its changed signal runs refresh(), which copies that state into
 * the widgets and ends in place() to size the panel. The build functions run once in the
 * constructor and fill the shared Parts, which everything later reads. Closing, using a team and
 * building one's own are only reported through the handlers. The overlay appears with present()
 * and goes with dismiss(), which also deletes it.
 */
#include "ui/teams/recommend/team_recommend_overlay.h"

#include "teams/persona_reading.h"
#include "teams/recommend/team_recommend_service.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/tokens.h"
#include "ui/teams/add_agent/agent_identity_fields.h"
#include "ui/teams/steps_controls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Step = TeamRecommendService::Step;

namespace {

constexpr TypeToken recommendEyebrowType {11, QFont::Normal, true};
constexpr TypeToken recommendTitleType {26, QFont::Bold};
constexpr TypeToken recommendButtonType {13, QFont::DemiBold};
constexpr TypeToken recommendChipType {10, QFont::Bold, true};

int recommendStepNumber(Step step)
{
    // Relies on the steps being numbered from 0 in the order they are shown, as does refresh()
    // when it uses the same value as a page index.
    return static_cast<int>(step) + 1;
}

// A rounded surface with a one-pixel ring, in token colours.
class RecommendSurface : public QWidget
{
public:
    RecommendSurface(const DynamicColor &fill, qreal fillAlpha, qreal radius,
                     QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_fillAlpha(fillAlpha)
        , m_radius(radius)
    { }
    // Changes fill and ring but not the radius. The accent ring can be had only here, since the
    // constructor leaves it off.
    void setLook(const DynamicColor &fill, qreal fillAlpha, bool accentRing)
    {
        m_fill = fill;
        m_fillAlpha = fillAlpha;
        m_accentRing = accentRing;
        update();
    }
    // A speech bubble: a small top-left corner pointing at the speaker.
    void setBubble(qreal topLeftRadius)
    {
        m_topLeft = topLeftRadius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the ring on whole
        // pixels: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers the
        // outermost pixel on each side.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        // Having a value selects the bubble, whatever that value is. The outline is drawn
        // clockwise from just right of the top-left corner; each arc starts where the previous
        // side ends and sweeps -90 degrees, since Qt counts angles counter-clockwise from three
        // o'clock. arcTo() adds the straight sides by itself, joining the current point to the
        // start of the next arc.
        if (m_topLeft) {
            const qreal r = m_radius;
            const qreal t = *m_topLeft;
            shape.moveTo(box.left() + t, box.top());
            shape.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
            shape.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
            shape.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
            shape.arcTo(QRectF(box.left(), box.top(), 2 * t, 2 * t), 180, -90);
            shape.closeSubpath();
            painter.fillPath(shape, withAlpha(m_fill.resolve(this), m_fillAlpha));
            // The light scheme's raised surface is the panel's white: a hairline keeps it seen.
            if (schemeOf(this) == ColorScheme::Light) {
                painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
                painter.drawPath(shape);
            }
            // A bubble is finished here, so the accent ring applies to plain surfaces only.
            return;
        }
        shape.addRoundedRect(box, m_radius, m_radius);
        painter.fillPath(shape, withAlpha(m_fill.resolve(this), m_fillAlpha));
        painter.setPen(
            QPen(m_accentRing ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this), 1));
        painter.drawPath(shape);
    }

private:
    DynamicColor m_fill;
    qreal m_fillAlpha;
    qreal m_radius;
    bool m_accentRing = false;
    std::optional<qreal> m_topLeft;
};

// A filled, rounded button with its title centred: the accent with white text when it is the
// step's action (faded while disabled), or the quiet surface of the other cards.
class RecommendButton final : public QAbstractButton
{
public:
    // `prominent` selects the accent look and the glow; `stretch` lets a layout squeeze the button
    // narrower than its title.
    RecommendButton(const QString &text, bool prominent, bool stretch, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_prominent(prominent)
        , m_stretch(stretch)
    {
        setText(text);
        setFont(kitFont(recommendButtonType));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        if (m_prominent) {
            // The widget takes ownership of the effect. m_glow stays null on a quiet button, which
            // is why changeEvent() tests it.
            m_glow = new QGraphicsDropShadowEffect(this);
            m_glow->setColor(Tokens::accentRing());
            m_glow->setBlurRadius(12);
            m_glow->setOffset(0, 0);
            setGraphicsEffect(m_glow);
        }
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // 16 pixels at either side and 9 above and below the title: a text of 60 by 16 gives a
        // button of 92 by 34.
        return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 18};
    }
    QSize minimumSizeHint() const override
    {
        // With `stretch` the width may shrink to nothing while the height holds, so a long title
        // cannot force a team card wider.
        return m_stretch ? QSize(0, sizeHint().height()) : sizeHint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        QColor ink;
        if (m_prominent) {
            const QColor accent = Tokens::accent.resolve(this);
            // Only the fill fades while the button is disabled; the outline keeps the full accent,
            // so its shape stays readable.
            painter.fillPath(shape, isEnabled() ? accent : withAlpha(accent, 0.35));
            painter.setPen(QPen(accent, 1));
            ink = Qt::white;
        } else {
            painter.fillPath(shape, Tokens::card.resolve(this));
            painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
            ink = Tokens::inkSecondary.resolve(this);
        }
        painter.drawPath(shape);
        // Laid over fill and outline but under the title, so a pressed button darkens and its text
        // does not.
        if (isDown())
            painter.fillPath(shape, QColor(0, 0, 0, 30));
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    void changeEvent(QEvent *event) override
    {
        // The glow marks an action that can be taken.
        if (event->type() == QEvent::EnabledChange && m_glow)
            m_glow->setEnabled(isEnabled());
        QAbstractButton::changeEvent(event);
    }

private:
    bool m_prominent;
    bool m_stretch;
    QGraphicsDropShadowEffect *m_glow = nullptr;
};

// The round close button with its cross.
class RecommendCloseButton final : public QAbstractButton
{
public:
    explicit RecommendCloseButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::cardRaised.resolve(this));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(QPen(Tokens::inkSecondary.resolve(this), 1.6, Qt::SolidLine, Qt::RoundCap));
        // The centre is taken from a QRectF because QRect::center() rounds to whole pixels. At 28
        // by 28 it is (14, 14), and the cross runs from 10 to 18 both ways.
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        painter.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    }
};

// One team type: its title and tagline, ringed in the accent when chosen.
class RecommendTypeCard final : public QAbstractButton
{
public:
    RecommendTypeCard(TeamRecommend::PurposeType type, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        // A checkable button toggles itself on a click, before the clicked handler runs. refresh()
        // has the last word and checks the card of the service's type.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("teamRecommend.type.") + TeamRecommend::rawValue(type));
        setText(TeamRecommend::title(type));
        m_tagline = TeamRecommend::tagline(type);
        setAccessibleName(text());
        setAccessibleDescription(m_tagline);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics title(kitFont(Tokens::typeCallout, QFont::DemiBold));
        const QFontMetrics line(kitFont(Tokens::typeCaption));
        // Padding of 12 on every side makes the two 24s, and 3 is the gap between the lines;
        // paintEvent() lays the text out with the same numbers, so they must change together.
        return {qMax(title.horizontalAdvance(text()), line.horizontalAdvance(m_tagline)) + 24,
                title.height() + 3 + line.height() + 24};
    }
    // The small minimum width lets four cards share a narrow panel; the tagline is then elided.
    QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QColor accent = Tokens::accent.resolve(this);
        // The chosen card gets a thin wash of the accent, the others a partly transparent surface
        // through which the panel shows.
        painter.fillPath(shape,
                         isChecked() ? withAlpha(accent, 0.16)
                                     : withAlpha(Tokens::surface.resolve(this), 0.7));
        painter.setPen(QPen(isChecked() ? accent : Tokens::hairline.resolve(this), 1));
        painter.drawPath(shape);
        const QFont titleFont = kitFont(Tokens::typeCallout, QFont::DemiBold);
        const QFont lineFont = kitFont(Tokens::typeCaption);
        const QRect inner = rect().adjusted(12, 12, -12, -12);
        painter.setFont(titleFont);
        painter.setPen(Tokens::ink.resolve(this));
        const int titleHeight = QFontMetrics(titleFont).height();
        painter.drawText(QRect(inner.left(), inner.top(), inner.width(), titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setFont(lineFont);
        painter.setPen(Tokens::inkSecondary.resolve(this));
        const QFontMetrics lineMetrics(lineFont);
        painter.drawText(
            QRect(inner.left(), inner.top() + titleHeight + 3, inner.width(), lineMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            lineMetrics.elidedText(m_tagline, Qt::ElideRight, inner.width()));
    }

private:
    QString m_tagline;
};

// A multi-line editor on a rounded field with an accent ring; its placeholder shows while the
// text is empty.
QPlainTextEdit *recommendPromptEditor(const QString &placeholder, int minHeight,
                                      const QString &identifier)
{
    // The editor comes without parent or colours: the layout it is added to supplies the first and
    // applyColors() the second.
    auto *editor = new QPlainTextEdit;
    editor->setObjectName(identifier);
    editor->setPlaceholderText(placeholder);
    editor->setAccessibleName(placeholder);
    editor->setFont(kitFont(Tokens::typeBodyLarge));
    editor->setMinimumHeight(minHeight);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // field.
    editor->setTabChangesFocus(true);
    editor->setFrameShape(QFrame::NoFrame);
    editor->document()->setDocumentMargin(12);
    return editor;
}

// The colours are written into the sheet as text and do not follow the scheme by themselves.
// changeEvent() builds this string again and compares it to learn whether they are out of date.
QString recommendEditorStyle(const QWidget *widget)
{
    return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 16px; }")
        .arg(withAlpha(Tokens::canvas.resolve(widget), 0.7).name(QColor::HexArgb),
             Tokens::ink.resolve(widget).name(), Tokens::accent.resolve(widget).name());
}

PersonaFaceView *recommendAvatar(const AgentRecipe &persona, int size)
{
    // The face is decoration here: it takes neither focus nor clicks, which pass to the widget
    // beneath.
    auto *face = new PersonaFaceView(persona.avatar, size);
    face->setFace(persona.avatar, persona.colorHex);
    face->setFocusPolicy(Qt::NoFocus);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->setFixedSize(size, size);
    return face;
}

// The personas of a recommendation, lead first, in store order of ids; unknown ids left out.
QList<AgentRecipe> recommendedCast(const TeamRecommend::Recommendation &recommendation,
                                   const QList<AgentRecipe> &personas)
{
    // The order comes from the recommendation, and the personas serve only as a lookup. With lead
    // "b", members "c" and "x", and personas a, b and c, the result is b, c.
    QList<AgentRecipe> cast;
    for (const QString &id :
         QStringList {recommendation.leadRecipeId} + recommendation.memberRecipeIds) {
        for (const AgentRecipe &persona : personas) {
            if (persona.id == id) {
                cast.append(persona);
                break;
            }
        }
    }
    return cast;
}

} // namespace

// The rounded panel with its shadow.
class TeamRecommendOverlay::Panel final : public RecommendSurface
{
public:
    // At an alpha of 0.9 a little of the dimmed backdrop shows through the panel.
    explicit Panel(QWidget *parent)
        : RecommendSurface(Tokens::card, 0.9, 24, parent)
    { }
};

// Pointers to the widgets that later calls update. The widgets belong to their Qt parents, not to
// this struct, and the pointers are null until the build functions have run, so buildPanel() must
// come before applyColors() and refresh().
struct TeamRecommendOverlay::Parts
{
    TWText *eyebrow = nullptr;
    TWText *title = nullptr;
    QScrollArea *body = nullptr;
    QStackedWidget *steps = nullptr;
    // The purpose step.
    QHBoxLayout *leadRow = nullptr;
    PersonaFaceView *leadFace = nullptr;
    TWText *leadName = nullptr;
    QToolButton *changeLead = nullptr;
    QList<RecommendTypeCard *> types;
    QPlainTextEdit *purpose = nullptr;
    // The question step.
    PersonaFaceView *questionFace = nullptr;
    TWText *question = nullptr;
    RecommendSurface *bubble = nullptr;
    QPlainTextEdit *answer = nullptr;
    // The recommendations step.
    QWidget *cardsHost = nullptr;
    QGridLayout *cards = nullptr;
    // The recommendations the cards were last built from; refreshCards() compares against them.
    QList<TeamRecommend::Recommendation> shownCards;
    // The footer.
    QWidget *busyRow = nullptr;
    TWText *busyLine = nullptr;
    TWText *failure = nullptr;
    QWidget *hints = nullptr;
    TWText *hint = nullptr;
    TWText *degraded = nullptr;
    QAbstractButton *back = nullptr;
    QAbstractButton *cancel = nullptr;
    QAbstractButton *proceed = nullptr;
    QAbstractButton *recommend = nullptr;
    QAbstractButton *buildOwn = nullptr;
};

// The overlay is a child of the covered widget's window and not of the covered widget, because the
// blur and the disabling applied to that one would reach its children too.
TeamRecommendOverlay::TeamRecommendOverlay(TeamRecommendService &service,
                                           const PersonaReading &recipes, HelpLinks &help,
                                           Handlers handlers, QWidget *covered)
    : QWidget(covered ? covered->window() : nullptr)
    , m_service(service)
    , m_recipes(recipes)
    , m_help(help)
    , m_handlers(std::move(handlers))
    , m_covered(covered)
    , m_parts(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("teamRecommend"));
    setAccessibleName(QStringLiteral("Recommend a team"));
    setFocusPolicy(Qt::StrongFocus);
    // A child hidden explicitly stays hidden when its window is shown, so nothing appears before
    // present().
    hide();
    buildPanel();
    if (m_covered)
        m_covered->installEventFilter(this);
    // The order matters: the styles and refresh() both need the finished widgets, and the first
    // refresh() fills in the texts that were built empty.
    applyColors();
    connect(&m_service, &TeamRecommendService::changed, this, &TeamRecommendOverlay::refresh);
    refresh();
}

// Sets together the styles that carry colours as text. The constructor calls it once, and
// changeEvent() again when the colours differ.
void TeamRecommendOverlay::applyColors()
{
    const QString style = recommendEditorStyle(this);
    m_parts->purpose->setStyleSheet(style);
    m_parts->answer->setStyleSheet(style);
    // The menu arrow is hidden, so the button reads as a plain accent-coloured link.
    m_parts->changeLead->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; background: transparent; } "
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(Tokens::accent.resolve(this).name()));
}

TeamRecommendOverlay::~TeamRecommendOverlay()
{
    // Gives the covered widget back even when the overlay is destroyed without dismiss(). After a
    // dismiss() the blur is already gone and this changes nothing more.
    uncover();
}

void TeamRecommendOverlay::buildPanel()
{
    // Sits directly in the overlay without a layout; place() sets its geometry, which a layout
    // would otherwise overwrite.
    m_panel = new Panel(this);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 16);
    m_panel->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(buildHeader());

    Parts &p = *m_parts;
    // The pages must be added in the order of Step, because refresh() selects one by the step's
    // number.
    p.steps = new QStackedWidget;
    p.steps->addWidget(buildPurposeStep());
    p.steps->addWidget(buildQuestionStep());
    p.steps->addWidget(buildRecommendationsStep());
    p.body = new QScrollArea;
    p.body->setWidgetResizable(true);
    p.body->setFrameShape(QFrame::NoFrame);
    p.body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Beyond this height the step scrolls inside the panel, while header and footer stay in view.
    p.body->setMaximumHeight(640);
    p.body->setWidget(p.steps);
    p.body->viewport()->setAutoFillBackground(false);
    p.steps->setAutoFillBackground(false);
    column->addWidget(p.body, 1);
    column->addWidget(buildFooter());
}

QWidget *TeamRecommendOverlay::buildHeader()
{
    Parts &p = *m_parts;
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    p.eyebrow = new TWText(QString(), recommendEyebrowType, Tokens::accent);
    p.eyebrow->setTracking(2);
    p.title = new TWText(QString(), recommendTitleType, Tokens::ink);
    p.title->setWordWrap(true);
    texts->addWidget(p.eyebrow);
    texts->addWidget(p.title);
    row->addLayout(texts, 1);
    auto *close = new RecommendCloseButton;
    close->setObjectName(QStringLiteral("teamRecommend.close"));
    // The click is only reported. Taking the overlay away is left to a call of dismiss(), as it is
    // for Cancel, Escape and a click on the backdrop.
    connect(close, &QAbstractButton::clicked, this, [this] { m_handlers.onClose(); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *TeamRecommendOverlay::buildPurposeStep()
{
    Parts &p = *m_parts;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    p.leadRow = new QHBoxLayout;
    p.leadRow->setSpacing(8);
    // Starts with the current lead; refresh() sets the face again whenever the service changes,
    // and also fills the name, which is empty here.
    p.leadFace = recommendAvatar(m_service.lead(), 22);
    p.leadRow->addWidget(p.leadFace);
    p.leadName = new TWText(QString(), Tokens::typeCallout, Tokens::ink);
    p.leadName->setWeight(QFont::DemiBold);
    // The name and its phrase read as one line.
    auto *leadLine = new QHBoxLayout;
    leadLine->setSpacing(0);
    leadLine->addWidget(p.leadName);
    p.leadRow->addLayout(leadLine);
    leadLine->addWidget(new TWText(QStringLiteral(" leads the recommendation"), Tokens::typeCallout,
                                   Tokens::inkSecondary));
    p.leadRow->addStretch(1);
    p.changeLead = new QToolButton;
    p.changeLead->setObjectName(QStringLiteral("teamRecommend.changeLead"));
    p.changeLead->setText(QStringLiteral("Change lead"));
    p.changeLead->setPopupMode(QToolButton::InstantPopup);
    p.changeLead->setAutoRaise(true);
    p.changeLead->setFont(kitFont(Tokens::typeCaption));
    p.changeLead->setCursor(Qt::PointingHandCursor);
    // The menu starts empty and is filled by refreshLeadMenu(). InstantPopup opens it on a press,
    // so the button needs no click handler.
    p.changeLead->setMenu(new QMenu(p.changeLead));
    p.leadRow->addWidget(p.changeLead);
    column->addLayout(p.leadRow);

    auto *typeGrid = new QWidget;
    typeGrid->setAccessibleName(QStringLiteral("Team type"));
    auto *grid = new QGridLayout(typeGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int at = 0;
    for (TeamRecommend::PurposeType type : TeamRecommend::allPurposeTypes()) {
        auto *card = new RecommendTypeCard(type);
        // refresh() is called directly and not left to the service's signal. A click on the card
        // already chosen unchecks it, and setting the same type again need not signal a change;
        // without this call no card would be marked.
        connect(card, &QAbstractButton::clicked, this, [this, type] {
            m_service.setType(type);
            refresh();
        });
        p.types.append(card);
        // Four cards to a row: the sixth, at 5, goes to row 1, column 1. Equal stretch keeps the
        // columns evenly wide.
        grid->addWidget(card, at / 4, at % 4);
        grid->setColumnStretch(at % 4, 1);
        ++at;
    }
    column->addWidget(typeGrid);

    p.purpose = recommendPromptEditor(
        QStringLiteral("What should this team get done? One or two sentences is enough."), 96,
        QStringLiteral("teamRecommend.purpose"));
    // Lets eventFilter() see Return and Escape before the editor handles them.
    p.purpose->installEventFilter(this);
    // Connected to each edit, so the service holds the current text at all times and can judge
    // whether Continue is allowed.
    connect(p.purpose, &QPlainTextEdit::textChanged, this,
            [this] { m_service.setPurpose(m_parts->purpose->toPlainText()); });
    column->addWidget(p.purpose);
    column->addStretch(1);
    return page;
}

QWidget *TeamRecommendOverlay::buildQuestionStep()
{
    Parts &p = *m_parts;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    p.questionFace = recommendAvatar(m_service.lead(), 22);
    row->addWidget(p.questionFace, 0, Qt::AlignTop);
    p.bubble = new RecommendSurface(Tokens::cardRaised, 1.0, 16);
    p.bubble->setBubble(4);
    auto *inside = new QVBoxLayout(p.bubble);
    inside->setContentsMargins(12, 12, 12, 12);
    p.question = new TWText(QString(), Tokens::typeBodyLarge, Tokens::ink);
    p.question->setObjectName(QStringLiteral("teamRecommend.question"));
    p.question->setWordWrap(true);
    // The text wraps and can be selected with the mouse, so the question can be copied.
    p.question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(p.question);
    row->addWidget(p.bubble, 1);
    column->addLayout(row);
    p.answer = recommendPromptEditor(QStringLiteral("Your answer"), 88,
                                     QStringLiteral("teamRecommend.answer"));
    p.answer->installEventFilter(this);
    connect(p.answer, &QPlainTextEdit::textChanged, this,
            [this] { m_service.setAnswer(m_parts->answer->toPlainText()); });
    column->addWidget(p.answer);
    column->addStretch(1);
    return page;
}

QWidget *TeamRecommendOverlay::buildRecommendationsStep()
{
    Parts &p = *m_parts;
    // Only the empty grid is made here; refreshCards() fills it once there are recommendations.
    p.cardsHost = new QWidget;
    p.cards = new QGridLayout(p.cardsHost);
    p.cards->setContentsMargins(0, 0, 0, 0);
    p.cards->setHorizontalSpacing(16);
    p.cards->setVerticalSpacing(16);
    p.cards->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return p.cardsHost;
}

QWidget *TeamRecommendOverlay::buildFooter()
{
    Parts &p = *m_parts;
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // Busy row, failure and hints share this column. refresh() shows exactly one of them at a
    // time, so the footer has one line of status whatever the state.
    auto *status = new QVBoxLayout;
    status->setSpacing(0);
    p.busyRow = new QWidget;
    auto *busy = new QHBoxLayout(p.busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    busy->addWidget(new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent));
    p.busyLine = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary);
    busy->addWidget(p.busyLine);
    busy->addStretch(1);
    status->addWidget(p.busyRow);
    p.failure = new TWText(QString(), Tokens::typeCaption, Tokens::warning);
    p.failure->setObjectName(QStringLiteral("teamRecommend.failure"));
    p.failure->setWordWrap(true);
    status->addWidget(p.failure);
    p.hints = new QWidget;
    auto *hints = new QVBoxLayout(p.hints);
    hints->setContentsMargins(0, 0, 0, 0);
    hints->setSpacing(2);
    p.hint = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary);
    p.hint->setWordWrap(true);
    hints->addWidget(p.hint);
    p.degraded = new TWText(QStringLiteral("Answered by the local model."), Tokens::typeCaption,
                            Tokens::inkTertiary);
    hints->addWidget(p.degraded);
    // Placed inside the hints, so the link disappears with them while the service is busy or has
    // failed.
    if (QWidget *link = m_help.makeLink(HelpSurface::TeamsRecommend, std::nullopt, p.hints))
        hints->addWidget(link);
    status->addWidget(p.hints);
    row->addLayout(status, 1);
    row->addSpacing(12);

    const auto secondary = [this](const QString &text, const QString &name) {
        auto *button
            = new StepsTextButton(text, QString(), recommendButtonType, Tokens::inkSecondary);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    p.back = secondary(QStringLiteral("Back"), QStringLiteral("teamRecommend.back"));
    connect(p.back, &QAbstractButton::clicked, this, [this] { m_service.back(); });
    p.cancel = secondary(QStringLiteral("Cancel"), QStringLiteral("teamRecommend.cancel"));
    connect(p.cancel, &QAbstractButton::clicked, this, [this] { m_handlers.onClose(); });
    p.proceed = new RecommendButton(QStringLiteral("Continue"), true, false);
    p.proceed->setObjectName(QStringLiteral("teamRecommend.continue"));
    connect(p.proceed, &QAbstractButton::clicked, this, [this] { m_service.askQuestion(); });
    p.recommend = new RecommendButton(QStringLiteral("Get recommendations"), true, false);
    p.recommend->setObjectName(QStringLiteral("teamRecommend.recommend"));
    connect(p.recommend, &QAbstractButton::clicked, this, [this] { m_service.recommend(); });
    p.buildOwn
        = secondary(QStringLiteral("Build your own"), QStringLiteral("teamRecommend.buildOwn"));
    connect(p.buildOwn, &QAbstractButton::clicked, this, [this] { m_handlers.onBuildOwn(); });
    // Every button of every step is in the row from the start; refresh() picks those that fit the
    // step. The primary ones come after Back and Cancel and so stand to their right.
    for (QAbstractButton *button : {p.back, p.cancel, p.proceed, p.recommend, p.buildOwn})
        row->addWidget(button, 0, Qt::AlignVCenter);
    return footer;
}

// Copies the service's whole state into the widgets. It runs at construction, on each change and
// after a click on a type, so every part must tolerate being repeated with nothing new. place()
// comes last because the panel's height depends on the texts and visibility set before it.
void TeamRecommendOverlay::refresh()
{
    Parts &p = *m_parts;
    const Step step = m_service.step();
    const AgentRecipe lead = m_service.lead();
    p.eyebrow->setText(QStringLiteral("RECOMMEND A TEAM · %1 OF 3").arg(recommendStepNumber(step)));
    switch (step) {
    case Step::Purpose:
        p.title->setText(QStringLiteral("What is this team for?"));
        break;
    case Step::Question:
        p.title->setText(QStringLiteral("One question from ") + lead.name);
        break;
    case Step::Recommendations:
        p.title->setText(lead.name + QStringLiteral(" recommends three teams"));
        break;
    }
    p.steps->setCurrentIndex(static_cast<int>(step));

    p.leadFace->setFace(lead.avatar, lead.colorHex);
    p.questionFace->setFace(lead.avatar, lead.colorHex);
    p.leadName->setText(lead.name);
    refreshLeadMenu();
    // The cards were made in the order of allPurposeTypes(), so a card's position finds its type.
    for (int at = 0; at < p.types.size(); ++at)
        p.types.at(at)->setChecked(TeamRecommend::allPurposeTypes().at(at) == m_service.type());
    // Written only when different. While the user types, the service already holds the same text;
    // setting it again would move the cursor to the start, clear the undo history and fire
    // textChanged once more.
    if (p.purpose->toPlainText() != m_service.purpose())
        p.purpose->setPlainText(m_service.purpose());
    if (p.answer->toPlainText() != m_service.answer())
        p.answer->setPlainText(m_service.answer());
    p.question->setText(m_service.question().value_or(QString()));
    refreshCards();

    // Busy wins over failure, and failure over the hints, so an old failure is not shown while a
    // new request runs.
    const bool busy = m_service.busy();
    p.busyRow->setVisible(busy);
    p.busyLine->setText(step == Step::Purpose
                            ? lead.name + QStringLiteral(" is thinking of a question…")
                            : lead.name + QStringLiteral(" is putting teams together…"));
    p.failure->setVisible(!busy && m_service.failure());
    p.failure->setText(m_service.failure().value_or(QString()));
    p.hints->setVisible(!busy && !m_service.failure());
    p.hint->setText(step == Step::Purpose
                        ? QStringLiteral("The lead asks one follow-up before recommending.")
                        : step == Step::Question
                        ? QStringLiteral("Only the lead is asked. Nothing is posted to a room.")
                        : QStringLiteral("Pick one to open it with the cast filled in."));
    // The line sits inside the hints, so it is seen only when they are.
    p.degraded->setVisible(m_service.degraded());

    // This leaves Cancel and Continue on the purpose step, Back and Get recommendations on the
    // question, and Back and Build your own on the recommendations. Back is visible but disabled
    // while a request runs.
    p.back->setVisible(step != Step::Purpose);
    p.back->setEnabled(!busy);
    p.cancel->setVisible(step == Step::Purpose);
    p.proceed->setVisible(step == Step::Purpose);
    p.proceed->setEnabled(m_service.canAsk());
    p.recommend->setVisible(step == Step::Question);
    p.recommend->setEnabled(m_service.canRecommend());
    p.buildOwn->setVisible(step == Step::Recommendations);
    place();
}

// Offers the possible leads, and rebuilds the menu only when their ids, names or roles have
// changed. refresh() comes by on every keystroke that changes the service, and clearing the menu
// each time would delete actions for nothing.
void TeamRecommendOverlay::refreshLeadMenu()
{
    Parts &p = *m_parts;
    const QList<AgentRecipe> candidates = m_service.leadCandidates();
    // With a single candidate there is nothing to change to.
    p.changeLead->setVisible(candidates.size() >= 2);
    QMenu *menu = p.changeLead->menu();
    QStringList shown;
    for (const AgentRecipe &candidate : candidates)
        shown << candidate.id + QLatin1Char('\x1f') + candidate.name + QLatin1Char('\x1f')
                + candidate.role;
    if (menu->property("shown").toStringList() == shown)
        return;
    menu->setProperty("shown", shown);
    menu->clear();
    for (const AgentRecipe &candidate : candidates) {
        QAction *action = menu->addAction(
            literalButtonText(candidate.name + QStringLiteral(" — ") + candidate.role));
        // Copied for the handler, because `candidate` refers into a list that ends with this
        // function.
        const QString id = candidate.id;
        connect(action, &QAction::triggered, this, [this, id] { m_service.setLeadId(id); });
    }
}

// Builds the cards anew, but only when the recommendations differ from those on show; other
// changes of the service leave the existing cards and their focus alone.
void TeamRecommendOverlay::refreshCards()
{
    Parts &p = *m_parts;
    if (p.shownCards == m_service.recommendations())
        return;
    // A copy, so the comparison above still works once the service has replaced its own list.
    p.shownCards = m_service.recommendations();
    clearLayout(*p.cards, ClearedWidgets::DeleteNow);
    const QList<AgentRecipe> personas = m_recipes.allRecipes();
    int at = 0;
    for (const TeamRecommend::Recommendation &team : p.shownCards) {
        // The recommendation with id 0 is the one set apart: a raised opaque surface, accent ring
        // and chip, and the prominent button.
        const bool top = team.id == 0;
        auto *card
            = new RecommendSurface(top ? Tokens::cardRaised : Tokens::surface, top ? 1.0 : 0.7, 16);
        card->setLook(top ? Tokens::cardRaised : Tokens::surface, top ? 1.0 : 0.7, top);
        card->setMinimumWidth(280);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);

        auto *heading = new QHBoxLayout;
        heading->setSpacing(4);
        auto *name = new TWText(team.name, Tokens::typeBody, Tokens::ink);
        name->setWeight(QFont::DemiBold);
        name->setWordWrap(true);
        // At most two lines of a long name show.
        name->setMaximumHeight(2 * QFontMetrics(name->font()).lineSpacing());
        heading->addWidget(name, 1, Qt::AlignTop);
        if (!team.label.isEmpty()) {
            auto *chip = new TWText(team.label.toUpper(), recommendChipType,
                                    top ? Tokens::accent : Tokens::inkTertiary);
            chip->setTracking(0.6);
            chip->setContentsMargins(6, 2, 6, 2);
            // Read by eventFilter(), which draws the outline: 2 asks for the accent, 1 for the
            // hairline. A widget without the property reads as 0 and gets none.
            chip->setProperty("recommendChip", top ? 2 : 1);
            chip->installEventFilter(this);
            heading->addWidget(chip, 0, Qt::AlignTop);
        }
        column->addLayout(heading);

        auto *why = new TWText(team.why, Tokens::typeCallout, Tokens::inkSecondary);
        why->setWordWrap(true);
        column->addWidget(why);

        QStringList castNames;
        auto *castRows = new QVBoxLayout;
        castRows->setSpacing(6);
        for (const AgentRecipe &member : recommendedCast(team, personas)) {
            castNames << member.name;
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(recommendAvatar(member, 20));
            auto *memberName = new TWText(member.name, Tokens::typeCaption, Tokens::ink);
            memberName->setWeight(QFont::DemiBold);
            line->addWidget(memberName);
            auto *what = new TWText(
                QStringLiteral("· ")
                    + (member.id == team.leadRecipeId ? QStringLiteral("lead") : member.role),
                Tokens::typeCaption, Tokens::inkTertiary);
            // A long role is cut on its line instead of widening the card.
            what->setElided(true);
            line->addWidget(what, 1);
            castRows->addLayout(line);
        }
        column->addLayout(castRows);
        // Takes up the spare height, so the buttons of cards in the same row line up at the
        // bottom.
        column->addStretch(1);

        auto *use = new RecommendButton(QStringLiteral("Use this team"), top, true);
        use->setObjectName(QStringLiteral("teamRecommend.use.") + QString::number(team.id));
        use->setToolTip(plainToolTip(QStringLiteral("Create ") + team.name
                                     + QStringLiteral(" with this cast and open it")));
        // A copy, because `team` refers into shownCards, which the next set of recommendations
        // replaces.
        const TeamRecommend::Recommendation chosen = team;
        connect(use, &QAbstractButton::clicked, this, [this, chosen] {
            m_handlers.onUse(chosen.name, chosen.leadRecipeId, chosen.memberRecipeIds);
        });
        column->addWidget(use);
        card->setAccessibleName(team.name + QStringLiteral(". ")
                                + castNames.join(QStringLiteral(", ")) + QStringLiteral("."));
        // Three cards to a row: a fourth, at 3, would start row 1 at column 0.
        p.cards->addWidget(card, at / 3, at % 3);
        p.cards->setColumnStretch(at % 3, 1);
        ++at;
    }
}

// Clicks the current step's action on behalf of the Return key and says whether it did. Continue
// and Get recommendations belong to different steps, so at most one is visible; on the last step,
// or while the action is disabled, the answer is false and the key keeps its normal meaning.
bool TeamRecommendOverlay::pressPrimary()
{
    Parts &p = *m_parts;
    for (QAbstractButton *button : {p.proceed, p.recommend}) {
        if (button->isVisibleTo(this) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

// Covering and placing come before show(), so the first frame already has the blur and the right
// geometry. The focus is set after it, on the purpose field, ready for typing.
void TeamRecommendOverlay::present()
{
    cover();
    place();
    show();
    raise();
    m_parts->purpose->setFocus();
    // With reduced motion the overlay is simply there, with no opacity effect at all.
    if (reduceMotion(this))
        return;
    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0);
    setGraphicsEffect(opacity);
    m_fade = new QPropertyAnimation(opacity, "opacity", this);
    m_fade->setDuration(fadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The effect is needed only during the fade; taking it off lets the overlay paint directly
        // again. During a dismissal the effect in place belongs to the fade-out and must stay.
        if (!m_dismissing)
            setGraphicsEffect(nullptr);
    });
    m_fade->start();
}

// Uncovers, fades out and deletes the overlay. Further calls do nothing, so a second close during
// the fade starts no second one. Deletion is deferred through deleteLater(), which allows a call
// from one of the overlay's own handlers; the pointer must not be kept afterwards.
void TeamRecommendOverlay::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    // Done before the fade, so the widget beneath can be used again at once.
    uncover();
    // An overlay that is not visible has nothing to fade, so it goes the direct way too.
    if (reduceMotion(this) || !isVisible()) {
        hide();
        deleteLater();
        return;
    }
    // A fade-in may still be running on the old effect, which setGraphicsEffect() below deletes.
    // Stopping it early emits no finished signal.
    if (m_fade)
        m_fade->stop();
    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(1);
    setGraphicsEffect(opacity);
    m_fade = new QPropertyAnimation(opacity, "opacity", this);
    m_fade->setDuration(fadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    m_fade->start();
}

// Blurs and disables the covered widget. An existing m_blur means it is covered already, so a
// repeated call changes nothing.
void TeamRecommendOverlay::cover()
{
    if (!m_covered || m_blur)
        return;
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(blurRadius);
    // The covered widget takes ownership of the blur; m_blur only remembers which effect is this
    // overlay's.
    m_covered->setGraphicsEffect(blur);
    m_blur = blur;
    m_covered->setEnabled(false);
}

void TeamRecommendOverlay::uncover()
{
    if (!m_covered)
        return;
    // Removes only the blur that cover() installed; if another effect has taken its place since,
    // that one stays.
    if (m_blur && m_covered->graphicsEffect() == m_blur)
        m_covered->setGraphicsEffect(nullptr);
    m_blur = nullptr;
    m_covered->setEnabled(true);
}

// Lays the overlay exactly over the covered widget and centres the panel in it. refresh(),
// present() and the covered widget's moves and resizes call it, so it must cope with an animation
// already under way.
void TeamRecommendOverlay::place()
{
    // The covered widget may sit deep inside the window, so its corner is mapped into the
    // coordinates of the overlay's parent.
    if (m_covered && parentWidget())
        setGeometry(QRect(m_covered->mapTo(parentWidget(), QPoint(0, 0)), m_covered->size()));
    const int widest = m_service.step() == Step::Recommendations ? widePanelWidth : panelWidth;
    // Leaves 24 pixels free at each side. If the widest allowed were 600, an overlay of 500 would
    // give a panel of 452 at x 24, and one of 1000 a panel of 600 at x 200. Below 48 pixels the
    // result is 0, not negative.
    const int width = qMax(0, qMin(widest, this->width() - 48));
    // The panel is as high as its content asks for, within the same margin; what does not fit
    // scrolls in the body.
    const int height = qMin(m_panel->sizeHint().height(), qMax(0, this->height() - 48));
    const QRect target((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    // False on the very first call, when no step has been placed yet, so the panel does not ease
    // in from nowhere.
    const bool stepChanged = m_placedStep && *m_placedStep != m_service.step();
    m_placedStep = m_service.step();
    if (m_resize && m_resize->state() == QAbstractAnimation::Running) {
        // A running ease towards the same target is left to finish. For another target it is
        // stopped, and below either a new one starts, if the step changed as well, or the panel
        // jumps to its place.
        if (m_resize->endValue().toRect() == target)
            return;
        m_resize->stop();
    }
    // A new step eases the panel to its new size.
    if (stepChanged && isVisible() && !reduceMotion(this) && m_panel->geometry() != target) {
        // Made on first use and kept; later eases only set new start and end values.
        if (!m_resize) {
            m_resize = new QPropertyAnimation(m_panel, "geometry", this);
            m_resize->setDuration(Tokens::motionStandard.duration.count());
            m_resize->setEasingCurve(Tokens::motionStandard.curve);
        }
        m_resize->setStartValue(m_panel->geometry());
        m_resize->setEndValue(target);
        m_resize->start();
        return;
    }
    m_panel->setGeometry(target);
}

// Serves three kinds of watched object: the chips, for their outline; the covered widget, for its
// geometry; and the two editors, for their keys. Only keys that were acted on are swallowed.
bool TeamRecommendOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (const int chip = watched->property("recommendChip").toInt();
        chip && event->type() == QEvent::Paint) {
        // The chip's outline, in the scheme's colours, under its text.
        auto *label = static_cast<QWidget *>(watched);
        QPainter painter(label);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(chip == 2 ? withAlpha(Tokens::accent.resolve(label), 0.6)
                                      : Tokens::hairline.resolve(label),
                            1));
        painter.drawRoundedRect(QRectF(label->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    // The covered widget is no parent of the overlay, so its moves and resizes have to be followed
    // by hand.
    if (watched == m_covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    const Parts &p = *m_parts;
    if ((watched == p.purpose || watched == p.answer) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return without Shift, from either key, triggers the action. With Shift, or when
        // pressPrimary() finds nothing to press, the event goes on to the editor and starts a new
        // line.
        const bool plainReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier);
        if (plainReturn && pressPrimary())
            return true;
        if (key->key() == Qt::Key_Escape) {
            m_handlers.onClose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Covers Return and Escape while the focus is on the overlay or on a child that leaves the key
// unhandled; the editors' keys are caught earlier, in eventFilter(). Shift makes no difference
// here, as there is no text to break.
void TeamRecommendOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_handlers.onClose();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && pressPrimary())
        return;
    QWidget::keyPressEvent(event);
}

void TeamRecommendOverlay::mousePressEvent(QMouseEvent *event)
{
    // The backdrop: a click outside the panel closes.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        m_handlers.onClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TeamRecommendOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Dims the blurred widget with the canvas colour; at 0.62 it stays faintly visible.
    painter.fillRect(rect(), withAlpha(Tokens::canvas.resolve(this), 0.62));
}

void TeamRecommendOverlay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Comparing one editor is enough, because applyColors() sets all the styles together. The
        // test avoids setting identical sheets again, which would make Qt restyle the widgets for
        // nothing.
        if (m_parts->purpose->styleSheet() != recommendEditorStyle(this))
            applyColors();
    }
    QWidget::changeEvent(event);
}
