/*
 * Starts from the system's fixed font and falls back to known families, then to the first public
 * installed family that declares a fixed pitch. Only the family is replaced, so the size stays the
 * system's; with no such family installed, the system font is returned as it is.
 */
#include "agents/terminal/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

QFont fixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    // QFontInfo describes the font that was really matched, while QFont only holds the request.
    if (QFontInfo(font).fixedPitch())
        return font;
    static const QStringList preferred {QStringLiteral("DejaVu Sans Mono"),
                                        QStringLiteral("Noto Mono"),
                                        QStringLiteral("Liberation Mono")};
    for (const QString &family : preferred) {
        if (QFontDatabase::isFixedPitch(family)) {
            font.setFamily(family);
            return font;
        }
    }
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            font.setFamily(family);
            return font;
        }
    }
    return font;
}
