#pragma once

// The categories of the menu: name, position on the order screen and how many products each has.

#include "catalogue/frCatalogue.h"

class TCategoryChoice;

class TFCategory : public TFCatalogue
{
    Q_OBJECT
public:
    // `categories`: the product screen's category choice, forgotten after every change here.
    explicit TFCategory(QWidget* parent = nullptr, std::shared_ptr<TCategoryChoice> categories = {});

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

private:
    std::shared_ptr<TCategoryChoice> DatasetProductCategory;
};
