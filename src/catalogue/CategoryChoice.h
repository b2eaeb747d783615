#pragma once

// The categories a product can be put in, as the product screen offers them. Loaded when first
// needed; the category and modifier class screens forget it after each change so that the product
// screen loads it again. The app owns one and hands it to the three screens.

#include <memory>

class TRecordSet;

class TCategoryChoice
{
public:
    TCategoryChoice();
    ~TCategoryChoice();

    // The loaded rows (an empty record set until loaded or after Forget).
    TRecordSet& Rows() const { return *FRows; }
    bool Missing() const;
    void Set(std::shared_ptr<TRecordSet> rows);
    void Forget();

private:
    std::shared_ptr<TRecordSet> FRows;
};
