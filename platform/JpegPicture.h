#pragma once

#include <QByteArrayView>
#include <QImage>

// Decodes a JPEG picture with libjpeg-turbo; a null image when the bytes are not a picture
// it can decode.
QImage decodeJpeg(QByteArrayView bytes);
