/*
 * Turns menu rows, given as JSON or as a record set, into one flat list in which each top entry is
 * followed directly by its sub-entries. FromJSON unwraps the rows from the "data" field and passes
 * them to FromRows, which walks the top rows with one cursor and refilters a second one to the
 * sub-rows of each. Input without the needed structure ends in EListMenuError instead of a partial
 * model.
 */
#include "shell/ListMenuModel.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

namespace
{

QString Translate(const char* text)
{
    return QCoreApplication::translate("TFListMenu", text);
}

// Doubles the quotes so that a value stays one literal in the filter: O'Neil becomes 'O''Neil'.
QString FilterText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool Load(TRecordSet& target, const QString& json)
{
    try {
        return LoadFromJSON(target, json, true);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TListMenuModel TListMenuModel::FromJSON(const QString& json)
{
    if (json.isEmpty())
        throw EListMenuError(Translate("JSONListMenu Empty"));
    TRecordSet menu;
    if (!Load(menu, json))
        throw EListMenuError(Translate("JSONListMenu Parsing Failed"));
    // The "data" text is read out as a string before the second load replaces the contents of the
    // same record set.
    if (!menu.HasField(QStringLiteral("data")) ||
        !Load(menu, menu.FieldByName(QStringLiteral("data")).AsString()))
        throw EListMenuError(Translate("config_splitview Not Found"));
    return FromRows(menu);
}

TListMenuModel TListMenuModel::FromRows(TRecordSet& rows)
{
    // Rows without the members every entry needs would fail half-way through a rebuild.
    for (const char* required : {"frame_name", "frame_alias", "frame_level", "frame_index"}) {
        if (!rows.Active() || !rows.HasField(QString::fromLatin1(required)))
            throw EListMenuError(Translate("config_splitview Not Found"));
    }
    // Without both columns the menu is flat: only rows of level 0 become entries.
    const bool hasGroups =
        rows.HasField(QStringLiteral("frame_id")) && rows.HasField(QStringLiteral("sub_from"));
    const bool hasDefaultImage = rows.HasField(QStringLiteral("image_default"));
    const bool hasSelectedImage = rows.HasField(QStringLiteral("image_selected"));

    // Own cursors over the caller's rows: its position, filter and order stay untouched.
    TRecordSet menu;
    menu.CloneCursor(rows);
    menu.SetCaseInsensitiveFilter(true);
    menu.SetIndexFieldNames(QStringLiteral("frame_index:A"));
    menu.SetFilter(QStringLiteral("frame_level = 0"));
    menu.SetFiltered(true);
    TRecordSet subMenu;
    subMenu.CloneCursor(rows);
    subMenu.SetCaseInsensitiveFilter(true);
    subMenu.SetIndexFieldNames(QStringLiteral("frame_index:A"));

    const auto entryOf = [&](TRecordSet& from) {
        TListMenuEntry entry;
        entry.Row = from.RecNo();
        entry.Caption = from.FieldByName(QStringLiteral("frame_name")).AsString();
        entry.Alias = from.FieldByName(QStringLiteral("frame_alias")).AsString();
        if (hasDefaultImage)
            entry.ImageDefault = from.FieldByName(QStringLiteral("image_default")).AsString();
        if (hasSelectedImage)
            entry.ImageSelected = from.FieldByName(QStringLiteral("image_selected")).AsString();
        entry.SearchText = entry.Caption;
        return entry;
    };

    TListMenuModel model;
    for (menu.First(); !menu.Eof(); menu.Next()) {
        TListMenuEntry top = entryOf(menu);
        top.Hint = top.Caption;
        // An index, not a reference: appending the sub-entries may move the list's storage.
        const int groupIndex = int(model.FEntries.size());
        model.FEntries.append(top);
        if (!hasGroups)
            continue;
        // Rows of level 1 whose sub_from matches no top row, and rows of deeper levels, do not
        // enter the model.
        subMenu.SetFilter(QStringLiteral("frame_level = 1 AND sub_from = ") +
                          FilterText(menu.FieldByName(QStringLiteral("frame_id")).AsString()));
        subMenu.SetFiltered(true);
        if (subMenu.RecordCount() == 0)
            continue;
        model.FEntries[groupIndex].HasSubMenu = true;
        for (subMenu.First(); !subMenu.Eof(); subMenu.Next()) {
            TListMenuEntry sub = entryOf(subMenu);
            sub.IsSubMenu = true;
            // With two sub-entries under the first top row, the list holds that row at 0, its
            // sub-entries at 1 and 2 with Group 0, and the next top row at 3.
            sub.Group = groupIndex;
            sub.Hint = top.Caption + QStringLiteral("_sub");
            // The top entry gathers its sub-entries' captions: Sales with Refund and Report gets
            // "Sales Refund Report".
            model.FEntries[groupIndex].SearchText += QLatin1Char(' ') + sub.Caption;
            model.FEntries.append(sub);
        }
    }
    return model;
}

// One alias per entry in the same order, blanks and duplicates kept, so positions match those in
// FEntries.
QStringList TListMenuModel::Aliases() const
{
    QStringList aliases;
    for (const TListMenuEntry& entry : FEntries)
        aliases << entry.Alias;
    return aliases;
}
