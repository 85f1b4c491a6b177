/*
 * Supplies the building blocks of the settings screens: panes with a header, labelled groups, rows
 * with a control, a disclosure, a switch, a scope chip and tinted buttons. Containers lay out
 * their fixed parts in the constructor and keep an inner column, to which addContent and addWidget
 * append later. Ownership follows Qt parents: a widget handed over is adopted when it is placed.
 * Painted parts resolve their colour tokens on each paint, while tinted buttons need TintFollower
 * to renew their style sheet when the palette changes.
 */
#include "settings_primitives.h"

#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Follows the scheme: a tinted button's colours are set again whenever the palette it inherits
// changes. Only the roles it tints are its own; the rest still come from its parent.
class TintFollower final : public QObject
{
public:
    // The button is the parent, so the follower dies with it and m_button never dangles.
    TintFollower(QAbstractButton *button, DynamicColor tint, bool prominent)
        : QObject(button)
        , m_button(button)
        , m_tint(std::move(tint))
        , m_prominent(prominent)
    {
        button->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // A new parent can bring another scheme, so it counts like a palette change. Setting a
        // style sheet can itself send a palette change to the button; m_applying keeps that from
        // calling apply again from within apply.
        if ((type == QEvent::PaletteChange || type == QEvent::ParentChange) && !m_applying)
            apply();
        // Only observes: the button still handles the event.
        return false;
    }

private:
    void apply()
    {
        m_applying = true;
        QWidget *parent = m_button->parentWidget();
        // The scheme is read from the parent because the sheet set below changes the button's own
        // look but not its parent's. A button without a parent has only itself to go by.
        const ColorScheme scheme = schemeOf(parent ? parent : m_button);
        // In the kit's own looks, whose fill is known: the style draws a gradient of its own over
        // a palette's button colour, under which a white label was all but gone and a tinted one
        // stood too close to it.
        const auto *push = qobject_cast<const QPushButton *>(m_button);
        // Prominent wins over flat. Flatness is read on each apply, so a later setFlat shows only
        // after the next palette or parent change.
        const KitButtonLook look = m_prominent ? KitButtonLook::Filled
            : push && push->isFlat()           ? KitButtonLook::Borderless
                                               : KitButtonLook::Bordered;
        const QString sheet = kitButtonStyle(look, m_tint, scheme);
        // An unchanged sheet is not set again, which spares the button a needless restyle.
        if (m_button->styleSheet() != sheet)
            m_button->setStyleSheet(sheet);
        m_applying = false;
    }

    QAbstractButton *m_button;
    DynamicColor m_tint;
    bool m_prominent;
    bool m_applying = false;
};

// The disclosure's whole-row button: its label is the row laid out inside it.
class RowButton final : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    // Takes the size of the row inside; without a layout the size is invalid, meaning no
    // preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves this pure virtual, so it has to be defined; the labels and chevron
    // inside paint themselves.
    void paintEvent(QPaintEvent *) override { }
};

// The owner must not have a layout yet, since a widget holds just one. Margins are cleared because
// the style would otherwise add its own, and nested columns would drift inwards.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

namespace {

// A 1 px line in the hairline colour of the scheme it is drawn in.
class Hairline final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace

QWidget *makeSettingsDivider(QWidget *parent)
{
    auto *line = new Hairline(parent);
    line->setObjectName(QStringLiteral("settings.divider"));
    // The painted line fills the whole widget, so this height is the line's thickness.
    line->setFixedHeight(1);
    return line;
}

TWText *makeSettingsText(const QString &text, const TypeToken &type, const DynamicColor &color,
                         QWidget *parent)
{
    auto *label = new TWText(text, type, color, parent);
    label->setWordWrap(true);
    return label;
}

void tintSettingsButton(QAbstractButton *button, const DynamicColor &tint, bool prominent)
{
    // Not leaked: the follower belongs to the button. Call this once per button, as a second call
    // adds another follower that sets a sheet of its own.
    new TintFollower(button, tint, prominent);
}

SettingsScopeChip::SettingsScopeChip(SettingsScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("settings.scopeChip"));
    setFont(kitFont(Tokens::typeCaption));
    // The label is painted rather than held in a child widget, so assistive tools need it given
    // here.
    setAccessibleName(QStringLiteral("Affects ") + label(scope));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsScopeChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // Across: 8 padding, 10 glyph, 4 gap, the text, 8 padding. A 40 px label gives 70. paintEvent
    // repeats these numbers, so change both together.
    return {8 + 10 + 4 + fm.horizontalAdvance(label(m_scope)) + 8, fm.height() + 6};
}

void SettingsScopeChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the 1 px outline on whole pixels and inside the widget. At a
    // height of 20 the frame is 19 high and the radius 9.5, which makes the ends fully round.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = frame.height() / 2;
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.setBrush(Tokens::surface.resolve(this));
    p.drawRoundedRect(frame, radius, radius);
    const QColor ink = Tokens::inkSecondary.resolve(this);
    const QRect glyph(8, (height() - 10) / 2, 10, 10);
    p.drawPixmap(glyph, kitIconPixmap(symbolName(m_scope), 10, ink, devicePixelRatioF()));
    p.setPen(ink);
    // The text starts at 22, just after the glyph and its gap, and ends 8 short of the right edge,
    // as sizeHint allows for.
    p.drawText(rect().adjusted(8 + 10 + 4, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               label(m_scope));
}

SettingsPane::SettingsPane(const Header &header, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.pane"));
    auto *outer = column(this, 0);
    // Has no parent yet: the scroll area or the pane itself adopts it at the end, depending on
    // header.scrolls.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("settings.paneBody"));
    auto *body = column(m_body, 24);

    auto *head = new QWidget(m_body);
    auto *headLayout = column(head, 8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *title = new TWText(header.title, Tokens::typeTitle3, Tokens::ink, head);
    title->setObjectName(QStringLiteral("settings.paneTitle"));
    titleRow->addWidget(title);
    // Without a scope no chip is made and m_chip is not assigned here.
    if (header.scope) {
        m_chip = new SettingsScopeChip(*header.scope, head);
        titleRow->addWidget(m_chip);
    }
    titleRow->addStretch();
    headLayout->addLayout(titleRow);
    if (header.summary) {
        auto *summary
            = makeSettingsText(*header.summary, Tokens::typeBody, Tokens::inkSecondary, head);
        summary->setObjectName(QStringLiteral("settings.paneSummary"));
        headLayout->addWidget(summary);
    }
    if (header.signal)
        headLayout->addWidget(new TWPrivacySignalView(*header.signal, head), 0, Qt::AlignLeft);
    body->addWidget(head);

    auto *content = new QWidget(m_body);
    m_content = column(content, 24);
    // A pane that does not scroll gives its content the height (a list scrolling by itself).
    body->addWidget(content, header.scrolls ? 0 : 1);
    // Takes up the spare height when the content is shorter than the viewport, so the header and
    // content stay at the top instead of spreading out.
    if (header.scrolls)
        body->addStretch();

    if (header.scrolls) {
        // The rows and cards stand clear of the scroll bar beside them.
        body->setContentsMargins(0, 0, scrollBarClearance, 0);
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("settings.paneScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // Lets the body follow the viewport's width, so long text wraps; with the horizontal bar
        // off, anything wider would be cut.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_body->setAutoFillBackground(false);
        // Comes after the body's layout is filled, which QScrollArea requires to show it properly.
        // It also hands the body over to the scroll area.
        m_scroll->setWidget(m_body);
        outer->addWidget(m_scroll);
    } else {
        m_body->setParent(this);
        outer->addWidget(m_body);
    }
}

void SettingsPane::addContent(QWidget *widget)
{
    // Goes into the inner column, so later additions still land below the header and above the
    // closing stretch.
    m_content->addWidget(widget);
}

SettingsGroup::SettingsGroup(const Options &options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.group"));
    setAccessibleName(options.label);
    auto *layout = column(this, 8);
    if (options.danger) {
        // Extra room above a danger group, set on the widget since column() cleared the layout's
        // own margins.
        setContentsMargins(0, 12, 0, 0);
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        auto *triangle = new TWSymbolView(QStringLiteral("exclamationmark.triangle"), 10, this);
        triangle->setColor(Tokens::danger);
        header->addWidget(triangle);
        header->addWidget(new TWSectionLabel(options.label, this));
        header->addStretch();
        layout->addLayout(header);
    } else {
        layout->addWidget(new TWSectionLabel(options.label, this));
    }
    // Rows get a layout of their own, so those added later still come before the footnote.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    layout->addLayout(m_rows);
    if (options.footnote) {
        m_footnote
            = makeSettingsText(*options.footnote, Tokens::typeCaption, Tokens::inkSecondary, this);
        m_footnote->setObjectName(QStringLiteral("settings.groupFootnote"));
        layout->addWidget(m_footnote);
    }
    // Only an ordinary group places and adopts the help widget; a danger group leaves it alone.
    if (options.footnoteHelp && !options.danger) {
        options.footnoteHelp->setParent(this);
        layout->addWidget(options.footnoteHelp, 0, Qt::AlignLeft);
    }
}

void SettingsGroup::addWidget(QWidget *widget)
{
    m_rows->addWidget(widget);
}

SettingsGroup *makeSettingsDangerGroup(const QString &label, const std::optional<QString> &footnote,
                                       QWidget *parent)
{
    return new SettingsGroup({label, footnote, nullptr, true}, parent);
}

SettingsRow::SettingsRow(const QString &title, const std::optional<QString> &description,
                         bool showsDivider, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_control(control)
{
    setObjectName(QStringLiteral("settings.row"));
    setAccessibleName(title);
    auto *layout = column(this, 0);
    m_divider = makeSettingsDivider(this);
    // The divider exists even when hidden, so setShowsDivider can switch it at any time.
    m_divider->setVisible(showsDivider);
    layout->addWidget(m_divider);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(16);
    auto *text = new QWidget(this);
    auto *textColumn = column(text, 2);
    m_title = new TWText(title, Tokens::typeBody, Tokens::ink, text);
    m_title->setWordWrap(true);
    textColumn->addWidget(m_title);
    m_description = makeSettingsText(description.value_or(QString()), Tokens::typeCaption,
                                     Tokens::inkSecondary, text);
    // Only a missing description hides the label; an empty string still counts as one and leaves
    // it visible.
    m_description->setVisible(description.has_value());
    textColumn->addWidget(m_description);
    line->addWidget(text, 1, Qt::AlignTop);
    // A row may have no control. One that is given keeps its own size while the text, with the
    // stretch, takes the remaining width.
    if (control) {
        control->setParent(this);
        control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(control, 0, Qt::AlignTop);
    }
    layout->addLayout(line);
}

void SettingsRow::setShowsDivider(bool shows)
{
    m_divider->setVisible(shows);
}

void SettingsRow::setDescription(const QString &description)
{
    m_description->setText(description);
    // Needed for a row made without a description, whose label started out hidden. Setting an
    // empty text does not hide it again.
    m_description->setVisible(true);
}

namespace {

// Made without a parent because it runs before the row's base is constructed; SettingsRow adopts
// the label as its control.
TWText *valueText(const QString &value, bool monospaced)
{
    auto *label
        = new TWText(value, monospaced ? Tokens::typeMono : Tokens::typeBody, Tokens::inkSecondary);
    label->setObjectName(QStringLiteral("settings.value"));
    // Lets a value be selected with the mouse and copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

} // namespace

SettingsValueRow::SettingsValueRow(const QString &title, const std::optional<QString> &description,
                                   const QString &value, bool monospaced, bool showsDivider,
                                   QWidget *parent)
    : SettingsRow(title, description, showsDivider, valueText(value, monospaced), parent)
{ }

void SettingsValueRow::setValue(const QString &value)
{
    valueLabel()->setText(value);
    // The row gave the label a fixed size policy; this fits it to the new text at once, without
    // waiting for the next layout pass.
    control()->adjustSize();
}

QLabel *SettingsValueRow::valueLabel() const
{
    // The cast holds because the constructor always passes the label from valueText as the
    // control.
    return static_cast<QLabel *>(control());
}

SettingsDisclosure::SettingsDisclosure(const QString &title,
                                       const std::optional<QString> &description,
                                       bool startsExpanded, ContentBuilder content, QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(content))
{
    setObjectName(QStringLiteral("settings.disclosure"));
    m_layout = column(this, 0);
    m_layout->addWidget(makeSettingsDivider(this));
    auto *button = new RowButton(this);
    button->setObjectName(QStringLiteral("settings.disclosureToggle"));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(16);
    auto *text = new QWidget(button);
    // The text and the chevron lie on top of the button; letting the mouse through makes a click
    // on them reach it.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *textColumn = column(text, 2);
    textColumn->addWidget(new TWText(title, Tokens::typeBody, Tokens::ink, text));
    if (description)
        textColumn->addWidget(
            makeSettingsText(*description, Tokens::typeCaption, Tokens::inkSecondary, text));
    line->addWidget(text, 1, Qt::AlignTop);
    m_chevron = new TWSymbolView(QStringLiteral("chevron.right"), 12, button);
    m_chevron->setColor(Tokens::inkTertiary);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_chevron, 0, Qt::AlignTop);
    m_toggle = button;
    m_layout->addWidget(button);
    // Connected before the initial check below, so starting expanded takes the same path as a
    // click, and the builder then runs inside this constructor.
    connect(button, &QAbstractButton::toggled, this, [this](bool on) { setExpanded(on); });
    if (startsExpanded)
        button->setChecked(true);
}

void SettingsDisclosure::setExpanded(bool expanded)
{
    // Asking for the state it is already in does nothing, so the content is not built twice.
    if (expanded == isExpanded())
        return;
    m_chevron->setSymbol(expanded ? QStringLiteral("chevron.down")
                                  : QStringLiteral("chevron.right"));
    if (expanded) {
        // Content is built afresh at each opening, so nothing is created for a disclosure that
        // stays closed.
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("settings.disclosureContent"));
        auto *layout = column(m_content, 12);
        layout->setContentsMargins(0, 0, 0, 12);
        // The builder may return null, which leaves the content area empty.
        if (QWidget *built = m_builder(m_content))
            layout->addWidget(built);
        m_layout->addWidget(m_content);
    } else {
        // Closing destroys the content at once: state not stored elsewhere is lost, and pointers
        // into it must not be kept across a close.
        delete m_content;
        m_content = nullptr;
    }
}

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // Makes QAbstractButton flip the state on a click and repaint, so only the drawing is left to
    // do here.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const
{
    return {38, 22};
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = isChecked() ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this);
    // Disabled, the track is faded but keeps its on or off colour, so the state can still be read.
    if (!isEnabled())
        fill.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 38 by 22 the track runs from 1 to 37 across and is 20 high, so the knob is 16 wide. It
    // sits at x = 3 when off and at 37 - 2 - 16 = 19 when on, always 2 px inside the track.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(QColor(isEnabled() ? Qt::white : QColor(235, 235, 235)));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
