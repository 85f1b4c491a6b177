#pragma once

#include <QImage>

class QVideoFrame;

// A decoded movie frame as an image, converted on the CPU. `QVideoFrame::toImage` converts
// through a GL context of its own on a display that has GL, and that context's per-thread
// record is never freed; the clips' frames are small, so converting them here costs little. RGB
// frames (and grey ones) are copied as they are, the YUV ones the media stack decodes to
// (planar, semi-planar and packed 4:2:0 and 4:2:2) converted with their colour space's matrix and
// range. Any other format falls back to `toImage`; an invalid frame or one that cannot be read
// gives a null image.
QImage videoFrameImage(const QVideoFrame &frame);
