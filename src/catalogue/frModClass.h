#pragma once

// The modifier classes: named groups of choices with the least and the most a guest picks (0 to 4),
// which the order screen holds an order to.

#include "catalogue/frCatalogue.h"

class TCategoryChoice;

class TFModClass : public TFCatalogue
{
    Q_OBJECT
public:
    // `categories`: the product screen's category choice, forgotten after every change here.
    explicit TFModClass(QWidget* parent = nullptr, std::shared_ptr<TCategoryChoice> categories = {});

    QLineEdit* edName;
    QLineEdit* edMin;
    QLineEdit* edMax;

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
