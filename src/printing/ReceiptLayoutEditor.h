#pragma once

// The receipt layout as a manager edits it on the printer screen. Texts, ticks and logos change
// the layout itself, never a composed document: a test print or a customer's receipt shown in
// between (with its invoice number and cashier filled in) changes nothing that is saved.

#include "printing/ReceiptLayout.h"

#include <QImage>
#include <QMap>
#include <QString>

class TReceiptLayoutEditor
{
public:
    TReceiptLayout& Layout() { return FLayout; }
    const TReceiptLayout& Layout() const { return FLayout; }
    // Forgets the logos chosen since the layout was last read or saved.
    void DropChosenLogos() { FLogos.clear(); }

    // The entries of `type` print `text` ("%s" is filled at print time).
    void SetText(const QString& type, const QString& text);
    // The entries of `type` are printed (ticked) or left out.
    void SetTicked(const QString& type, bool ticked);
    // The logo of `type` becomes `picture`; its file is written on Save.
    void SetLogo(const QString& type, const QImage& picture);

    // Writes the chosen logos into the image folder as "logo<type>.png", then the layout to
    // `path`. False with `error` when any file could not be written; the stored layout is then
    // the one before.
    bool Save(const QString& path, QString& error);

private:
    TReceiptLayout FLayout;
    QMap<QString, QImage> FLogos; // by type, chosen since the last save
};
