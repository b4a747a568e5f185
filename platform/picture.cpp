// Picture objects: bitmaps drop their alpha channel, icons keep it.
#include "platform/picture.h"

namespace corvane::platform {

StdPicture StdPicture::Bitmap(const QImage& image) {
    StdPicture picture;
    if (!image.isNull()) {
        picture.type_ = PictureType::Bitmap;
        picture.image_ = image.convertToFormat(QImage::Format_RGB32);
    }
    return picture;
}

StdPicture StdPicture::Icon(const QImage& image) {
    StdPicture picture;
    if (!image.isNull()) {
        picture.type_ = PictureType::Icon;
        picture.image_ = image.convertToFormat(QImage::Format_ARGB32);
    }
    return picture;
}

}  // namespace corvane::platform
