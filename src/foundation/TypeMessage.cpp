/*
 * Maps a message kind to its translated title and its opaque colour; Information, like a value
 * outside the enum, falls out of each switch to the last return, so both functions give a result
 * for whatever kind comes in.
 */
#include "foundation/TypeMessage.h"

#include <QCoreApplication>

QString TypeMessageTitle(TTypeMessage kind)
{
    switch (kind) {
    case TTypeMessage::Error:
        return QCoreApplication::translate("TTypeMessage", "Error...");
    case TTypeMessage::Success:
        return QCoreApplication::translate("TTypeMessage", "Success!");
    case TTypeMessage::Information:
        break;
    }
    return QCoreApplication::translate("TTypeMessage", "Information");
}

QColor TypeMessageColor(TTypeMessage kind)
{
    switch (kind) {
    case TTypeMessage::Error:
        return QColor::fromRgba(0xFFFF6969);
    case TTypeMessage::Success:
        return QColor::fromRgba(0xFF4BC961);
    case TTypeMessage::Information:
        break;
    }
    return QColor::fromRgba(0xFF36414A);
}
