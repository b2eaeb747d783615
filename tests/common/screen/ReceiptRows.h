#pragma once

// The rows of a receipt shown in a payment frame from "Total" on, as "caption | amount": what the
// guest reads about the money, and what a test compares with the payments stored.

#include "printing/ReceiptDocument.h"
#include "printing/ReceiptListView.h"

#include <QListWidget>
#include <QStringList>

inline QStringList ReceiptRowsFromTotal(QListWidget* receiptList)
{
    QStringList rows;
    const TReceiptDocument& receipt = TReceiptListView::Of(receiptList)->Document();
    for (int i = 0; i < receipt.LineCount(); ++i) {
        const TReceiptLine& line = receipt.Line(i);
        if (line.Hidden || line.Kind != TReceiptLine::TKind::Totals)
            continue;
        for (int l = 0; l + 1 < line.Labels.size(); l += 2)
            if (!rows.isEmpty() || line.Labels[l + 1].Name == "Total")
                rows << line.Labels[l].Text + " | " + line.Labels[l + 1].Text;
    }
    return rows;
}
