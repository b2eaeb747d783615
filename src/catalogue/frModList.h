#pragma once

// The modifier list screen: the modifier item screen's list under its own header.

#include "catalogue/frModItem.h"

class TFModList : public TFModItem
{
    Q_OBJECT
public:
    explicit TFModList(QWidget* parent = nullptr);
};
