#pragma once

// The categories of the menu: name, position on the order screen and how many products each has.

#include "catalogue/frCatalogue.h"

class TFProduct;

class TFCategory : public TFCatalogue
{
    Q_OBJECT
public:
    explicit TFCategory(QWidget* parent = nullptr);

    QLineEdit* edName;
    QLineEdit* edIndex;

protected:
    bool LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const override;
    bool AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data) override;
    void ClearInput() override;
    void FillInput(TRecordSet& data) override;
    std::optional<TInputRefusal> CheckInput() const override;
    bool Insert() override;
    TNameValueList Replaced() const override;
    void Changed() override;
    void PrepareShow() override;

private:
    // The product screen, whose category choice is emptied after every change here.
    QPointer<TFProduct> DatasetProductCategory;
};
