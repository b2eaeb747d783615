#pragma once

// What the sidebar shows, without widgets: the menu's rows grouped into top entries and the
// sub-entries that fold open under them, in the order the rows give. The sidebar builds its list
// from this; the rules are tested here.

#include "foundation/KarvelError.h"

#include <QList>
#include <QString>
#include <QStringList>

class TRecordSet;

// The menu cannot be built; the text is the one shown to the user.
class EListMenuError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

struct TListMenuEntry {
    int Row = 0;          // the row's number among the menu rows
    QString Caption;      // frame_name
    QString Alias;        // frame_alias, the screen it opens
    QString ImageDefault; // icon file names
    QString ImageSelected;
    bool IsSubMenu = false;
    bool HasSubMenu = false;
    int Group = -1; // a sub-entry's group: its position in Entries()
    // The text a search matches: a group's caption followed by those of its sub-entries, so that
    // finding a sub-entry finds its group too.
    QString SearchText;
    // A top entry's caption; a sub-entry's is its group's caption + "_sub".
    QString Hint;
};

class TListMenuModel
{
public:
    // From the menu text: an object whose "data" holds one object per row. Raises EListMenuError
    // "JSONListMenu Empty", "JSONListMenu Parsing Failed" or "config_splitview Not Found".
    static TListMenuModel FromJSON(const QString& json);
    // From rows already read (the login's reply). The rows and their cursor are left as they were.
    // Raises "config_splitview Not Found" when a member every entry needs is missing.
    static TListMenuModel FromRows(TRecordSet& rows);

    const QList<TListMenuEntry>& Entries() const { return FEntries; }
    bool IsEmpty() const { return FEntries.isEmpty(); }
    // The aliases the menu opens, in list order.
    QStringList Aliases() const;

private:
    QList<TListMenuEntry> FEntries;
};
