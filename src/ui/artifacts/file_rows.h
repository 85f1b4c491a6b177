#pragma once

#include "api/artifact_ref.h"

#include <QAbstractButton>

#include "ui/artifacts/artifact_authors.h"

class AgentAvatar;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class TWSymbolView;
class TWText;
class PersonaReading;
struct DiscussionAgent;

// An author's avatar: the roster agent's colour when the roster knows the agent, online, the
// persona store's picture bound; its tooltip the name.
AgentAvatar *authorAvatar(const ArtifactAuthors::Author &author,
                          const QList<DiscussionAgent> &rosterAgents, const PersonaReading &recipes,
                          int size, QWidget *parent);

// The kind symbol of a file row: "photo", "doc.richtext", "doc.text" for Markdown text,
// "doc.plaintext" for other text, else "doc" (kinds compared exactly).
QString fileRowIcon(const ArtifactRef &ref);

// A clickable row of the files lists; the children it is given are drawn over a rounded fill:
// the hover fill while the pointer is over it, a highlight with a thin outline while selected,
// and at 0.6 opacity while pressed. Its children pass clicks through to it.
class FileRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FileRowButton(qreal cornerRadius, QWidget *parent = nullptr);

    // How a list draws its file rows.
    struct Look
    {
        qreal cornerRadius = 8;
        QMargins margins;
        int spacing = 8;
        int iconSide = 13;
        QString name; // the rows' object name
    };
    // A file's row: its kind symbol, then its name over its subtitle (type and size); the
    // caller adds what else the row shows to `cells()`.
    static FileRowButton *forFile(const ArtifactRef &ref, const Look &look, QWidget *parent);
    QHBoxLayout *cells() const;
    TWSymbolView *icon() const { return m_icon; }
    TWText *subtitle() const { return m_subtitle; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool hovering() const { return m_hovering; }
    // Makes a child pass its clicks to the row.
    static void passClicks(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    qreal m_cornerRadius;
    bool m_selected = false;
    bool m_hovering = false;
    QGraphicsOpacityEffect *m_pressedLook;
    TWSymbolView *m_icon = nullptr;
    TWText *m_subtitle = nullptr;
};
