/*
 * Converts a video frame to a QImage by one of three routes, chosen from its pixel format. A
 * format with a YuvShape is mapped and converted pixel by pixel, one that matches a QImage format
 * is mapped and copied, and any other goes to Qt's own conversion. The shape lets a single loop
 * serve planar, semi-planar and packed layouts, and it also drives the bounds check that must pass
 * before a sample is read.
 */
#include "ui/kit/video_frame_image.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Where a YUV format keeps its samples: the plane of each, the step in bytes from one sample to
// the next along a line and its first byte, and how many pixels share one chroma sample across
// and down.
struct YuvShape
{
    // The defaults describe three separate planes with chroma halved both ways; the cases in
    // yuvShape name mostly what differs from that.
    int lumaPlane = 0;
    int lumaStep = 1;
    int lumaOffset = 0;
    int cbPlane = 1;
    int crPlane = 2;
    int chromaStep = 1;
    int cbOffset = 0;
    int crOffset = 0;
    int across = 2;
    int down = 2;
};

std::optional<YuvShape> yuvShape(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_YUV420P:
        return YuvShape {.cbPlane = 1, .crPlane = 2};
    case F::Format_YV12:
        return YuvShape {.cbPlane = 2, .crPlane = 1};
    case F::Format_YUV422P:
        return YuvShape {.cbPlane = 1, .crPlane = 2, .down = 1};
    case F::Format_NV12:
        // Cb and Cr alternate in one plane, so a step of 2 skips over the other's byte.
        return YuvShape {.cbPlane = 1, .crPlane = 1, .chromaStep = 2, .crOffset = 1};
    case F::Format_NV21:
        return YuvShape {.cbPlane = 1, .crPlane = 1, .chromaStep = 2, .cbOffset = 1};
    case F::Format_UYVY:
        // Four bytes, Cb Y Cr Y, carry two pixels. Pixel 3 has its luma at byte 3 * 2 + 1 = 7 and
        // shares the chroma at bytes 4 and 6 with pixel 2.
        return YuvShape {.lumaStep = 2,
                         .lumaOffset = 1,
                         .cbPlane = 0,
                         .crPlane = 0,
                         .chromaStep = 4,
                         .crOffset = 2,
                         .down = 1};
    case F::Format_YUYV:
        return YuvShape {.lumaStep = 2,
                         .cbPlane = 0,
                         .crPlane = 0,
                         .chromaStep = 4,
                         .cbOffset = 1,
                         .crOffset = 3,
                         .down = 1};
    default:
        return std::nullopt;
    }
}

// The luma weights of red and blue in the frame's colour space (standard definition's when it
// names none, as Qt's own conversion on the CPU takes it).
std::pair<double, double> lumaWeights(const QVideoFrameFormat &format)
{
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return {0.2126, 0.0722};
    case QVideoFrameFormat::ColorSpace_BT2020:
        return {0.2627, 0.0593};
    case QVideoFrameFormat::ColorSpace_BT601:
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        return {0.299, 0.114};
    case QVideoFrameFormat::ColorSpace_Undefined:
        break;
    }
    return {0.299, 0.114};
}

int channel(double value)
{
    // The clamp is needed because YUV can express values outside RGB: a limited-range luma byte of
    // 255 gives 239 / 219, which would be 278.
    return std::clamp(int(std::lround(value * 255.0)), 0, 255);
}

// Whether the frame's planes hold every sample its size asks of them.
bool holds(const QVideoFrame &frame, const YuvShape &shape)
{
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0)
        return false;
    const auto fits = [&](int plane, int step, int offset, int across, int down) {
        const qsizetype line = frame.bytesPerLine(plane);
        // The last byte read on a line. An odd width still counts its half-used chroma sample: for
        // NV12 at width 5, Cr ends at (4 / 2) * 2 + 1 = 5, so the line must hold at least 6 bytes.
        // The last line need only reach this byte, not its full stride.
        const qsizetype last = qsizetype((width - 1) / across) * step + offset;
        return last < line
            && qsizetype((height - 1) / down) * line + last < frame.mappedBytes(plane);
    };
    return fits(shape.lumaPlane, shape.lumaStep, shape.lumaOffset, 1, 1)
        && fits(shape.cbPlane, shape.chromaStep, shape.cbOffset, shape.across, shape.down)
        && fits(shape.crPlane, shape.chromaStep, shape.crOffset, shape.across, shape.down);
}

// The frame must already be mapped, since the plane pointers and sizes are read straight from it.
QImage convertYuv(const QVideoFrame &frame, const YuvShape &shape)
{
    const int width = frame.width();
    const int height = frame.height();
    const auto [kr, kb] = lumaWeights(frame.surfaceFormat());
    const double kg = 1.0 - kr - kb;
    const bool full = frame.surfaceFormat().colorRange() == QVideoFrameFormat::ColorRange_Full;
    // Limited range, also assumed when the frame names no range, puts luma at 16 to 235 and chroma
    // at 16 to 240 around 128.
    const double lumaScale = full ? 255.0 : 219.0;
    const double lumaBase = full ? 0.0 : 16.0;
    const double chromaScale = full ? 255.0 : 224.0;
    QImage image(width, height, QImage::Format_RGB32);
    const uchar *luma = frame.bits(shape.lumaPlane);
    const int lumaLine = frame.bytesPerLine(shape.lumaPlane);
    const uchar *cb = frame.bits(shape.cbPlane);
    const uchar *cr = frame.bits(shape.crPlane);
    const int cbLine = frame.bytesPerLine(shape.cbPlane);
    const int crLine = frame.bytesPerLine(shape.crPlane);
    if (!luma || !cb || !cr || !holds(frame, shape))
        return {};
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *lumaRow = luma + qsizetype(y) * lumaLine;
        const int chromaY = y / shape.down;
        for (int x = 0; x < width; ++x) {
            const double light
                = (lumaRow[qsizetype(x) * shape.lumaStep + shape.lumaOffset] - lumaBase)
                / lumaScale;
            // Integer division gives neighbouring pixels the same chroma sample, with no blending
            // between samples.
            const qsizetype chromaX = qsizetype(x / shape.across) * shape.chromaStep;
            const double blue = (cb[qsizetype(chromaY) * cbLine + chromaX + shape.cbOffset] - 128.0)
                / chromaScale;
            const double red = (cr[qsizetype(chromaY) * crLine + chromaX + shape.crOffset] - 128.0)
                / chromaScale;
            const double r = light + (2.0 - 2.0 * kr) * red;
            const double b = light + (2.0 - 2.0 * kb) * blue;
            // Green is what remains of light = kr * r + kg * g + kb * b. In limited BT.601, the
            // bytes Y 81, Cb 90, Cr 240 give light 0.297, blue -0.170 and red 0.5, which comes out
            // as 254, 0, 0 after clamping.
            const double g = (light - kr * r - kb * b) / kg;
            out[x] = qRgb(channel(r), channel(g), channel(b));
        }
    }
    return image;
}

} // namespace

QImage videoFrameImage(const QVideoFrame &input)
{
    if (!input.isValid())
        return {};
    // Mapping needs a frame that is not const; this copy shares the input's pixel data rather than
    // duplicating it.
    QVideoFrame frame = input;
    const QImage::Format direct
        = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    const std::optional<YuvShape> shape = yuvShape(frame.pixelFormat());
    // Decided before mapping, so this way out has nothing to unmap.
    if (direct == QImage::Format_Invalid && !shape)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage image;
    if (shape)
        image = convertYuv(frame, *shape);
    else if (frame.bits(0)
             && qsizetype(frame.bytesPerLine(0)) * frame.height() <= frame.mappedBytes(0))
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), direct)
                    .copy();
    // By now the image owns its pixels: convertYuv fills its own, and copy() takes them out of the
    // mapped memory, which must not be used after this. A frame whose planes were too small also
    // passes here, with the image still null.
    frame.unmap();
    return image;
}
