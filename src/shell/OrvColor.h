#pragma once

// Gives every identifier its own colour (the dashboard colours table numbers with it). Colours are
// drawn from a palette of 64: opaque, each of red, green and blue one of 00, 40, 80, C0.

#include "foundation/KarvelError.h"
#include <QList>
#include <QString>

#include <stdexcept>

// Raised by TListColor::Add for an identifier that is already registered.
class EListColorError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TListColor
{
public:
    static constexpr quint32 NotFound = 0xFFFFFFFF;
    static constexpr int PaletteSize = 64;

    TListColor() = default;

    // Registers `valueID` with a palette colour no entry uses yet. Once all 64 are taken it reuses
    // one of the least used, so any number of identifiers can be added. Raises "ID Available" for
    // a duplicate.
    quint32 Add(const QString& valueID);
    // Registers `valueID` with `valueColor` (which may repeat a colour). Raises "ID Available" for
    // a duplicate.
    void Add(const QString& valueID, quint32 valueColor);

    quint32 GetColor(const QString& value) const;   // NotFound for an unknown identifier
    QString GetID(quint32 value) const;             // the first identifier with that colour, or ""
    bool isAvailable(const QString& valueID) const; // true when already registered
    int Count() const { return FID.size(); }

    // The whole palette, in a fixed order.
    static QList<quint32> Palette();

private:
    static quint32 RandomColor();
    quint32 FreeColor() const;

    QList<QString> FID;
    QList<quint32> FColor;
};
