#pragma once

// The program's named colours: the one place a colour of the look is written. The style files
// name them as @Name (StyleBook::Load puts the colour in); code takes them with StylePalette::Rgba.
// ContrastPairs lists which text colour is drawn on which background, so that a test can hold
// every pair to the legibility rule.

#include <QColor>

#include <iterator>
#include <string_view>

namespace StylePalette
{

struct TNamedColor {
    std::string_view Name;
    QRgb Value; // ARGB
};

inline constexpr TNamedColor Colors[] = {
    // Surfaces and text
    {"Window", 0xFFF0F0EC},
    {"Card", 0xFFFFFFFF},
    {"Ink", 0xFF36414A},       // body text
    {"InkStrong", 0xFF1F2A44}, // headings, text on the brand colours
    {"InkMuted", 0xFF656D74},  // secondary text, placeholders
    {"Line", 0xFFD9DBD6},
    {"LineSoft", 0xFFE2E3DE},
    {"ToastBorder", 0xFFBCBFC2},
    {"ScrollHandle", 0x4636414A},
    {"PressedShade", 0x1E36414A},

    // Brand and message kinds (the kinds' own colours are also TypeMessageColor's)
    {"Amber", 0xFFFAB12F},
    {"AmberPressed", 0xFFE39A1C},
    {"AmberLight", 0xFFFFF1D6},
    {"AmberPale", 0xFFF3DDB2},
    {"Success", 0xFF4BC961},
    {"SuccessPressed", 0xFF3BAF50},
    {"SuccessText", 0xFF1E7B34},
    {"Error", 0xFFFF6969},
    {"ErrorPressed", 0xFFFF8080},
    {"ErrorText", 0xFFC62828},
    {"Information", 0xFF36414A},

    // Buttons and edits
    {"ButtonGray", 0xFFE4E5E1},
    {"ButtonGrayPressed", 0xFFD4D6D1},
    {"DisabledFill", 0xFFE9EAE6},
    {"DisabledText", 0xFF5F646A},
    {"EditFill", 0xFFF7F7F4},
    {"EditDisabledFill", 0xFFF2F2EF},
    {"FieldCaption", 0xFF5B5F86},
    {"LoadingText", 0xFF606060},

    // Veils over the window
    {"LoadingVeil", 0x6EF0F0EC},
    {"PopupVeil", 0x33000000},
    {"ConfirmVeil", 0x40000000},
    {"CalendarVeil", 0x4D000000},
    {"SettingsVeil", 0x80000000},
    {"PaymentVeil", 0x80000000},
    {"DrawerShade", 0x60000000},
    {"OrderVeil", 0xBF000000},

    // Order screen: chosen tiles and table states
    {"ChosenTile", 0xFFFDE5B9},
    {"TableDisabled", 0xFFEBEBED},
    {"ClassOpen", 0xFFBB3300}, // a modifier class still to choose from
    {"ClassDone", 0xFF28A3B3},

    // Switches: both tracks stand out 3:1 from a white row
    {"SwitchOn", 0xFFC0620A},
    {"SwitchOff", 0xFF858B92},

    // Transaction history: status badges (fill, text)
    {"BadgeCancelled", 0xFFFDE1E1},
    {"BadgeCancelledText", 0xFFB03A3A},
    {"BadgeUnpaid", 0xFFFCF5E3},
    {"BadgeUnpaidText", 0xFF7A6E0C},
    {"BadgePaid", 0xFFDAF6CA},
    {"BadgePaidText", 0xFF2E6E4B},
    {"BadgePending", 0xFFBCBFC2},
    {"BadgePendingText", 0xFF1F2A44},
    // An order with payments that is not paid yet (dashboard tiles, history rows)
    {"BadgePartly", 0xFFE3ECFC},
    {"BadgePartlyText", 0xFF1F4E8C},

    // Kitchen screen: a ticket's head by how long it has waited, a done line
    {"KitchenCalm", 0xFFDCF2E1},
    {"KitchenAmber", 0xFFFFD98A},
    {"KitchenRed", 0xFFC62828},
    {"KitchenDone", 0xFFF2F2EF},

    // Sign-in backdrop
    {"LoginGlowWarm", 0xFFFFF3DA},
    {"LoginGlowMid", 0xFFF7F2E8},
    {"LoginGlowCool", 0xFFECEDE8},

    // Sidebar on the amber base colour
    {"SidebarFill", 0x38FFFFFF},
    {"SidebarFillFocus", 0x50FFFFFF},
    {"SidebarEdge", 0x78FFFFFF},
    {"SidebarLine", 0x6EFFFFFF},
    {"SidebarPressed", 0x32FFFFFF},

    // On-screen keyboard
    {"KeyboardPanel", 0xFFDF7A21},
    {"KeyText", 0xFF9A4A08},
    {"KeyPressed", 0xFFFFE3C4},
    {"KeyClear", 0xFFD32F2F},
    {"KeyClearPressed", 0xFFC62828},

    // Date picker
    {"CalendarAccent", 0xFFFF9575},
    {"CalendarDay", 0xFF313131},
    {"CalendarPastDay", 0xFF6E6E6E},
};

// The position of `name` in Colors, or -1.
constexpr int IndexOf(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(Colors)); ++i)
        if (Colors[i].Name == name)
            return i;
    return -1;
}

// The colour of `name`, or nullptr for a name not in the table.
inline const QRgb* Find(std::string_view name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &Colors[index].Value;
}

// The colour of `name` for code; a name not in the table does not compile.
consteval QRgb Rgba(std::string_view name)
{
    const int index = IndexOf(name);
    if (index < 0)
        throw "unknown colour name";
    return Colors[index].Value;
}

// A text colour on a background. A translucent background is laid over `Under`; `Alpha` (0-255),
// when set, replaces the background's own alpha (a tint the code makes from a colour).
struct TContrastPair {
    std::string_view Text;
    std::string_view Background;
    std::string_view Under;
    bool Large; // at least 24 px, or 18.66 px bold
    int Alpha;
    const char* Where;
};

inline constexpr TContrastPair ContrastPairs[] = {
    {"Ink", "Window", {}, false, -1, "labels on the window, placeholder screens"},
    {"Ink", "Card", {}, false, -1, "card text: messages, confirmation title, settings captions"},
    {"InkMuted", "Card", {}, false, -1, "confirmation caption, the Close of toasts and popups"},
    {"InkMuted", "Window", {}, false, -1, "placeholders on the window"},
    {"InkMuted", "EditFill", {}, false, -1, "placeholders in the sign-in edits"},
    {"Ink", "ButtonGray", {}, false, -1, "plain and grey buttons"},
    {"Ink", "ButtonGrayPressed", {}, false, -1, "grey button pressed"},
    {"DisabledText", "DisabledFill", {}, false, -1, "disabled buttons"},
    {"DisabledText", "EditDisabledFill", {}, false, -1, "disabled edits"},
    {"InkStrong", "AmberPale", {}, false, -1, "Login while disabled"},
    {"InkStrong", "Amber", {}, false, -1, "main buttons, side button, splash, sidebar selection"},
    {"InkStrong", "AmberPressed", {}, false, -1, "main button pressed"},
    {"InkStrong", "Success", {}, false, -1, "green button"},
    {"InkStrong", "SuccessPressed", {}, false, -1, "green button pressed"},
    {"InkStrong", "Error", {}, false, -1, "red button"},
    {"InkStrong", "ErrorPressed", {}, false, -1, "red button pressed"},
    {"ErrorText", "Card", {}, false, -1, "error title of toasts and popups"},
    {"Card", "ErrorText", {}, false, -1, "unprinted kitchen tickets on the dashboard: white on red"},
    {"ErrorText", "AmberLight", {}, false, -1, "Reprint and Divert pressed on the unprinted band"},
    {"SuccessText", "Card", {}, false, -1, "success title"},
    {"Information", "Card", {}, false, -1, "information title"},
    {"Ink", "Error", "Card", false, 64, "confirmation description, error tint"},
    {"Ink", "Success", "Card", false, 64, "confirmation description, success tint"},
    {"Ink", "Information", "Card", false, 64, "confirmation description, information tint"},
    {"LoadingText", "LoadingVeil", "Window", false, -1, "loading text"},
    {"InkStrong", "Card", {}, false, -1, "sign-in heading, focused edit text"},
    {"InkStrong", "EditFill", {}, false, -1, "sign-in edit text"},
    {"FieldCaption", "EditFill", {}, false, -1, "floating caption in a sign-in edit"},
    {"FieldCaption", "Card", {}, false, -1, "floating caption in a focused edit"},
    {"Ink", "Amber", {}, false, -1, "sidebar captions and subtitle"},
    {"InkStrong", "SidebarFill", "Amber", false, -1, "sidebar search text"},
    {"Ink", "SidebarFill", "Amber", false, -1, "sidebar search placeholder"},
    {"InkStrong", "SidebarFillFocus", "Amber", false, -1, "sidebar search text, focused"},
    {"Ink", "SidebarFillFocus", "Amber", false, -1, "sidebar search placeholder, focused"},
    {"KeyText", "Card", {}, false, -1, "keyboard keys"},
    {"KeyText", "KeyPressed", {}, false, -1, "keyboard key pressed"},
    {"Card", "KeyClear", {}, false, -1, "keyboard CLEAR"},
    {"Card", "KeyClearPressed", {}, false, -1, "keyboard CLEAR pressed"},
    {"CalendarDay", "Card", {}, false, -1, "days to come, months, years, today's number"},
    {"CalendarPastDay", "Card", {}, false, -1, "days gone by"},
    {"InkStrong", "CalendarAccent", {}, false, -1, "picker header, weekday names, selected day"},
    {"Ink", "ChosenTile", {}, false, -1, "order screen: chosen tiles and chips"},
    {"InkMuted", "Card", {}, false, -1, "order screen: tile captions"},
    {"BadgeCancelledText", "BadgeCancelled", {}, false, -1, "history: Cancelled badge"},
    {"BadgeUnpaidText", "BadgeUnpaid", {}, false, -1, "history: Unpaid badge"},
    {"BadgePaidText", "BadgePaid", {}, false, -1, "history: Paid badge"},
    {"BadgePendingText", "BadgePending", {}, false, -1, "history: Pending badge"},
    {"BadgePartlyText", "BadgePartly", {}, false, -1, "dashboard and history: Partly paid mark"},
    {"InkStrong", "KitchenCalm", {}, false, -1, "kitchen: head of a ticket under 5 minutes"},
    {"InkStrong", "KitchenAmber", {}, false, -1, "kitchen: head of a ticket of 5 to 10 minutes"},
    {"Card", "KitchenRed", {}, false, -1, "kitchen: head of a ticket over 10 minutes"},
    {"InkMuted", "KitchenDone", {}, false, -1, "kitchen: a line done"},
    {"ErrorText", "Card", {}, false, -1, "kitchen: CANCEL lines"},
    {"BadgeCancelledText", "BadgeCancelled", {}, false, -1, "kitchen: the back-office away"},
};

} // namespace StylePalette
