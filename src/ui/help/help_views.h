#pragma once

#include "diagnostics/help/help_corpus.h"
#include "ui/kit/help_link.h"

#include <QAbstractButton>

class HelpWindowOpening;
class SharedHelpCorpus;

// The inline help link: the title (or the page's question) and " →", in the accent blue at
// 12 pt, wrapping onto as many lines as it needs. Opens the help window at its topic.
class HelpLink final : public QAbstractButton
{
    Q_OBJECT
public:
    HelpLink(HelpTopic topic, const std::optional<QString> &title, HelpWindowOpening &windows,
             QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The question-mark glyph (11 pt, the tertiary colour) with the page's question as its tooltip.
// Opens the help window at its topic.
class HelpGlyph final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int symbolSide = 11;

    HelpGlyph(HelpTopic topic, HelpWindowOpening &windows, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The program's help links: a link or glyph only where the corpus has a page for the surface
// (nothing, taking no space, elsewhere). The corpus is read when the first one is asked for.
class CorpusHelpLinks final : public HelpLinks
{
public:
    CorpusHelpLinks(const SharedHelpCorpus &corpus, HelpWindowOpening &windows);

    QWidget *makeLink(HelpSurface surface, const std::optional<QString> &title,
                      QWidget *parent) override;
    QWidget *makeGlyph(HelpSurface surface, QWidget *parent) override;

private:
    const SharedHelpCorpus &m_corpus;
    HelpWindowOpening &m_windows;
};
