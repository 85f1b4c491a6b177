/*
 * Makes the clickable rows that stand for files, with the icon and author avatar that go with
 * them. forFile fills a bare button with an icon, a name and a subtitle; the button itself paints
 * only the background behind them. Selection and hover are flags that paintEvent reads, so each
 * change asks for a repaint, while the pressed look is a graphics effect over the whole row.
 */
#include "file_rows.h"

#include "memory/artifacts/artifact_nav.h"
#include "memory/artifacts/object_artifact.h"
#include "realtime/workspace_roster_store.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Only the "text" kind looks further, to tell Markdown from plain text. An empty or unknown kind
// gets the generic document.
QString fileRowIcon(const ArtifactRef &ref)
{
    if (ref.kind == QLatin1String("image"))
        return QStringLiteral("photo");
    if (ref.kind == QLatin1String("document"))
        return QStringLiteral("doc.richtext");
    if (ref.kind == QLatin1String("text"))
        return ObjectArtifact::isMarkdown(ref) ? QStringLiteral("doc.text")
                                               : QStringLiteral("doc.plaintext");
    return QStringLiteral("doc");
}

AgentAvatar *authorAvatar(const ArtifactAuthors::Author &author,
                          const QList<DiscussionAgent> &rosterAgents, const PersonaReading &recipes,
                          int size, QWidget *parent)
{
    // An author who isn't found in the roster still gets an avatar, with the author's own ID and
    // name but no colour.
    const std::optional<DiscussionAgent> agent
        = WorkspaceRosterStore::resolveAgent(author.agentID, rosterAgents);
    auto *avatar = new AgentAvatar(author.agentID, author.displayName,
                                   agent ? agent->avatarColor : std::nullopt, size, true,
                                   std::nullopt, parent);
    avatar->setRecipes(&recipes);
    avatar->setToolTip(plainToolTip(author.displayName));
    return avatar;
}

FileRowButton::FileRowButton(qreal cornerRadius, QWidget *parent)
    : QAbstractButton(parent)
    , m_cornerRadius(cornerRadius)
    , m_pressedLook(new QGraphicsOpacityEffect(this))
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only, so a click on a row doesn't take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pressedLook->setOpacity(0.6);
    // The effect stays installed and is switched on only while pressed. It dims the children too,
    // which paintEvent could not do. Dragging off the row emits released, so the dimming ends
    // there as well.
    m_pressedLook->setEnabled(false);
    setGraphicsEffect(m_pressedLook);
    connect(this, &QAbstractButton::pressed, this, [this] { m_pressedLook->setEnabled(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_pressedLook->setEnabled(false); });
}

FileRowButton *FileRowButton::forFile(const ArtifactRef &ref, const Look &look, QWidget *parent)
{
    auto *row = new FileRowButton(look.cornerRadius, parent);
    row->setObjectName(look.name);
    // The name is drawn by a child label and the button has no text of its own, so assistive tools
    // need it set here.
    row->setAccessibleName(ref.filename);
    row->setToolTip(plainToolTip(ref.filename));
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(look.margins);
    cells->setSpacing(look.spacing);
    row->m_icon = new TWSymbolView(fileRowIcon(ref), look.iconSide, row);
    row->m_icon->setColor(Tokens::inkSecondary);
    cells->addWidget(row->m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new TWText(ref.filename, Tokens::typeCallout, Tokens::ink, row);
    name->setElided(true);
    texts->addWidget(name);
    row->m_subtitle
        = new TWText(ArtifactNav::subtitle(ref), Tokens::typeCaption, Tokens::inkSecondary, row);
    row->m_subtitle->setElided(true);
    texts->addWidget(row->m_subtitle);
    // The texts take all the spare width, and names too long for it are elided.
    cells->addLayout(texts, 1);
    for (QWidget *part : {static_cast<QWidget *>(row->m_icon), static_cast<QWidget *>(name),
                          static_cast<QWidget *>(row->m_subtitle)})
        passClicks(part);
    return row;
}

QHBoxLayout *FileRowButton::cells() const
{
    // The cast is unchecked: it holds for rows from forFile, which installs a QHBoxLayout. A row
    // without a layout gives null.
    return static_cast<QHBoxLayout *>(layout());
}

// The mouse then hits the row rather than the child, so pressing on the icon or a text acts as
// pressing the button.
void FileRowButton::passClicks(QWidget *child)
{
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FileRowButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize FileRowButton::sizeHint() const
{
    // The vertical size policy is Fixed, so this height is the row's height: 36 until a layout is
    // installed.
    return layout() ? layout()->sizeHint() : QSize(0, 36);
}

void FileRowButton::paintEvent(QPaintEvent *)
{
    // A row neither selected nor hovered has no background at all.
    if (!m_selected && !m_hovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius,
                         m_cornerRadius);
    QColor fill = Tokens::inkSecondary.resolve(this);
    // Selection wins over hover: a row that is both gets 0.14 and the outline, and a row only
    // hovered gets 0.08 without one.
    fill.setAlphaF(m_selected ? 0.14 : 0.08);
    p.fillPath(shape, fill);
    if (m_selected) {
        p.setPen(QPen(Tokens::hairline.resolve(this), 1));
        p.drawPath(shape);
    }
}

void FileRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void FileRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}
