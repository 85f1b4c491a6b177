#pragma once

#include "diagnostics/help/help_surface.h"

#include <QString>

#include <optional>

class QWidget;

// Makes the inline link, or the glyph, that opens the help window at a surface's page. The
// program's are the corpus's (CorpusHelpLinks); NoHelpLinks draws none.
class HelpLinks
{
public:
    virtual ~HelpLinks() = default;
    // The link widget, or nullptr when there is no page for the surface (nothing is drawn).
    // `title` replaces the page's question as the link's text when given.
    virtual QWidget *makeLink(HelpSurface surface, const std::optional<QString> &title,
                              QWidget *parent)
        = 0;
    // The small "?" glyph that opens the help window at the surface's page, or nullptr when
    // there is none (nothing is drawn).
    virtual QWidget *makeGlyph(HelpSurface surface, QWidget *parent) = 0;
};

// No help anywhere: for windows built without the program's services (the galleries).
class NoHelpLinks final : public HelpLinks
{
public:
    QWidget *makeLink(HelpSurface, const std::optional<QString> &, QWidget *) override
    {
        return nullptr;
    }
    QWidget *makeGlyph(HelpSurface, QWidget *) override { return nullptr; }
};
