// list_menu.json, the sidebar's menu, as the sidebar reads it at start-up. A menu that cannot be
// built raises EListMenuError with the text shown on the splash screen.

#include "FuzzRequire.h"

#include "shell/ListMenuModel.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    try {
        const TListMenuModel model = TListMenuModel::FromJSON(
            QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size)));
        // The sidebar looks each sub-entry's group up by its position.
        const QList<TListMenuEntry>& entries = model.Entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!entries[i].IsSubMenu)
                continue;
            const int group = entries[i].Group;
            FuzzRequire(group >= 0 && group < i && !entries[group].IsSubMenu && entries[group].HasSubMenu,
                        "a sub-entry follows the top entry of its group");
        }
        FuzzRequire(model.Aliases().size() == entries.size(), "one alias per entry");
    } catch (const EListMenuError&) {
    }
    return 0;
}
