/*
 * Plays a mock terminal session of a tool's install or sign-in without running any command. The
 * script builders turn a kind into typed lines plus a closing sentence; the view holds the
 * playback state, animate() advances it in a timed coroutine, and changed() makes the terminal and
 * footer follow. The terminal keeps no playback state and reads the view's fields as it measures
 * and paints. play() raises the run number, which is how an earlier, still sleeping playback
 * learns that it must stop. A kind without a command yields no script, and its view stays empty.
 */
#include "ui/onboarding/cli_step_preview.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_installer.h"
#include "agents/adapters/cli_invoke.h"
#include "onboarding/tool_scripts.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Kind = CLIPreviewLine::Kind;
using TallowinKit::Milliseconds;

// Width of the bar in cells and also the number of animation steps, so each step fills exactly one
// more cell: step 7 gives 7/28 = 0.25, drawn as 7 full cells and 25%.
constexpr int progressCells = 28;

QColor hexColor(const char *hex)
{
    return QColor(QLatin1String(hex));
}

// The vendor installer's host, or "the vendor" without a readable address.
QString installerHost(const QString &kind)
{
    const std::optional<CLIInstaller::Source> source = CLIInstaller::installerSource(kind);
    if (!source)
        return QStringLiteral("the vendor");
    const QUrl url(source->url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the vendor");
    return url.host();
}

// The user-perceived characters of a typed command.
QStringList graphemes(const QString &text)
{
    // Splitting by grapheme keeps a base letter and its combining accent, or a surrogate pair, in
    // one typing step; by QChar they would appear half finished for a step. start trails the
    // finder by one boundary, so "ls" gives "l" and "s", and an empty text gives an empty list.
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

QFont terminalFont()
{
    QFont font = kitFont(Tokens::typeMono);
    font.setPointSizeF(11.5 * 72.0 / 96.0); // 11.5 logical pixels
    return font;
}

QFont systemFont(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = kitFont(Tokens::typeCaption, weight);
    // Points are 1/72 inch and logical pixels 1/96 inch, so 11 pixels become 8.25 points. This
    // replaces the caption style's own size and keeps the rest of the font.
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}

// The header's chevron: points right, turned down while the preview is open.
class PreviewChevron final : public QWidget
{
public:
    explicit PreviewChevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(10, 10);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpen(bool open)
    {
        m_open = open;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The path is drawn around the origin, so moving the origin to the middle makes the
        // rotation turn it in place. A quarter turn takes the tip from (2, 0) to (0, 2), which is
        // downwards because y grows down.
        painter.translate(width() / 2.0, height() / 2.0);
        if (m_open)
            painter.rotate(90);
        painter.setPen(QPen(Tokens::inkTertiary.resolve(this), 1.8, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(-1.5, -3.5);
        path.lineTo(2, 0);
        path.lineTo(-1.5, 3.5);
        painter.drawPath(path);
    }

private:
    bool m_open = false;
};

// The header: a borderless button spanning its chevron and title, which draw themselves.
class PreviewHeader final : public QAbstractButton
{
public:
    explicit PreviewHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // QAbstractButton knows nothing of its child widgets, so the size comes from the layout the
    // view puts on it; without a layout the size is invalid.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override { }
};

// One choice of the install outcome picker.
class PickerChoice final : public QAbstractButton
{
public:
    PickerChoice(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        // Checkable but not auto-exclusive: a click toggles just this button, and setSucceeds()
        // brings the pair back in step.
        setCheckable(true);
        setFont(kitFont(Tokens::typeBadge));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Tokens::cardRaised.resolve(this));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        painter.setPen((isChecked() ? Tokens::ink : Tokens::inkSecondary).resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The "Check again" chip of the footer: it stands for the row's button and does nothing.
class PreviewChip final : public QWidget
{
public:
    explicit PreviewChip(QWidget *parent)
        : QWidget(parent)
    {
        setFont(systemFont(11, QFont::Medium));
        setObjectName(QStringLiteral("previewChip"));
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        setProperty("lit", lit);
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("Check again")) + 14,
                metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen((m_lit ? Tokens::accent : Tokens::hairline).resolve(this), 1));
        painter.setBrush(Tokens::cardRaised.resolve(this));
        // Half a pixel in on every side keeps the one-pixel outline inside the widget and, at a
        // scale of 1, centred on pixels, so it is neither cut off nor blurred across two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(Tokens::ink.resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Check again"));
    }

private:
    bool m_lit = false;
};

// The footer's arrow.
class PreviewArrow final : public QWidget
{
public:
    explicit PreviewArrow(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::inkTertiary.resolve(this), 1.4, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawLine(QPointF(1.5, 6), QPointF(10.5, 6));
        painter.drawLine(QPointF(7, 2.5), QPointF(10.5, 6));
        painter.drawLine(QPointF(7, 9.5), QPointF(10.5, 6));
    }
};

} // namespace

std::optional<CLIStepPreviewScript> CLIStepPreviewScript::forInstall(const QString &kind,
                                                                     bool succeeds)
{
    // Whether there is a preview depends on the kind's command, not on succeeds, so switching the
    // outcome can't make the preview appear or vanish.
    const std::optional<QString> command = CLIInstaller::installCommand(kind);
    if (!command)
        return std::nullopt;
    const QString name = clientDisplayName(kind);
    const QString executable = cliExecutableNames().value(kind, kind);
    CLIStepPreviewScript script;
    script.step = Step::Install;
    script.succeeds = succeeds;
    // Titled as the script console titles its window: the script's file name.
    script.windowTitle = QStringLiteral("tallowin-install-") + kind + QStringLiteral(".command");
    script.lines = {
        {Kind::Comment,
         QStringLiteral("# Dizuri \u2014 install ") + name
             + QStringLiteral(" using its own installer")},
        {Kind::Command, *command},
    };
    if (succeeds) {
        // The Progress line carries no text, since the terminal draws its bar from the view's
        // m_progress. The order matters as well: animate() plays these from first to last, and
        // with reduced motion they appear all at once.
        script.lines += {
            {Kind::Output, QStringLiteral("Downloading ") + name + QStringLiteral("\u2026")},
            {Kind::Progress, QString()},
            {Kind::Output, QStringLiteral("Installing to ~/.local/bin/") + executable},
            {Kind::Success, QStringLiteral("\u2714 ") + name + QStringLiteral(" installed")},
            {Kind::Highlight, QStringLiteral("Done. Return to Dizuri and choose Check again.")},
            {Kind::Comment, QStringLiteral("[Process completed]")},
        };
        script.then = QStringLiteral("the row reads \u201csigned out\u201d \u2014 one step left.");
    } else {
        // Both failure lines stand for curl's exit code 6, an unresolved host: the first imitates
        // curl's own message, and the second is the installer's message for that code. Changing
        // one number without the other would make them disagree.
        script.lines += {
            {Kind::Failure,
             QStringLiteral("curl: (6) Could not resolve host: ") + installerHost(kind)},
            {Kind::Failure, CLIInstaller::downloadFailureMessage(QStringLiteral("6"))},
            {Kind::Comment, QStringLiteral("[Process completed]")},
        };
        script.then = QStringLiteral(
            "the row still reads \u201cnot installed\u201d. Install is offered again.");
    }
    return script;
}

std::optional<CLIStepPreviewScript> CLIStepPreviewScript::forSignIn(const QString &kind)
{
    const std::optional<QString> command = signInCommand(kind);
    if (!command)
        return std::nullopt;
    const QString name = clientDisplayName(kind);
    CLIStepPreviewScript script;
    script.step = Step::SignIn;
    script.windowTitle = QStringLiteral("tallowin-login-") + kind + QStringLiteral(".command");
    // The command is the one signInCommand() gives, shown here only as text. The Browser line
    // becomes a card instead of terminal text, and its button changes from Allow to Allowed during
    // the play, before the waiting line after it appears.
    script.lines = {
        {Kind::Comment,
         QStringLiteral("# Dizuri \u2014 sign in to ") + name
             + QStringLiteral(". Close this window when finished.")},
        {Kind::Command, *command},
        {Kind::Output, QStringLiteral("Opening your browser to sign in\u2026")},
        {Kind::Browser,
         QStringLiteral("Authorize ") + name + QStringLiteral(" to use your account?")},
        {Kind::Output, QStringLiteral("Waiting for the browser\u2026")},
        {Kind::Success, QStringLiteral("\u2714 Signed in")},
        {Kind::Output, QStringLiteral("You can close this window.")},
        {Kind::Comment, QStringLiteral("[Process completed]")},
    };
    script.then = QStringLiteral("the row reads \u201cready\u201d. Dizuri can cast agents on it.");
    return script;
}

QString cliPreviewProgressText(double progress)
{
    // Halves away from zero, as std::round does.
    const int filled = std::clamp(int(std::round(progress * progressCells)), 0, progressCells);
    // The cell count above is clamped so that neither run of blocks gets a negative length; the
    // percentage is not, so progress has to stay between 0 and 1. For 5/28 the bar has 5 full and
    // 23 empty cells, and 17.857 rounds to 18%.
    const int percent = int(std::round(progress * 100));
    return QStringLiteral("  ") + QString(filled, QChar(0x2588))
        + QString(progressCells - filled, QChar(0x2591)) + QStringLiteral("  ")
        + QString::number(percent) + QLatin1Char('%');
}

QString cliPreviewAccessibleText(const CLIStepPreviewScript &script)
{
    // Joins the whole script in playing order, so assistive technology gets the full text at once
    // and doesn't depend on how far the animation has come.
    QStringList texts;
    for (const CLIPreviewLine &line : script.lines)
        texts.append(line.text);
    return texts.join(QStringLiteral(". "));
}

// The mock window as the script console opens it here: a plain title bar with the window's title
// and its close mark, and the played lines on a dark body.
class CLIPreviewTerminal final : public QWidget
{
public:
    static constexpr int barHeight = 26;
    static constexpr int minimumBody = 150;

    explicit CLIPreviewTerminal(CLIStepPreviewView *view)
        : QWidget(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("previewTerminal"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The height follows the width because lines wrap: without this flag and
        // hasHeightForWidth() the layout would give the terminal a height measured for another
        // width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Runs the same layout code as paintEvent(), only without a painter, so the measured and the
    // drawn height can't drift apart.
    int heightForWidth(int width) const override { return barHeight + bodyHeight(width, nullptr); }
    QSize sizeHint() const override { return {420, heightForWidth(420)}; }
    QSize minimumSizeHint() const override { return {200, barHeight + minimumBody}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(frame, 12, 12);
        // restore() drops the clip and the translation before the outline is drawn; otherwise the
        // clip would cut off the outer half of its stroke and the translation would push it down
        // by the bar's 26 pixels.
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(rect(), hexColor("#0B0B0F"));
        painter.fillRect(QRect(0, 0, width(), barHeight), hexColor("#1E1E24"));
        // The close mark at the trailing end, as this desktop's window managers draw it.
        painter.setPen(QPen(hexColor("#8C8C93"), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF mark(width() - 16, barHeight / 2.0);
        painter.drawLine(mark + QPointF(-4, -4), mark + QPointF(4, 4));
        painter.drawLine(mark + QPointF(-4, 4), mark + QPointF(4, -4));
        if (const std::optional<CLIStepPreviewScript> script = m_view->script()) {
            painter.setFont(systemFont(10));
            painter.setPen(hexColor("#8C8C93"));
            // Centred, clear of the close mark on either side.
            const QRect titleRect(32, 0, width() - 64, barHeight);
            painter.drawText(titleRect, Qt::AlignCenter,
                             painter.fontMetrics().elidedText(script->windowTitle, Qt::ElideRight,
                                                              titleRect.width()));
        }
        painter.translate(0, barHeight);
        bodyHeight(width(), &painter);
        painter.restore();
        painter.setPen(QPen(QColor(0, 0, 0, 153), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 12, 12);
    }

private:
    // Lays out (and, with a painter, draws) the body's lines; gives the body's height.
    int bodyHeight(int width, QPainter *painter) const
    {
        // Twelve pixels of margin on each side, so a width of 420 leaves 396. The floor of 40
        // keeps the wrap width positive for very narrow widgets.
        const int inner = std::max(40, width - 24);
        qreal y = 10;
        const QFont mono = terminalFont();
        const auto textLine = [&](const QString &prefix, const QColor &prefixColor,
                                  const QString &text, const QColor &color, bool cursor) {
            const QString all = prefix + text;
            QTextLayout layout(all, mono);
            QTextCharFormat head;
            head.setForeground(prefixColor);
            QTextCharFormat body;
            body.setForeground(color);
            // Format ranges count from the start of the joined string: with the prefix "$ " the
            // head covers positions 0 and 1 and the body starts at 2. An empty prefix adds no
            // zero-length range.
            QList<QTextLayout::FormatRange> formats;
            if (!prefix.isEmpty())
                formats.append({0, int(prefix.size()), head});
            formats.append({int(prefix.size()), int(text.size()), body});
            layout.setFormats(formats);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.setCacheEnabled(true);
            layout.beginLayout();
            qreal height = 0;
            QTextLine last;
            // createLine() hands out lines until the text is used up, and the width has to be set
            // before the height is read, since it decides where the line breaks. Positions are
            // relative to the layout; draw() adds the 12-pixel margin and y.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(inner);
                line.setPosition(QPointF(0, height));
                height += line.height();
                last = line;
            }
            layout.endLayout();
            if (painter) {
                painter->setPen(color);
                layout.draw(painter, QPointF(12, y));
                if (cursor && last.isValid()) {
                    // The cursor is a 6 by 12 block right after the text of the last wrapped row,
                    // centred in that row's height. A row 16 pixels high puts it 2 pixels below
                    // the row's top.
                    const qreal x = 12 + last.naturalTextWidth();
                    const qreal top = y + last.y() + (last.height() - 12) / 2;
                    painter->fillRect(QRectF(x, top, 6, 12), hexColor("#E6E6E6"));
                }
            }
            // Stands outside the painter test, so measuring and drawing step down equally. The
            // height of one font row is the least a line can take.
            y += std::max<qreal>(height, QFontMetricsF(mono).height()) + 2;
        };
        const auto browserCard = [&](const QString &text) {
            const QFont label = systemFont(11);
            const QFont button = systemFont(10, QFont::DemiBold);
            const QFontMetricsF labelMetrics(label);
            const QFontMetricsF buttonMetrics(button);
            const QString word
                = m_view->m_browserAllowed ? QStringLiteral("Allowed") : QStringLiteral("Allow");
            // The height depends on the fonts and not on the word, so the switch from Allow to
            // Allowed can change the card's width but doesn't move the lines below it.
            const qreal buttonHeight = buttonMetrics.height() + 6;
            const qreal contentHeight = std::max({14.0, labelMetrics.height(), buttonHeight});
            const qreal cardHeight = contentHeight + 12;
            if (painter) {
                const qreal top = y + 3;
                // The text gets what the rest of the card leaves. The fixed parts of cardWidth add
                // up to 64, so at the cap the card is inner minus 24 wide: with inner at 396 it
                // runs from 28 to 400, 8 pixels short of the text margin at 408.
                const qreal textWidth = std::min(labelMetrics.horizontalAdvance(text),
                                                 qreal(inner) - 16 - 18 - 22 - 16
                                                     - buttonMetrics.horizontalAdvance(word) - 16);
                const qreal cardWidth
                    = 9 + 14 + 8 + textWidth + 8 + buttonMetrics.horizontalAdvance(word) + 16 + 9;
                const QRectF card(12 + 16, top, cardWidth, cardHeight);
                painter->setPen(Qt::NoPen);
                painter->setBrush(hexColor("#F5F7FA"));
                painter->drawRoundedRect(card, 7, 7);
                const qreal mid = card.center().y();
                painter->setBrush(hexColor("#D97757"));
                painter->drawRoundedRect(QRectF(card.left() + 9, mid - 7, 14, 14), 3, 3);
                painter->setFont(label);
                painter->setPen(hexColor("#1D1D1F"));
                const QRectF textRect(card.left() + 9 + 14 + 8, top, textWidth, cardHeight);
                painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                                  labelMetrics.elidedText(text, Qt::ElideRight, textWidth));
                const QRectF pill(textRect.right() + 8, mid - buttonHeight / 2,
                                  buttonMetrics.horizontalAdvance(word) + 16, buttonHeight);
                painter->setPen(Qt::NoPen);
                painter->setBrush(m_view->m_browserAllowed ? Tokens::success.resolve(this)
                                                           : hexColor("#1D1D1F"));
                painter->drawRoundedRect(pill, 5, 5);
                painter->setFont(button);
                painter->setPen(Qt::white);
                painter->drawText(pill, Qt::AlignCenter, word);
            }
            y += cardHeight + 6 + 2;
        };

        const QColor grey = hexColor("#8C8C93");
        const QColor light = hexColor("#E6E6E6");
        for (const CLIPreviewLine &line : m_view->m_shown) {
            switch (line.kind) {
            case Kind::Comment:
                textLine({}, grey, line.text, grey, false);
                break;
            case Kind::Command:
                textLine(QStringLiteral("$ "), grey, line.text, light, false);
                break;
            case Kind::Output:
                textLine({}, light, line.text, light, false);
                break;
            case Kind::Success:
                textLine({}, light, line.text, Tokens::success.resolve(this), false);
                break;
            case Kind::Failure:
                textLine({}, light, line.text, Tokens::danger.resolve(this), false);
                break;
            case Kind::Highlight:
                textLine({}, light, line.text, hexColor("#7CC4FF"), false);
                break;
            case Kind::Progress:
                // The bar reads the view's single m_progress, so a script can use just one
                // Progress line; a second would move the first along with it.
                textLine({}, light, cliPreviewProgressText(m_view->m_progress),
                         Tokens::success.resolve(this), false);
                break;
            case Kind::Browser:
                browserCard(line.text);
                break;
            }
        }
        // The command being typed is kept apart from m_shown and follows it with the cursor.
        // animate() empties m_typing and appends the finished line before the next redraw, so the
        // command is not drawn twice.
        if (!m_view->m_typing.isEmpty())
            textLine(QStringLiteral("$ "), grey, m_view->m_typing, light, true);
        // y already includes the 2-pixel gap after the last line, which is taken off before the
        // bottom margin of 10 is added. An empty body ends at 10 - 2 + 10 = 18 and so gets the
        // minimum of 170, which holds the height steady while the first lines play.
        return std::max(minimumBody + 20, int(std::ceil(y - 2 + 10)));
    }

    CLIStepPreviewView *m_view;
};

CLIStepPreviewView::CLIStepPreviewView(QString kind, PreviewStep step, bool initiallyExpanded,
                                       TallowinKit::Sleeper &sleeper, QWidget *parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_step(step)
    , m_sleeper(sleeper)
    , m_expanded(initiallyExpanded)
{
    const QString slug = accessibilitySlug(m_kind);
    const QString word = stepWord(m_step);
    setObjectName(QStringLiteral("setup.client.") + slug + QStringLiteral(".preview.")
                  + accessibilitySlug(word) + QStringLiteral(".view"));
    // Returning here leaves the body and the terminal unset, which is why setExpanded() and
    // changed() test for them first.
    if (!script()) {
        // Nothing to preview: no header either, and no space taken.
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new PreviewHeader(this);
    header->setObjectName(QStringLiteral("setup.client.") + slug + QStringLiteral(".preview.")
                          + accessibilitySlug(word));
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(4);
    auto *chevron = new PreviewChevron(header);
    chevron->setOpen(m_expanded);
    m_chevron = chevron;
    headerLine->addWidget(chevron);
    auto *title = new TWText(QStringLiteral("WHAT YOU'LL SEE"), Tokens::typeBadge,
                             Tokens::inkTertiary, header);
    title->setTracking(0.6);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setForegroundRole(QPalette::WindowText); // not the button's text role
    headerLine->addWidget(title);
    headerLine->addStretch(1);
    header->setMinimumHeight(title->sizeHint().height() + 2);
    header->setAccessibleName(QStringLiteral("What you'll see"));
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    column->addWidget(header);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("previewBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    if (m_step == PreviewStep::Install) {
        auto *picker = new QWidget(m_body);
        picker->setObjectName(QStringLiteral("setup.client.") + slug
                              + QStringLiteral(".preview.outcome"));
        picker->setAttribute(Qt::WA_StyledBackground);
        auto *choices = new QHBoxLayout(picker);
        choices->setContentsMargins(2, 2, 2, 2);
        choices->setSpacing(2);
        m_succeedsButton = new PickerChoice(QStringLiteral("Succeeds"), picker);
        m_failsButton = new PickerChoice(QStringLiteral("Download fails"), picker);
        m_succeedsButton->setObjectName(QStringLiteral("outcome.succeeds"));
        m_failsButton->setObjectName(QStringLiteral("outcome.fails"));
        m_succeedsButton->setChecked(true);
        // Both handlers listen to clicked, not toggled, so the setChecked() calls in setSucceeds()
        // don't call it again.
        connect(m_succeedsButton, &QAbstractButton::clicked, this, [this] { setSucceeds(true); });
        connect(m_failsButton, &QAbstractButton::clicked, this, [this] { setSucceeds(false); });
        choices->addWidget(m_succeedsButton);
        choices->addWidget(m_failsButton);
        picker->installEventFilter(this);
        controls->addWidget(picker);
    }
    controls->addStretch(1);
    auto *replay = new QPushButton(QStringLiteral("Replay"), m_body);
    replay->setObjectName(setupPreviewReplayID(m_kind, word));
    replay->setFont(kitFont(Tokens::typeBadge));
    connect(replay, &QPushButton::clicked, this, [this] { playCurrent(); });
    controls->addWidget(replay);
    body->addLayout(controls);

    m_terminal = new CLIPreviewTerminal(this);
    // The constructor takes the view both as parent and as the source of its state; the widget
    // itself belongs in the body, so that it collapses along with it.
    m_terminal->setParent(m_body);
    m_terminal->setAccessibleName(cliPreviewAccessibleText(*script()));
    body->addWidget(m_terminal);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new TWText(QStringLiteral("Then, back in Dizuri"), Tokens::typeBody,
                                 Tokens::inkSecondary, m_body));
    footer->addWidget(new PreviewArrow(m_body));
    auto *chip = new PreviewChip(m_body);
    m_chip = chip;
    footer->addWidget(chip);
    m_then = new TWText(QString(), Tokens::typeBody, Tokens::inkSecondary, m_body);
    m_then->setObjectName(QStringLiteral("previewThen"));
    m_then->setWordWrap(true);
    footer->addWidget(m_then, 1);
    body->addLayout(footer);
    column->addWidget(m_body);

    // The appearance task: every time the open preview comes into view it plays from the top.
    m_body->installEventFilter(this);
    m_body->setVisible(m_expanded);
}

QString CLIStepPreviewView::stepWord(PreviewStep step)
{
    return step == PreviewStep::Install ? QStringLiteral("install") : QStringLiteral("signIn");
}

std::optional<CLIStepPreviewScript> CLIStepPreviewView::script() const
{
    return m_step == PreviewStep::Install ? CLIStepPreviewScript::forInstall(m_kind, m_succeeds)
                                          : CLIStepPreviewScript::forSignIn(m_kind);
}

bool CLIStepPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    // m_inView makes a Show count once per appearance. setExpanded(true) relies on this: it only
    // shows the body, and the play starts from here.
    if (watched == m_body && event->type() == QEvent::Show && !m_inView) {
        m_inView = true;
        playCurrent();
    }
    // Hiding doesn't stop a running play; it goes on unseen, and the next real appearance starts a
    // new one.
    if (watched == m_body && event->type() == QEvent::Hide) {
        // A host that moves the preview hides and shows it in one go: that is not a new
        // appearance. Out of view only when still hidden once the event loop turns.
        QTimer::singleShot(0, this, [this] { m_inView = m_body->isVisible(); });
    }
    if (event->type() == QEvent::Paint && watched != m_body && watched->isWidgetType()) {
        // The outcome picker's capsule.
        auto *picker = static_cast<QWidget *>(watched);
        QPainter painter(picker);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::surface.resolve(picker));
        painter.drawRoundedRect(QRectF(picker->rect()), 8, 8);
        // Ends the event here so the picker's own painting can't cover the capsule. The two
        // choices are child widgets with their own paint events and still draw on top.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CLIStepPreviewView::setExpanded(bool expanded)
{
    if (!m_body || expanded == m_expanded)
        return;
    m_expanded = expanded;
    static_cast<PreviewChevron *>(m_chevron)->setOpen(expanded);
    if (reduceMotion(this)) {
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(expanded);
        return;
    }
    // Opening or closing over the kit's standard motion.
    auto *animation = new QPropertyAnimation(m_body, "maximumHeight", this);
    animation->setDuration(int(Tokens::motionStandard.duration.count()));
    animation->setEasingCurve(Tokens::motionStandard.curve);
    const int full = m_body->sizeHint().height();
    if (expanded) {
        // The limit goes to 0 before show(), so the body doesn't appear at full height ahead of
        // the animation's first value. show() also triggers the play through eventFilter().
        m_body->setMaximumHeight(0);
        m_body->show();
        animation->setStartValue(0);
        animation->setEndValue(full);
        // The limit is lifted at the end because full was measured at the start, and the terminal
        // can grow taller as lines are added or the width shrinks.
        connect(animation, &QPropertyAnimation::finished, m_body,
                [body = m_body] { body->setMaximumHeight(QWIDGETSIZE_MAX); });
    } else {
        animation->setStartValue(m_body->height());
        animation->setEndValue(0);
        // The body may have been opened again while it was closing, so m_expanded is read at the
        // end instead of hiding outright.
        connect(animation, &QPropertyAnimation::finished, m_body, [this, body = m_body] {
            if (!m_expanded)
                body->hide();
            body->setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CLIStepPreviewView::setSucceeds(bool succeeds)
{
    // Clicking the choice that is already active unchecks it before clicked is emitted, so this
    // path must restore both buttons. For example, a click on a checked Succeeds arrives as
    // setSucceeds(true) with m_succeeds already true, and setChecked(true) lights it again.
    if (m_step != PreviewStep::Install || succeeds == m_succeeds) {
        if (m_succeedsButton)
            m_succeedsButton->setChecked(m_succeeds);
        if (m_failsButton)
            m_failsButton->setChecked(!m_succeeds);
        return;
    }
    m_succeeds = succeeds;
    m_succeedsButton->setChecked(succeeds);
    m_failsButton->setChecked(!succeeds);
    if (const std::optional<CLIStepPreviewScript> current = script())
        m_terminal->setAccessibleName(cliPreviewAccessibleText(*current));
    // A new key for the appearance task: the other variant plays from its first line.
    if (m_body && m_body->isVisible())
        playCurrent();
}

void CLIStepPreviewView::playCurrent()
{
    if (const std::optional<CLIStepPreviewScript> current = script())
        play(*current);
}

void CLIStepPreviewView::play(const CLIStepPreviewScript &script)
{
    // Comes first and covers both paths: a playback still sleeping from an earlier run holds the
    // old number and returns without touching the state that is reset below. With reduced motion
    // no new coroutine starts, yet the old one must still end.
    ++m_run;
    m_shown.clear();
    m_typing.clear();
    m_progress = 0;
    m_browserAllowed = false;
    m_thenShown = false;
    if (reduceMotion(this)) {
        m_shown = script.lines;
        m_progress = 1;
        m_browserAllowed = true;
        m_thenShown = true;
        changed();
        return;
    }
    changed();
    // The returned task is dropped: the coroutine keeps itself alive and runs on its own until it
    // ends or finds its run outdated.
    animate(script, m_run);
}

CLIStepPreviewView::~CLIStepPreviewView()
{
    // A sleeping animate() holds its own handle on this token, so it can tell that the view is
    // going without reading the view.
    m_gone->cancel();
}

// The script is taken by value because play() gets a reference to a local of playCurrent(), which
// is gone once the coroutine first suspends.
QCoro::Task<> CLIStepPreviewView::animate(CLIStepPreviewScript script, qint64 run)
{
    QPointer<CLIStepPreviewView> self = this;
    const TallowinKit::CancellationToken gone = m_gone;
    // The run number decides whether to go on, and the view's going ends it (its pointer still
    // holds it while its destructor runs).
    const auto wait = [self, run, gone](Milliseconds duration) -> QCoro::Task<bool> {
        co_await self->m_sleeper.sleep(duration, gone);
        // False means return at once, without touching the view's state. If run 3 is sleeping when
        // Replay sets m_run to 4, it wakes, compares 4 with 3 and stops. The token is tested
        // first, so the run number isn't read once the view is going.
        co_return !gone->isCancelled() && self && self->m_run == run;
    };
    if (!co_await wait(Milliseconds(300)))
        co_return;
    for (const CLIPreviewLine &line : std::as_const(script.lines)) {
        switch (line.kind) {
        case Kind::Command: {
            for (const QString &grapheme : graphemes(line.text)) {
                m_typing += grapheme;
                changed();
                // A space is typed faster than other characters: "ls -a" takes 4 x 30 + 22 = 142
                // ms, followed by the pause of 260 before it counts as entered.
                if (!co_await wait(Milliseconds(grapheme == QStringLiteral(" ") ? 22 : 30)))
                    co_return;
            }
            if (!co_await wait(Milliseconds(260)))
                co_return;
            m_typing.clear();
            m_shown.append(line);
            changed();
            if (!co_await wait(Milliseconds(500)))
                co_return;
            break;
        }
        case Kind::Progress:
            m_shown.append(line);
            m_progress = 0;
            changed();
            // 28 steps of 26 ms, then 26 and 300 more, so the bar takes 1054 ms in all. The
            // fraction comes from the step count, not from adding up, so the last step gives
            // exactly 1.
            for (int step = 1; step <= progressCells; ++step) {
                if (!co_await wait(Milliseconds(26)))
                    co_return;
                m_progress = double(step) / progressCells;
                changed();
            }
            if (!co_await wait(Milliseconds(26)) || !co_await wait(Milliseconds(300)))
                co_return;
            break;
        case Kind::Browser:
            m_shown.append(line);
            changed();
            if (!co_await wait(Milliseconds(1100)))
                co_return;
            m_browserAllowed = true;
            changed();
            if (!co_await wait(Milliseconds(500)))
                co_return;
            break;
        case Kind::Highlight:
            m_shown.append(line);
            changed();
            if (!co_await wait(Milliseconds(450)))
                co_return;
            break;
        case Kind::Comment:
        case Kind::Output:
        case Kind::Success:
        case Kind::Failure:
            m_shown.append(line);
            changed();
            if (!co_await wait(Milliseconds(320)))
                co_return;
            break;
        }
    }
    // The footer comes last, so the sentence about the row appears only after the script's lines
    // have been shown. m_thenShown also lights the chip in changed().
    if (!co_await wait(Milliseconds(400)))
        co_return;
    m_thenShown = true;
    changed();
}

void CLIStepPreviewView::changed()
{
    if (!m_terminal)
        return;
    // Added or removed lines change heightForWidth(), so the layout has to ask again; update()
    // alone would repaint within the old height.
    m_terminal->updateGeometry();
    m_terminal->update();
    static_cast<PreviewChip *>(m_chip)->setLit(m_thenShown);
    // The script is built anew to fetch the closing sentence for the current outcome. Until
    // m_thenShown is set the label is empty, which also clears it on a replay.
    const std::optional<CLIStepPreviewScript> current = script();
    m_then->setText(m_thenShown && current ? current->then : QString());
}
