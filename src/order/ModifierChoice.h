#pragma once

// The modifier choice of the product popup, without widgets: the classes of one product built from
// its "Modifier/GetData" rows, which items are chosen, which class is current, and the click rules
// that decide when a class is satisfied and when the popup moves on to the next class. The popup
// draws what this holds and shows the toasts the results carry.

#include "foundation/TypeMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

class TRecordSet;

// One modifier item as the server delivered it, with its chosen state.
struct TModifierItem {
    QString ItemID, ItemName, Description, SmallDescription, ImageName;
    QString ClassName; // description_modifier
    double Price = 0;
    bool Chosen = false;
};

struct TModifierClass {
    QString Name;
    int Min = 0, Max = 0;
    // min or max from the server is not a whole number: the class refuses every click and keeps
    // the order from being committed, since nobody can tell whether it is required.
    bool Broken = false;
    QString MinText, MaxText; // as delivered, for the chip and for reports
    bool Satisfied = false;
    QList<TModifierItem> Items;

    int ChosenCount() const;
    QString ChipText() const { return MinText + QLatin1Char('|') + MaxText; }
};

// What a click or a commit check decided; the popup redraws and shows Toast (of ToastType) when set.
struct TModifierClickResult {
    bool Changed = false; // an item's chosen state or the class's satisfied flag changed
    bool MovedOn = false; // the next class became the current one
    QString Toast;
    TTypeMessage ToastType = TTypeMessage::Information;
};

class TModifierChoice
{
public:
    // Replaces the classes with those of the current product's rows ("Modifier/GetData": item_id,
    // item_name, description, small_description, price, image_name, description_modifier, min,
    // max). A class starts at every change of description_modifier; rows of a class name already
    // seen join that class, so a name never shows as two classes. Nothing chosen; the first class is
    // current. Raises ERecordSetError when a field is missing or a price is not a number.
    void Load(TRecordSet& modifiers);
    void Clear();

    const QList<TModifierClass>& Classes() const { return FClasses; }
    bool IsEmpty() const { return FClasses.isEmpty(); }
    // -1 when there are no classes.
    int CurrentClass() const { return FCurrent; }
    // A chip was pressed; out-of-range indexes are ignored.
    void SetCurrentClass(int index);

    // A click on item `itemIndex` of the current class, by the rules of the class's min and max.
    TModifierClickResult Click(int itemIndex);

    // Ids of the chosen items in class order, then item order, joined with ", ".
    QString ChosenList() const;
    // The chosen items in the same order; they become the entry's modifier lines.
    QList<TModifierItem> ChosenItems() const;
    // Index of the first class that is not satisfied, or -1.
    int FirstUnsatisfied() const;
    // Before "Add Cart": makes the first unsatisfied class current and gives the toast for it, or a
    // result without a toast when every class is satisfied.
    TModifierClickResult CheckComplete();
    // A text naming every broken class, empty when there is none; for the popup to show on opening.
    QString Problems() const;

    // The choice of an entry being edited: every class satisfied (broken ones stay refused), each
    // item chosen exactly when its id is among `lineIds` (the ids of the entry's lines).
    void MarkForEdit(const QStringList& lineIds);

    static QString RemoveOneText();
    static QString IncompleteText();

private:
    QList<TModifierClass> FClasses;
    int FCurrent = -1;

    static QString BrokenText(const TModifierClass& modifierClass);
};
