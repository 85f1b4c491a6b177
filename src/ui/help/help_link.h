#pragma once

#include "ui/help/help_surface.h"

#include <QString>

#include <optional>

class QWidget;

// Makes the inline link, or the glyph, that opens the help window at a surface's page. The help
// system provides the real one; without it (NoHelpLinks) no link is drawn.
class HelpLinks
{
public:
    virtual ~HelpLinks() = default;
    // The link widget, or nullptr when there is no page for the surface (nothing is drawn).
    // `title` replaces the page's own title when given.
    virtual QWidget *makeLink(HelpSurface surface, const std::optional<QString> &title,
                              QWidget *parent)
        = 0;
    // The small "?" glyph that opens the help window at the surface's page, or nullptr when
    // there is none (nothing is drawn; the default until the help system draws one).
    virtual QWidget *makeGlyph(HelpSurface surface, QWidget *parent)
    {
        Q_UNUSED(surface)
        Q_UNUSED(parent)
        return nullptr;
    }
};

class NoHelpLinks final : public HelpLinks
{
public:
    QWidget *makeLink(HelpSurface, const std::optional<QString> &, QWidget *) override
    {
        return nullptr;
    }
};
