#pragma once

#include "markdown_theme.h"

#include <QPointer>

#include <QTextBrowser>

class MessageBodySelection;

// What every view of a message body's text shares: a read-only text view with no frame, scroll
// bars or fill of its own that never loads a resource, reports link clicks without following
// them, copies only the characters written (not the breaks put into long runs), recolours its
// written document in place on a switch of scheme and paints the bars of the quotes the writer
// left room for beside the blocks in the part it draws. Joined to a body's selection as one of its
// parts, it only draws that selection's piece: what a person does to select or copy in it goes to
// the selection, and a selection made in it any other way is taken into it.
class MessageTextView : public QTextBrowser
{
    Q_OBJECT

public:
    MessageTextView(MarkdownTheme::Kind theme, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
    MarkdownTheme::Kind theme() const { return m_theme; }

    void joinSelection(MessageBodySelection *selection, qsizetype part);
    qsizetype part() const { return m_part; }
    // A press in it is being dragged: it is not let go until the release.
    bool isPressed() const { return m_pressed; }
    // Shows the characters between two positions of its document selected.
    void showSelected(int anchor, int position);

protected:
    // Whether the document is written Markdown (with quotes and recolourable marks).
    virtual bool writesMarkdown() const = 0;
    // The theme in the window's scheme now, remembered as the one the document is written in.
    MarkdownTheme freshTheme();
    void setTheme(MarkdownTheme::Kind theme) { m_theme = theme; }
    void applyTextColor(const MarkdownTheme &theme);

    QMimeData *createMimeDataFromSelection() const override;
    // The characters selected, without the breaks put into long runs.
    QString selectedCharacters() const;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Its document was written anew: the selection's piece is drawn in it again.
    void written();

private:
    void recolor();
    void adoptSelection();

    MarkdownTheme::Kind m_theme;
    // The scheme the document's colours are in.
    ColorScheme m_scheme;
    QPointer<MessageBodySelection> m_selection;
    qsizetype m_part = 0;
    bool m_pressed = false;
    // The view's own cursor is being set: by the selection, or by an event it passes on.
    bool m_drawing = false;
};
