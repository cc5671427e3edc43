/*
 * Win32 helpers that read the user's app theme from the registry and set the window's dark title
 * bar attribute to match. They also recognise the broadcast messages that mean the theme may have
 * changed, and load the program's icon at the system's big and small sizes.
 */
#include "titlebar.h"

#include <windows.h>

#include <dwmapi.h>

#include <cwchar>

namespace lumaro::windows {

namespace {

// Older SDK headers lack the name; the value is what Windows 10 20H1 and later understand.
constexpr DWORD immersiveDarkMode = 20;
constexpr int programIcon = 101;

} // namespace

void followAppTheme(void *hwnd)
{
    if (!hwnd)
        return;
    // Only used when the registry read succeeds; a failed read returns before the title bar is
    // touched.
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER,
                         L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                         L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    // A stored 0 means apps use the dark theme, so 0 gives TRUE and any other value gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(hwnd), immersiveDarkMode, &dark, sizeof(dark));
}

bool isThemeChangeMessage(unsigned message, long long lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // A WM_SETTINGCHANGE with a zero lParam carries no area name, so it is rejected before being
    // read as a string.
    if (message != WM_SETTINGCHANGE || lParam == 0)
        return false;
    // Switching between light and dark apps broadcasts this area name.
    const auto *area = reinterpret_cast<const wchar_t *>(static_cast<LPARAM>(lParam));
    return std::wcscmp(area, L"ImmersiveColorSet") == 0;
}

bool followAppThemeOn(const void *nativeMessage, void *hwnd)
{
    const auto *msg = static_cast<const MSG *>(nativeMessage);
    // Messages for other windows are ignored, so one window's filter reapplies the theme only to
    // its own handle.
    if (!msg || !hwnd || msg->hwnd != static_cast<HWND>(hwnd)
        || !isThemeChangeMessage(msg->message, static_cast<long long>(msg->lParam)))
        return false;
    followAppTheme(hwnd);
    return true;
}

void useProgramIcon(void *hwnd)
{
    if (!hwnd)
        return;
    const HINSTANCE program = GetModuleHandleW(nullptr);
    const auto load = [program](int width, int height) {
        // LR_SHARED hands the icon to the system, so the handles are never destroyed here.
        return static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(programIcon), IMAGE_ICON,
                                             width, height, LR_DEFAULTCOLOR | LR_SHARED));
    };
    const HWND window = static_cast<HWND>(hwnd);
    // Each size is sent only when it loaded; a failed load leaves that icon as the window had it.
    if (HICON big = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)))
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (HICON little = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)))
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
}

} // namespace lumaro::windows
