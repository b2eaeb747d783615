/*
 * Groups modifier rows into classes and applies each class's minimum and maximum as items are
 * clicked. Load() builds the classes, Click() works on the class at FCurrent and may step to the
 * next one, and CheckComplete() leads back to the first class still unsatisfied. The Satisfied
 * flag is what links them: Load(), Click() and MarkForEdit() write it, and FirstUnsatisfied()
 * reads it without counting again. MarkForEdit() works on classes already built, so it has to
 * follow Load().
 */
#include "order/ModifierChoice.h"

#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

namespace
{

// TModifierChoice is no QObject and has no tr() of its own, so the translation context is passed
// by hand. The context string is part of the lookup key: changing it would lose the existing
// translations.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TModifierChoice", text);
}

} // namespace

int TModifierClass::ChosenCount() const
{
    int count = 0;
    for (const TModifierItem& item : Items)
        count += item.Chosen ? 1 : 0;
    return count;
}

QString TModifierChoice::RemoveOneText()
{
    return Tr("Please remove 1 modifier");
}

QString TModifierChoice::IncompleteText()
{
    return Tr("Please selected modifier correctly!");
}

QString TModifierChoice::BrokenText(const TModifierClass& modifierClass)
{
    // The two-argument arg() fills both places in one pass, so a class name that itself contains
    // "%2" is shown as it is.
    return Tr("The modifier class \"%1\" has no whole-number minimum and maximum (%2); it cannot be "
              "chosen until it is corrected in the back office.")
        .arg(modifierClass.Name, modifierClass.ChipText());
}

void TModifierChoice::Clear()
{
    FClasses.clear();
    FCurrent = -1;
}

void TModifierChoice::Load(TRecordSet& modifiers)
{
    Clear();
    // Rows are gathered in a local list that reaches FClasses only after the loop. If a field or
    // price raises an error midway, the choice stays empty, as Clear() left it, and not half
    // filled.
    QList<TModifierClass> classes;
    TField itemId = modifiers.FieldByName(QStringLiteral("item_id"));
    TField itemName = modifiers.FieldByName(QStringLiteral("item_name"));
    TField description = modifiers.FieldByName(QStringLiteral("description"));
    TField smallDescription = modifiers.FieldByName(QStringLiteral("small_description"));
    TField price = modifiers.FieldByName(QStringLiteral("price"));
    TField imageName = modifiers.FieldByName(QStringLiteral("image_name"));
    TField className = modifiers.FieldByName(QStringLiteral("description_modifier"));
    TField minField = modifiers.FieldByName(QStringLiteral("min"));
    TField maxField = modifiers.FieldByName(QStringLiteral("max"));
    for (modifiers.First(); !modifiers.Eof(); modifiers.Next()) {
        TModifierItem item;
        item.ItemID = itemId.AsString();
        item.ItemName = itemName.AsString();
        item.Description = description.AsString();
        item.SmallDescription = smallDescription.AsString();
        item.Price = price.AsFloat();
        item.ImageName = imageName.AsString();
        item.ClassName = className.AsString();
        // Searches all classes so far, not just the last one: rows named A, B, A give two classes,
        // with the third row appended to A.
        qsizetype at = -1;
        for (qsizetype i = 0; i < classes.size(); ++i)
            if (classes[i].Name == item.ClassName)
                at = i;
        if (at < 0) {
            TModifierClass modifierClass;
            modifierClass.Name = item.ClassName;
            // The limits come from the first row of a class; min and max on its later rows are not
            // read.
            modifierClass.MinText = minField.AsString();
            modifierClass.MaxText = maxField.AsString();
            modifierClass.Broken = !ProcessFormat::TextToInt(modifierClass.MinText, modifierClass.Min) ||
                                   !ProcessFormat::TextToInt(modifierClass.MaxText, modifierClass.Max);
            // Parsing stops at the first failure, so one limit may have been read and the other
            // not. Both go to 0 so that no half-read pair is left behind.
            if (modifierClass.Broken)
                modifierClass.Min = modifierClass.Max = 0;
            // A class with minimum 0 is satisfied with nothing chosen; a higher minimum has to be
            // met by clicks first.
            modifierClass.Satisfied = !modifierClass.Broken && modifierClass.Min == 0;
            classes.append(modifierClass);
            at = classes.size() - 1;
        }
        classes[at].Items.append(item);
    }
    modifiers.First();
    FClasses = classes;
    FCurrent = FClasses.isEmpty() ? -1 : 0;
}

void TModifierChoice::SetCurrentClass(int index)
{
    if (index >= 0 && index < FClasses.size())
        FCurrent = index;
}

TModifierClickResult TModifierChoice::Click(int itemIndex)
{
    TModifierClickResult result;
    // FCurrent is tested first because -1 must not be used to index FClasses.
    if (FCurrent < 0 || itemIndex < 0 || itemIndex >= FClasses[FCurrent].Items.size())
        return result;
    TModifierClass& current = FClasses[FCurrent];
    if (current.Broken) {
        result.Toast = BrokenText(current);
        result.ToastType = TTypeMessage::Error;
        return result;
    }
    TModifierItem& clicked = current.Items[itemIndex];
    const int chosenBefore = current.ChosenCount();
    const bool wasSatisfied = current.Satisfied;
    bool moveOn = false;

    // A click the class's limits refuse: a chosen item may still be taken back.
    auto toggleWithinMax = [&] {
        // Below Max a click flips the item either way; at Max it can only take a chosen one back.
        // With Max 2 and two items chosen, a click on a third changes nothing and sets the toast.
        if (chosenBefore < current.Max) {
            clicked.Chosen = !clicked.Chosen;
            result.Changed = true;
        } else if (clicked.Chosen) {
            clicked.Chosen = false;
            result.Changed = true;
        } else {
            result.Toast = RemoveOneText();
        }
    };

    // With exactly one required, the items act like radio buttons: the clicked item replaces the
    // earlier one and cannot be unclicked. Clicking the item already chosen still moves on.
    if (current.Min == 1 && current.Max == 1) {
        for (TModifierItem& item : current.Items) {
            const bool chosen = &item == &clicked;
            result.Changed = result.Changed || item.Chosen != chosen;
            item.Chosen = chosen;
        }
        current.Satisfied = true;
        moveOn = true;
    } else if (current.Min > 0 && current.Max > 0) {
        if (chosenBefore <= current.Max)
            toggleWithinMax();
        // Counted again after the toggle. With Min 2 and Max 3, the first click leaves the class
        // unsatisfied and current; the second satisfies it and moves on. A third item then needs
        // SetCurrentClass() to come back.
        const int chosenAfter = current.ChosenCount();
        current.Satisfied = chosenAfter >= current.Min;
        moveOn = chosenAfter >= current.Min;
    } else if (current.Min == 0 && current.Max > 0) {
        // An optional class keeps its Satisfied flag and never moves on by itself, since no count
        // marks the choice as finished.
        toggleWithinMax();
    }
    result.Changed = result.Changed || current.Satisfied != wasSatisfied;
    if (moveOn && FCurrent + 1 < FClasses.size()) {
        ++FCurrent;
        result.MovedOn = true;
    }
    return result;
}

QList<TModifierItem> TModifierChoice::ChosenItems() const
{
    QList<TModifierItem> chosen;
    for (const TModifierClass& modifierClass : FClasses)
        for (const TModifierItem& item : modifierClass.Items)
            if (item.Chosen)
                chosen.append(item);
    return chosen;
}

QString TModifierChoice::ChosenList() const
{
    QStringList ids;
    for (const TModifierItem& item : ChosenItems())
        ids << item.ItemID;
    return ids.join(QStringLiteral(", "));
}

int TModifierChoice::FirstUnsatisfied() const
{
    for (qsizetype i = 0; i < FClasses.size(); ++i)
        if (!FClasses[i].Satisfied)
            return int(i);
    return -1;
}

TModifierClickResult TModifierChoice::CheckComplete()
{
    TModifierClickResult result;
    const int unsatisfied = FirstUnsatisfied();
    if (unsatisfied < 0)
        return result;
    // The switch of class is not reported in Changed or MovedOn, which stay false here;
    // CurrentClass() tells where the choice now stands.
    FCurrent = unsatisfied;
    const TModifierClass& modifierClass = FClasses[unsatisfied];
    result.Toast = modifierClass.Broken ? BrokenText(modifierClass) : IncompleteText();
    result.ToastType = modifierClass.Broken ? TTypeMessage::Error : TTypeMessage::Information;
    return result;
}

QString TModifierChoice::Problems() const
{
    QStringList texts;
    for (const TModifierClass& modifierClass : FClasses)
        if (modifierClass.Broken)
            texts << BrokenText(modifierClass);
    return texts.join(QLatin1Char('\n'));
}

void TModifierChoice::MarkForEdit(const QStringList& lineIds)
{
    for (TModifierClass& modifierClass : FClasses) {
        // Set without counting the chosen items against Min. In a class with both limits above 0,
        // the next accepted click works it out afresh. FCurrent is left as it was.
        modifierClass.Satisfied = !modifierClass.Broken;
        for (TModifierItem& item : modifierClass.Items)
            item.Chosen = !modifierClass.Broken && lineIds.contains(item.ItemID);
    }
}
