#pragma once

// The test receipt of the printer settings and of `karvel --test-print`: the stored layout around
// the sample cart (tempcart.json) or four sample items, totals with 11 % tax and cash, and the
// sample details.

#include "printing/ReceiptComposer.h"

#include <QString>

class TTestReceipt
{
public:
    // Composes into the composer's document (cleared first). Returns InvalidJson when the stored
    // layout cannot be read (header and footer are then left out), Built otherwise.
    static TReceiptComposer::TResult Compose(TReceiptComposer& composer, TReceiptLayout& layout,
                                             const QString& sampleCartPath);
    static QString SampleCartPath();

    static inline const QString Invoice = QStringLiteral("INV.982739702993");
    static inline const QString Cashier = QStringLiteral("Dewi Lestari");
};
