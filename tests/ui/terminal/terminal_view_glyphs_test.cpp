#include "terminal_view_input.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_glyphs_test {

namespace {

struct FaceCase
{
    const char *name;
    const char *sgr; // the look the row is printed in
    bool bold = false;
    bool italic = false;
};

void PrintTo(const FaceCase &face, std::ostream *out)
{
    *out << face.name;
}

class TerminalViewGlyphsTest : public testing::TestWithParam<FaceCase>
{
};

// Every printable ASCII character, printed in one of the faces the view draws, shows in its
// cell the pixels Qt's own text drawing gives that character in that face at that cell, as the
// view drew them before it drew runs of ASCII from the face's glyphs.
TEST_P(TerminalViewGlyphsTest, EveryCharacterShowsAsItsFaceDrawsItInItsCell)
{
    const FaceCase &face = GetParam();
    constexpr int columns = 100;
    DescriptorWatch watch;
    TerminalSession session {QSize(columns, 2), watch};
    TerminalView view;
    TerminalViewInput::sizeView(view, columns, 2);
    view.setSession(&session);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QByteArray characters;
    for (char c = 0x20; c < 0x7f; ++c)
        characters += c;
    // The cursor goes to the next row, so none is drawn on this one.
    session.surface().feed(QByteArray("\x1b[") + face.sgr + "m" + characters + "\x1b[m\r\n");
    const QImage shot = view.grab().toImage();

    const QFont terminalFont = TerminalSession::terminalFont();
    QFont font = terminalFont;
    font.setBold(face.bold);
    font.setItalic(face.italic);
    const QSizeF cell = TerminalSession::cellSize(terminalFont);
    const qreal baseline = std::round(QFontMetricsF(terminalFont).ascent());
    QImage expected(shot.size(), shot.format());
    expected.fill(TerminalSurface::defaultBackground());
    {
        QPainter painter(&expected);
        painter.setClipRect(QRectF(0, 0, expected.width(), static_cast<int>(cell.height())));
        painter.setFont(font);
        painter.setPen(TerminalSurface::defaultForeground());
        for (int column = 0; column < characters.size(); ++column)
            painter.drawText(QPointF(column * cell.width(), baseline),
                             QString(QLatin1Char(characters.at(column))));
    }
    QStringList differing;
    for (int column = 0; column < characters.size(); ++column) {
        const int left = static_cast<int>(column * cell.width());
        const int right = static_cast<int>((column + 1) * cell.width());
        int pixels = 0;
        for (int y = 0; y < static_cast<int>(cell.height()); ++y) {
            for (int x = left; x < right; ++x)
                pixels += shot.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        }
        if (pixels > 0)
            differing << QStringLiteral("'%1' (%2 pixels)")
                             .arg(QLatin1Char(characters.at(column)))
                             .arg(pixels);
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TerminalViewGlyphsTest,
    testing::Values(FaceCase {.name = "Regular", .sgr = "0"},
                    FaceCase {.name = "Bold", .sgr = "1", .bold = true},
                    FaceCase {.name = "Italic", .sgr = "3", .italic = true},
                    FaceCase {.name = "BoldItalic", .sgr = "1;3", .bold = true, .italic = true}),
    [](const testing::TestParamInfo<FaceCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_view_glyphs_test
