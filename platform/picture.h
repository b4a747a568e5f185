// A picture object as controls hold it: empty, a bitmap or an icon (an image with its own mask).
#pragma once

#include <QImage>

namespace corvane::platform {

// The picture types of the platform's picture objects.
enum class PictureType { None = 0, Bitmap = 1, Icon = 3 };

class StdPicture {
  public:
    StdPicture() = default;
    // A bitmap is opaque: any alpha channel of `image` is dropped.
    static StdPicture Bitmap(const QImage& image);
    // An icon keeps its alpha channel as its mask.
    static StdPicture Icon(const QImage& image);

    PictureType Type() const { return type_; }
    // An empty picture has no image (its handle is 0).
    bool IsEmpty() const { return type_ == PictureType::None; }
    // The image in 32-bit form (RGB32 for a bitmap, ARGB32 for an icon); null when empty.
    const QImage& Image() const { return image_; }
    // Size in pixels; 0 when empty.
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

    bool operator==(const StdPicture& other) const {
        return type_ == other.type_ && image_ == other.image_;
    }

  private:
    PictureType type_ = PictureType::None;
    QImage image_;
};

}  // namespace corvane::platform
