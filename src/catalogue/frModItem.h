#pragma once

// The modifier item screen: a list of the restaurant's transactions, each row drawn from the reply's
// "fieldname" (as an amount, as text and as a date). It loads once, when first shown; it has no
// input panel, and its search and "Load" do nothing yet. The modifier list screen is the same with
// its own header.

#include "catalogue/frCatalogue.h"

class TFModItem : public TFCatalogue
{
    Q_OBJECT
public:
    explicit TFModItem(QWidget* parent = nullptr);

    QPushButton* btnReloadData;

protected:
    TFModItem(const QString& objectName, const QString& title, QWidget* parent);
    bool LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const override;
    bool AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data) override;
};
