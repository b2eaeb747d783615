#include "EscPosDecoder.h"

TEscPosDecoded DecodeEscPosBitmap(const QByteArray&)
{
    TEscPosDecoded decoded;
    decoded.Error = QStringLiteral("not decoded yet");
    return decoded;
}
