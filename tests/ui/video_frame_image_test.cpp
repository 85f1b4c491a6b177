// A decoded frame as an image without a GL context: every format the media stack hands the clips
// in, against Qt's own conversion on the CPU (the offscreen platform has no GL, so `toImage`
// converts there), and the colour spaces and ranges Qt's CPU path does not read.
#include "ui/kit/video_frame_image.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace video_frame_image_test {

namespace {

constexpr QSize frameSize {16, 8};

// A byte for plane `plane` at (column, line) of its own grid: distinct, away from the ends.
uchar pattern(int plane, int column, int line)
{
    return uchar(20 + (column * 23 + line * 41 + plane * 67) % 210);
}

// A frame of `format` whose every byte of every plane is `fill` of its plane and place.
QVideoFrame filled(QVideoFrameFormat::PixelFormat format,
                   const std::function<uchar(int, int, int)> &fill = pattern,
                   QVideoFrameFormat::ColorSpace space = QVideoFrameFormat::ColorSpace_BT601,
                   QVideoFrameFormat::ColorRange range = QVideoFrameFormat::ColorRange_Video)
{
    QVideoFrameFormat shape(frameSize, format);
    shape.setColorSpace(space);
    shape.setColorRange(range);
    QVideoFrame frame(shape);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        const int lines = frame.mappedBytes(plane) / frame.bytesPerLine(plane);
        for (int line = 0; line < lines; ++line) {
            uchar *row = frame.bits(plane) + qsizetype(line) * frame.bytesPerLine(plane);
            for (int column = 0; column < frame.bytesPerLine(plane); ++column)
                row[column] = fill(plane, column, line);
        }
    }
    frame.unmap();
    return frame;
}

// The largest difference of one channel between the two images (256 when they differ in size).
int largestDifference(const QImage &ours, const QImage &theirs)
{
    if (ours.size() != theirs.size())
        return 256;
    const QImage a = ours.convertToFormat(QImage::Format_RGB32);
    const QImage b = theirs.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

struct FormatCase
{
    const char *name;
    QVideoFrameFormat::PixelFormat format;
};

void PrintTo(const FormatCase &row, std::ostream *out)
{
    *out << row.name;
}

class VideoFrameImage : public testing::TestWithParam<FormatCase>
{
};

} // namespace

TEST_P(VideoFrameImage, MatchesQtsOwnConversion)
{
    const QVideoFrame frame = filled(GetParam().format);
    ASSERT_TRUE(frame.isValid());
    const QImage ours = videoFrameImage(frame);
    ASSERT_FALSE(ours.isNull());
    // Qt rounds its matrix to eighths of a step.
    EXPECT_LE(largestDifference(ours, frame.toImage()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VideoFrameImage,
    testing::Values(FormatCase {"Yuv420Planar", QVideoFrameFormat::Format_YUV420P},
                    FormatCase {"Yv12", QVideoFrameFormat::Format_YV12},
                    FormatCase {"Nv12", QVideoFrameFormat::Format_NV12},
                    FormatCase {"Nv21", QVideoFrameFormat::Format_NV21},
                    FormatCase {"Uyvy", QVideoFrameFormat::Format_UYVY},
                    FormatCase {"Yuyv", QVideoFrameFormat::Format_YUYV},
                    FormatCase {"Grey", QVideoFrameFormat::Format_Y8},
                    FormatCase {"Argb", QVideoFrameFormat::Format_ARGB8888},
                    FormatCase {"Xrgb", QVideoFrameFormat::Format_XRGB8888},
                    FormatCase {"Bgrx", QVideoFrameFormat::Format_BGRX8888},
                    FormatCase {"Rgbx", QVideoFrameFormat::Format_RGBX8888}),
    [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

struct ColourCase
{
    const char *name;
    QVideoFrameFormat::ColorSpace space;
    QVideoFrameFormat::ColorRange range;
    // The samples of every pixel.
    uchar luma;
    uchar cb;
    uchar cr;
    QRgb expected;
};

void PrintTo(const ColourCase &row, std::ostream *out)
{
    *out << row.name;
}

class VideoFrameColours : public testing::TestWithParam<ColourCase>
{
};

TEST_P(VideoFrameColours, FollowTheFramesSpaceAndRange)
{
    const ColourCase &row = GetParam();
    const QVideoFrame frame = filled(
        QVideoFrameFormat::Format_YUV420P,
        [&](int plane, int, int) { return plane == 0 ? row.luma
                                       : plane == 1  ? row.cb
                                                     : row.cr; },
        row.space, row.range);
    const QImage image = videoFrameImage(frame);
    ASSERT_FALSE(image.isNull());
    const QRgb got = image.pixel(3, 5);
    EXPECT_LE(std::abs(qRed(got) - qRed(row.expected)), 1) << qRed(got);
    EXPECT_LE(std::abs(qGreen(got) - qGreen(row.expected)), 1) << qGreen(got);
    EXPECT_LE(std::abs(qBlue(got) - qBlue(row.expected)), 1) << qBlue(got);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, VideoFrameColours,
    testing::Values(
        ColourCase {"VideoRangeBlack", QVideoFrameFormat::ColorSpace_BT601,
                    QVideoFrameFormat::ColorRange_Video, 16, 128, 128, qRgb(0, 0, 0)},
        ColourCase {"VideoRangeWhite", QVideoFrameFormat::ColorSpace_BT601,
                    QVideoFrameFormat::ColorRange_Video, 235, 128, 128, qRgb(255, 255, 255)},
        ColourCase {"BelowBlackStaysBlack", QVideoFrameFormat::ColorSpace_BT601,
                    QVideoFrameFormat::ColorRange_Video, 0, 128, 128, qRgb(0, 0, 0)},
        ColourCase {"StandardDefinitionRed", QVideoFrameFormat::ColorSpace_BT601,
                    QVideoFrameFormat::ColorRange_Video, 81, 90, 240, qRgb(255, 0, 0)},
        ColourCase {"HighDefinitionRed", QVideoFrameFormat::ColorSpace_BT709,
                    QVideoFrameFormat::ColorRange_Video, 63, 102, 240, qRgb(255, 0, 0)},
        ColourCase {"FullRangeGrey", QVideoFrameFormat::ColorSpace_BT709,
                    QVideoFrameFormat::ColorRange_Full, 128, 128, 128, qRgb(128, 128, 128)},
        ColourCase {"UnnamedSpaceIsStandardDefinition", QVideoFrameFormat::ColorSpace_Undefined,
                    QVideoFrameFormat::ColorRange_Video, 81, 90, 240, qRgb(255, 0, 0)}),
    [](const testing::TestParamInfo<ColourCase> &info) { return std::string(info.param.name); });

TEST(VideoFrameImageEdges, AnInvalidFrameIsANullImage)
{
    EXPECT_TRUE(videoFrameImage(QVideoFrame()).isNull());
}

// Qt lays out a planar 4:2:2 frame of its own with chroma lines a quarter of its width wide: a
// frame whose planes hold less than its size asks is read nowhere past its end.
TEST(VideoFrameImageEdges, PlanesSmallerThanTheFrameGiveANullImage)
{
    const QVideoFrame frame = filled(QVideoFrameFormat::Format_YUV422P);
    ASSERT_TRUE(frame.isValid());
    ASSERT_LT(frame.bytesPerLine(1), frameSize.width() / 2);
    EXPECT_TRUE(videoFrameImage(frame).isNull());
}

} // namespace video_frame_image_test
