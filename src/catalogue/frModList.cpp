/*
 * Gives the modifier item list its own object name and title.
 */
#include "catalogue/frModList.h"

TFModList::TFModList(QWidget* parent) : TFModItem(QStringLiteral("FModList"), tr("Modifier List"), parent) {}
