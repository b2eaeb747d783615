#include "OrvColor.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace
{

quint32 Level(quint32 value)
{
    return (value / 64) * 64;
}

void CheckNew(const QList<QString>& ids, const QString& valueID)
{
    if (ids.contains(valueID))
        throw EListColorError(QCoreApplication::translate("TListColor", "ID Available"));
}

} // namespace

QList<quint32> TListColor::Palette()
{
    QList<quint32> palette;
    palette.reserve(PaletteSize);
    for (quint32 r = 0; r < 256; r += 64)
        for (quint32 g = 0; g < 256; g += 64)
            for (quint32 b = 0; b < 256; b += 64)
                palette.append(0xFF000000u | (r << 16) | (g << 8) | b);
    return palette;
}

quint32 TListColor::RandomColor()
{
    auto* random = QRandomGenerator::global();
    const quint32 r = Level(random->bounded(256u));
    const quint32 g = Level(random->bounded(256u));
    const quint32 b = Level(random->bounded(256u));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Draws at random among the palette colours used least: while some colour is still unused that is
// one of those, and once every colour is taken the colours are shared out evenly.
quint32 TListColor::FreeColor() const
{
    QHash<quint32, int> uses;
    const QList<quint32> palette = Palette();
    for (quint32 color : palette)
        uses.insert(color, 0);
    for (quint32 color : FColor) {
        auto it = uses.find(color);
        if (it != uses.end())
            ++it.value();
    }
    const int fewest = *std::min_element(uses.cbegin(), uses.cend());
    if (fewest == 0) {
        // A random draw is a fair pick among the unused colours; a handful of draws is enough while
        // many are free, and the scan below settles it when few are left.
        for (int attempt = 0; attempt < PaletteSize; ++attempt) {
            const quint32 color = RandomColor();
            if (uses.value(color) == 0)
                return color;
        }
    }
    QList<quint32> candidates;
    for (quint32 color : palette) {
        if (uses.value(color) == fewest)
            candidates.append(color);
    }
    return candidates.at(QRandomGenerator::global()->bounded(static_cast<int>(candidates.size())));
}

quint32 TListColor::Add(const QString& valueID)
{
    CheckNew(FID, valueID);
    const quint32 color = FreeColor();
    FID.append(valueID);
    FColor.append(color);
    return color;
}

void TListColor::Add(const QString& valueID, quint32 valueColor)
{
    CheckNew(FID, valueID);
    FID.append(valueID);
    FColor.append(valueColor);
}

quint32 TListColor::GetColor(const QString& value) const
{
    const qsizetype index = FID.indexOf(value);
    return index < 0 ? NotFound : FColor.at(index);
}

QString TListColor::GetID(quint32 value) const
{
    const qsizetype index = FColor.indexOf(value);
    return index < 0 ? QString() : FID.at(index);
}

bool TListColor::isAvailable(const QString& valueID) const
{
    return FID.contains(valueID);
}
