/*
 * Answers requests for help links and glyphs without a corpus: a test fills `pages`, lets the code
 * under test ask, then reads `asked` or finds the buttons by object name.
 */
#pragma once

#include "ui/kit/help_link.h"

#include <QList>
#include <QPushButton>

// Help links for tests: a button per surface that has a page; records what was asked for.
class FakeHelpLinks final : public HelpLinks
{
public:
    QList<HelpSurface> pages;
    QList<HelpSurface> asked;

    QWidget *makeLink(HelpSurface surface, const std::optional<QString> &title,
                      QWidget *parent) override
    {
        // Noted before the page check, so a surface that gets nullptr is in the list too.
        asked.append(surface);
        if (!pages.contains(surface))
            return nullptr;
        auto *link = new QPushButton(title.value_or(QStringLiteral("Help")) + " \u2192", parent);
        link->setObjectName("help." + helpSurfaceRawValue(surface));
        return link;
    }
    QWidget *makeGlyph(HelpSurface surface, QWidget *parent) override
    {
        asked.append(surface);
        if (!pages.contains(surface))
            return nullptr;
        auto *glyph = new QPushButton(QStringLiteral("?"), parent);
        glyph->setObjectName("helpGlyph." + helpSurfaceRawValue(surface));
        return glyph;
    }
};
