/*
 * Keeps one shared record set that is replaced, not emptied, and never null, so Rows can
 * dereference it at any time, even after Set(nullptr).
 */
#include "catalogue/CategoryChoice.h"

#include "foundation/RecordSet.h"

TCategoryChoice::TCategoryChoice() : FRows(std::make_shared<TRecordSet>()) {}

TCategoryChoice::~TCategoryChoice() = default;

bool TCategoryChoice::Missing() const
{
    return !FRows->Active() || FRows->IsEmpty();
}

void TCategoryChoice::Set(std::shared_ptr<TRecordSet> rows)
{
    FRows = rows ? std::move(rows) : std::make_shared<TRecordSet>();
}

void TCategoryChoice::Forget()
{
    FRows = std::make_shared<TRecordSet>();
}
