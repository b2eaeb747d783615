#pragma once

// The shell's objects that live for the whole run, created and released by the start-up routine
// in a fixed order. Each is null before creation and after release; check before use.

class TKeyboardShow;
class TMainHelper;
class TGoFrame;
class TFListMenu;
class TDM;
class TPushNotif;

namespace Globals
{
inline TKeyboardShow* Keyboard = nullptr;
inline TMainHelper* MainHelper = nullptr;
inline TGoFrame* Frame = nullptr;
inline TFListMenu* Sidebar = nullptr;
inline TDM* DM = nullptr;
// Push notifications; not created in the desktop configuration.
inline TPushNotif* PushNotif = nullptr;
} // namespace Globals
