/*
 * Shows the centre's current request as a card over a dimmed window. The host of a window compares
 * the request's target with its own id whenever the request or the focused window changes, and
 * builds or removes a scrim to suit. The scrim centres the card, paints the shadow and handles
 * clicks outside it; the card builds its controls from the spec and turns buttons and keys into
 * actions. Ending a dialog goes through the centre, whose change signal brings the host back to
 * remove the scrim.
 */
#include "ui/kit/dialog_host.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/controls.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

// Fill and border are written with their alpha; the enabled text colour is written as plain RGB,
// so any transparency in it is dropped.
QString dialogButtonStyle(const QColor &fill, const QColor &text, const QColor &border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 6px; padding: 5px 12px; }"
                          "QPushButton:disabled { background: %4; color: %5; }")
        .arg(fill.name(QColor::HexArgb), text.name(), border.name(QColor::HexArgb),
             withAlpha(fill, 0.45).name(QColor::HexArgb),
             withAlpha(text, 0.7).name(QColor::HexArgb));
}

namespace {

// One pass of a box blur along a line of an alpha mask (`step` apart); the mask's padding is
// transparent, so the window may run past both ends.
void boxBlurLine(uchar *line, int length, qsizetype step, int half, std::vector<uchar> &scratch)
{
    // The line is overwritten in place while the running sum still needs the old values, so they
    // are read from a copy. The caller passes the buffer in so that it is reused between lines.
    scratch.resize(length);
    for (int i = 0; i < length; ++i)
        scratch[i] = line[i * step];
    const int window = 2 * half + 1;
    int sum = 0;
    for (int i = 0; i < qMin(half, length); ++i)
        sum += scratch[i];
    for (int i = 0; i < length; ++i) {
        if (i + half < length)
            sum += scratch[i + half];
        line[i * step] = uchar(sum / window);
        if (i - half >= 0)
            sum -= scratch[i - half];
    }
}

// The card's rounded shape blurred by `radius` (three box passes come close to a Gaussian) and
// filled with `color`, padded by twice the radius on every side.
QImage blurredShadow(QSize size, qreal cornerRadius, int radius, const QColor &color)
{
    // Three passes spread the shape by at most three times `half`. A radius of 30 gives half 15,
    // so 45 px of spread inside 60 px of padding, and the shadow fades out before the image ends.
    const int pad = 2 * radius;
    QImage mask(size + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's bytes are edited directly.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), QSizeF(size)), cornerRadius, cornerRadius);
    }
    const int half = qMax(1, radius / 2);
    std::vector<uchar> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height(); ++y)
            boxBlurLine(mask.scanLine(y), mask.width(), 1, half, scratch);
        // Neighbours in a column are bytesPerLine apart, not width, because QImage pads its rows
        // to a multiple of four bytes.
        for (int x = 0; x < mask.width(); ++x)
            boxBlurLine(mask.bits() + x, mask.height(), mask.bytesPerLine(), half, scratch);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    QPainter p(&shadow);
    // DestinationIn keeps the flat colour only as far as the mask is opaque, which turns the
    // blurred alpha into a coloured shadow.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return shadow;
}

// A pill with a person's avatar and name. The factory may return no avatar, and the chip then
// holds the name alone.
class PersonChip : public QWidget
{
public:
    PersonChip(const TWDialogSpec::Person &person, const DialogAvatarFactory &avatars,
               QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 3, 9, 3);
        row->setSpacing(6);
        if (QWidget *avatar = avatars(person, 16, this))
            row->addWidget(avatar);
        row->addWidget(new TWText(person.name, Tokens::typeCaption, Tokens::inkSecondary, this));
        setAccessibleName(person.name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Tokens::card.resolve(this));
        p.setPen(QPen(Tokens::hairline.resolve(this), 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

} // namespace

TWDialogCard::TWDialogCard(const TWDialogSpec &spec, Required<void()> dismiss, HelpLinks &help,
                           const DialogAvatarFactory &avatars, QWidget *parent)
    : QFrame(parent)
    , m_spec(spec)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(dialogID(spec.key, QStringLiteral("card")));
    setAccessibleName(spec.title);
    // Without a text field the card itself takes the focus, and its keyPressEvent then receives
    // Escape and Return.
    setFocusPolicy(Qt::StrongFocus);
    // TWDialogScrim::placeCard uses the same 440 when it measures and centres the card, so the two
    // must change together.
    setFixedWidth(440);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(24);
    auto *symbolBox = new QVBoxLayout;
    symbolBox->setContentsMargins(2, 2, 2, 0);
    auto *symbol = new TWSymbolView(spec.symbol, 52, this);
    symbol->setColor(dialogKindColor(spec.kind));
    symbolBox->addWidget(symbol);
    symbolBox->addStretch(1);
    header->addLayout(symbolBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    if (spec.scope) {
        auto *scope
            = new TWText(spec.scope->toUpper(), Tokens::typeBadge, Tokens::inkTertiary, this);
        scope->setTracking(1.1);
        scope->setElided(true);
        texts->addWidget(scope);
        texts->addSpacing(6);
    }
    auto *title = new TWText(spec.title, Tokens::typeHeadline, Tokens::ink, this);
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addSpacing(8);
    auto *body = new TWText(spec.body, Tokens::typeCallout, Tokens::inkSecondary, this);
    body->setWordWrap(true);
    texts->addWidget(body);
    if (!spec.who.isEmpty()) {
        texts->addSpacing(16);
        auto *people = new QWidget(this);
        auto *flow = new FlowLayout(6, 5, people);
        for (const auto &person : spec.who)
            flow->addWidget(new PersonChip(person, avatars, people));
        texts->addWidget(people);
    }
    if (spec.entry) {
        texts->addSpacing(12);
        m_field = new QLineEdit(this);
        m_field->setObjectName(dialogID(spec.key, QStringLiteral("field")));
        m_field->setPlaceholderText(spec.entry->placeholder);
        m_field->setAccessibleName(spec.entry->placeholder);
        m_field->setText(spec.entry->initial);
        m_field->setFont(kitFont(Tokens::typeBody));
        // Connected after the initial text is set, since the handler uses m_primary, which is
        // created further down. The button's first state is set where it is made.
        connect(m_field, &QLineEdit::textChanged, this,
                [this] { m_primary->setEnabled(canSubmit()); });
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            if (canSubmit())
                submitPrimary();
        });
        texts->addWidget(m_field);
    }
    header->addLayout(texts, 1);
    column->addLayout(header);

    column->addSpacing(24);
    m_divider = new QFrame(this);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);
    column->addSpacing(16);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (spec.help) {
        if (QWidget *link = help.makeLink(*spec.help, std::nullopt, this))
            buttons->addWidget(link);
    }
    buttons->addStretch(1);
    buttons->addSpacing(12);
    const QFont buttonFont = kitFont(Tokens::typeCallout, QFont::Medium);
    if (spec.cancelTitle) {
        auto *cancel = new QPushButton(*spec.cancelTitle, this);
        m_cancel = cancel;
        cancel->setObjectName(dialogID(spec.key, QStringLiteral("cancel")));
        cancel->setFont(buttonFont);
        cancel->setFlat(true);
        // With auto-default off, Return does not click the focused button; it is left to the
        // card's keyPressEvent. The other two buttons are set the same way.
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
        buttons->addWidget(cancel);
    }
    if (spec.secondary) {
        auto *secondary = new QPushButton(spec.secondary->title, this);
        m_secondary = secondary;
        secondary->setObjectName(dialogID(spec.key, QStringLiteral("secondary")));
        secondary->setFont(buttonFont);
        secondary->setAutoDefault(false);
        // Uses the card's own copy of the spec, because the constructor's argument may be gone by
        // the time of the click.
        connect(secondary, &QPushButton::clicked, this, [this] { runAction(*m_spec.secondary); });
        buttons->addWidget(secondary);
    }
    m_primary = new QPushButton(spec.primary.title, this);
    m_primary->setObjectName(dialogID(spec.key, QStringLiteral("primary")));
    m_primary->setFont(buttonFont);
    m_primary->setAutoDefault(false);
    m_primary->setEnabled(canSubmit());
    connect(m_primary, &QPushButton::clicked, this, [this] { submitPrimary(); });
    buttons->addWidget(m_primary);
    column->addLayout(buttons);
    // Comes last because applyColors uses m_divider and m_primary without checking them, while the
    // optional controls are tested for null.
    applyColors();
}

void TWDialogCard::applyColors()
{
    // Style sheets hold resolved colours: they are set again whenever the scheme changes.
    if (m_field)
        m_field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 12px; padding: 8px 10px; }"
                           "QLineEdit:focus { border-color: %4; }")
                .arg(Tokens::card.resolve(this).name(), Tokens::ink.resolve(this).name(),
                     Tokens::fieldEdge.resolve(this).name(), Tokens::accent.resolve(this).name()));
    m_divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(Tokens::hairline.resolve(this).name()));
    if (m_cancel)
        m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none;"
                                               " padding: 6px 10px; background: transparent; }")
                                    .arg(Tokens::inkSecondary.resolve(this).name()));
    const ColorScheme scheme = schemeOf(this);
    if (m_secondary)
        m_secondary->setStyleSheet(kitButtonStyle(KitButtonLook::Bordered, Tokens::ink, scheme));
    m_primary->setStyleSheet(
        kitButtonStyle(KitButtonLook::Filled, dialogPrimaryTint(m_spec.kind), scheme));
    update();
}

// A change of palette resolves the colour tokens again, so an open dialog follows a switch of
// scheme.
void TWDialogCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

bool TWDialogCard::canSubmit() const
{
    // The order matters: m_field exists only when the spec has an entry, and the first test stops
    // before it is touched. Where blanks are not accepted, a text of two spaces trims to nothing
    // and cannot be submitted.
    return !m_spec.entry || m_spec.entry->acceptsBlank || !dialogTrimmed(m_field->text()).isEmpty();
}

void TWDialogCard::focusInitially()
{
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TWDialogCard::submitPrimary()
{
    if (!canSubmit())
        return;
    runAction(m_spec.primary);
}

void TWDialogCard::runAction(const TWDialogSpec::Action &action)
{
    // Read before the dialog ends, while the field is still there. A card without a field passes
    // an empty string.
    const QString typed = m_field ? m_field->text() : QString();
    // Only an entry that asks for untrimmed text gets it as typed; otherwise " Ann " arrives as
    // "Ann".
    const QString text = m_spec.entry && !m_spec.entry->trimmed ? typed : dialogTrimmed(typed);
    const auto perform = action.perform; // the card may be gone once the dialog has ended
    // Ending the dialog first leaves the centre's slot empty, so an action may post a follow-up
    // dialog. In the reverse order the dismissal would close that new dialog instead.
    m_dismiss();
    perform(text);
}

void TWDialogCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_dismiss();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The field submits on its own; without one Return presses the primary, except on a
        // destructive dialog.
        if (!m_field && dialogPrimaryTakesReturn(m_spec.kind))
            submitPrimary();
        // The key counts as handled even when it presses nothing, so it does not travel on to the
        // widgets behind the card.
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TWDialogCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Tokens::cardRaised.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.drawRoundedRect(r, 24, 24);
}

// Covers the whole window as its child. The callback is copied, not moved, because the scrim and
// the card each end the dialog on their own.
TWDialogScrim::TWDialogScrim(const TWDialogSpec &spec, Required<void()> dismiss, HelpLinks &help,
                             const DialogAvatarFactory &avatars, QWidget *window)
    : QWidget(window)
    , m_kind(spec.kind)
    , m_dismiss(dismiss)
    , m_card(new TWDialogCard(spec, dismiss, help, avatars, this))
{
    setObjectName(QStringLiteral("dialogScrim"));
    setGeometry(window->rect());
    placeCard();
}

void TWDialogScrim::showEvent(QShowEvent *)
{
    placeCard();
    // The fade belongs to the first showing only; a scrim hidden and shown again appears at once.
    if (!m_settled) {
        m_settled = true;
        if (!reduceMotion(this)) {
            auto *effect = new QGraphicsOpacityEffect(m_card);
            effect->setOpacity(0);
            m_card->setGraphicsEffect(effect);
            // No start value is given, so the animation begins at the effect's current opacity,
            // the 0 set above.
            auto *fade = new QPropertyAnimation(effect, "opacity", m_card);
            fade->setDuration(180);
            fade->setEasingCurve(QEasingCurve::OutQuad);
            fade->setEndValue(1.0);
            // Removing the effect also deletes it, and the card is painted directly again once it
            // is fully opaque. With the card as context, the handler cannot run after the card is
            // gone.
            connect(fade, &QPropertyAnimation::finished, m_card,
                    [card = m_card] { card->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    m_card->focusInitially();
}

void TWDialogScrim::placeCard()
{
    // The wrapped texts make the height depend on the width. heightForWidth gives -1 when a layout
    // has no such dependence, and the size hint is used then.
    const int h = m_card->heightForWidth(440) > 0 ? m_card->heightForWidth(440)
                                                  : m_card->sizeHint().height();
    // In a window of 1000 by 700 a card 300 high lands at 280, 200. A window narrower than 440
    // gives a negative x and cuts both sides equally.
    m_card->setGeometry(QRect((width() - 440) / 2, (height() - h) / 2, 440, h));
}

void TWDialogScrim::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void TWDialogScrim::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), withAlpha(Tokens::canvas.resolve(this), 0.6));
    // A soft shadow under the card: black at 0.55, 30 px blur, 24 px down.
    constexpr int blur = 30;
    // Blurring is costly, so the shadow is kept and made again only when the card's size changes.
    // The corner radius of 24 is the one the card paints itself with.
    if (m_shadowFor != m_card->size()) {
        m_shadowFor = m_card->size();
        m_shadow = blurredShadow(m_shadowFor, 24, blur, QColor(0, 0, 0, qRound(0.55 * 255)));
    }
    // The image starts 60 px outside the shape on each side. For a card at 280, 200 it is drawn at
    // 220, 164, which puts the shadow's shape at 280, 224.
    p.drawImage(m_card->geometry().topLeft() + QPoint(-2 * blur, 24 - 2 * blur), m_shadow);
}

void TWDialogScrim::mousePressEvent(QMouseEvent *event)
{
    // Presses on the card's bare areas also arrive here, as the card does not handle them, hence
    // the test of the position. A press that dismisses nothing still stops here and does not reach
    // the widgets below.
    if (!m_card->geometry().contains(event->position().toPoint())
        && dialogBackdropDismisses(m_kind))
        m_dismiss();
}

void TWDialogScrim::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

TWDialogHost::TWDialogHost(TWDialogCenter &center, QWidget *window, std::optional<qint64> windowId,
                           HelpLinks &help, DialogAvatarFactory avatars)
    : QObject(window)
    , m_center(center)
    , m_window(window)
    , m_windowId(windowId)
    , m_help(help)
    , m_avatars(std::move(avatars))
{
    // The id is put on the window before the first refresh, since the lookup of the key window's
    // id reads it from there.
    if (windowId)
        setDialogWindowId(window, *windowId);
    window->installEventFilter(this);
    connect(&center, &TWDialogCenter::requestChanged, this, &TWDialogHost::refresh);
    // A request without a window id belongs to the key window, so its place has to be worked out
    // again when the focus moves.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TWDialogHost::refresh);
    // A request may already be waiting when this host is made, and no signal would announce it.
    refresh();
}

void TWDialogHost::setWindowId(qint64 id)
{
    // Both copies of the id must agree: matches() compares the member, while requesters and the
    // key window lookup read the property.
    m_windowId = id;
    setDialogWindowId(m_window, id);
    refresh();
}

bool TWDialogHost::matches() const
{
    const auto &request = m_center.request();
    if (!request)
        return false;
    // A request addressed to window 3 shows only where the host's id is 3, whichever window is
    // active. One without an id shows in window 7 while that is the active one. Two missing ids
    // count as equal.
    const std::optional<qint64> target
        = request->windowId ? request->windowId : keyDialogWindowId();
    return target == m_windowId;
}

bool TWDialogHost::eventFilter(QObject *watched, QEvent *event)
{
    // The scrim is not in a layout, so it has to be resized by hand; its own resizeEvent then
    // centres the card again.
    if (watched == m_window && event->type() == QEvent::Resize && m_scrim)
        m_scrim->setGeometry(m_window->rect());
    return false;
}

void TWDialogHost::refresh()
{
    if (!m_window)
        return;
    const bool show = matches();
    // The centre's serials start at 1, so 0 can stand for no request.
    const quint64 serial = show ? m_center.request()->serial : 0;
    // A scrim whose serial still matches is kept, so a mere change of focus does not rebuild the
    // card and lose what was typed. A newer post has another serial and replaces it.
    if (m_scrim && (!show || m_scrim->serial != serial)) {
        m_scrim->hide();
        // The dismissal often comes from a click or key handler inside this very scrim, so it is
        // hidden at once but deleted only after control returns to the event loop.
        m_scrim->deleteLater();
        m_scrim = nullptr;
    }
    if (!show || m_scrim)
        return;
    // The callback captures the centre itself, so ending the dialog does not depend on the host.
    TWDialogCenter *center = &m_center;
    m_scrim = new TWDialogScrim(
        m_center.request()->spec, [center] { center->endRequest(); }, m_help, m_avatars, m_window);
    m_scrim->serial = serial;
    // Placed above the window's other children, and shown explicitly because a child added to a
    // visible window stays hidden until then.
    m_scrim->raise();
    m_scrim->show();
}
