/*
 * Applies a manager's changes to the layout in memory and holds chosen logos aside until Save.
 * Save works on a copy, writes the pictures first and the layout last, and takes the copy over
 * once everything is written.
 */
#include "printing/ReceiptLayoutEditor.h"

#include "foundation/OrvGlobalFunc.h"

#include <QCoreApplication>

namespace
{
bool SameType(const TReceiptLayoutEntry& entry, const QString& type)
{
    return entry.Type.compare(type, Qt::CaseInsensitive) == 0;
}
} // namespace

void TReceiptLayoutEditor::SetText(const QString& type, const QString& text)
{
    for (TReceiptLayoutEntry& entry : FLayout.Entries())
        if (SameType(entry, type))
            entry.Value = text;
}

void TReceiptLayoutEditor::SetTicked(const QString& type, bool ticked)
{
    for (TReceiptLayoutEntry& entry : FLayout.Entries())
        if (SameType(entry, type))
            entry.Status = ticked ? QStringLiteral("1") : QStringLiteral("0");
}

void TReceiptLayoutEditor::SetLogo(const QString& type, const QImage& picture)
{
    // A null picture is ignored, so a logo chosen earlier stays chosen.
    if (!picture.isNull())
        FLogos.insert(type, picture);
}

bool TReceiptLayoutEditor::Save(const QString& path, QString& error)
{
    // After a failure FLayout and FLogos are as before, so Save can be called again.
    TReceiptLayout saved = FLayout;
    for (auto logo = FLogos.cbegin(); logo != FLogos.cend(); ++logo) {
        // For "header-logo" the name is "logoheader-logo.png", which keeps the header's and
        // footer's pictures apart.
        const QString name = QStringLiteral("logo") + logo.key() + QStringLiteral(".png");
        if (!logo.value().save(GlobalFunction::LoadFile(name), "PNG")) {
            error =
                QCoreApplication::translate("TOrvBluetoothPrint", "The logo picture %1 could not be saved.")
                    .arg(name);
            return false;
        }
        for (TReceiptLayoutEntry& entry : saved.Entries())
            if (SameType(entry, logo.key()))
                entry.Value = name;
    }
    if (!saved.Save(path, error))
        return false;
    FLayout = saved;
    FLogos.clear();
    return true;
}
