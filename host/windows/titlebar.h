#pragma once

// Plain Win32, callable from Qt code without <windows.h>: window handles travel as void *.
namespace lumaro::windows {

// Draws the title bar of `hwnd` dark or light, as the user's app theme says. When the theme
// cannot be read the title bar is left as the system draws it.
void followAppTheme(void *hwnd);

// Whether a window message says that the app theme or the window colorization may have changed,
// so that followAppTheme has to run again.
bool isThemeChangeMessage(unsigned message, long long lParam);

// For a native event filter: when `nativeMessage` (a Windows MSG) is such a change and is
// addressed to `hwnd`, applies the theme to `hwnd` again. Returns whether it did.
bool followAppThemeOn(const void *nativeMessage, void *hwnd);

// Gives `hwnd` the program's own icon (icon group 101) for its title bar and task bar button.
void useProgramIcon(void *hwnd);

} // namespace lumaro::windows
