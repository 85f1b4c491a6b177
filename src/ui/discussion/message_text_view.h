#pragma once

#include "markdown_theme.h"

#include <QTextBrowser>

// What every view of a message body's text shares: a read-only text view with no frame, scroll
// bars or fill of its own that never loads a resource, reports link clicks without following
// them, copies only the characters written (not the breaks put into long runs), recolours its
// written document in place on a switch of scheme and paints the bars of the quotes the writer
// left room for beside the blocks in the part it draws.
class MessageTextView : public QTextBrowser
{
    Q_OBJECT

public:
    MessageTextView(MarkdownTheme::Kind theme, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
    MarkdownTheme::Kind theme() const { return m_theme; }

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

private:
    void recolor();

    MarkdownTheme::Kind m_theme;
    // The scheme the document's colours are in.
    ColorScheme m_scheme;
};
