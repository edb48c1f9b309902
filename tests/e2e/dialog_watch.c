/* Dialog watcher for the end-to-end tests.
 *
 *     dialog_watch.exe LOG STOPFILE DELAY_MS
 *
 * Polls the top-level windows every 50 ms. Each visible window of the dialog
 * class "#32770" is recorded and then closed with OK: DELAY_MS after it was
 * first seen (so that anything its owner wrongly does while the box is still
 * open happens before the press), its caption and the text of its control
 * 0xFFFF are read byte for byte in the ANSI code page and in UTF-16LE, and
 * WM_COMMAND IDOK is posted to it. One line a dialog is appended to LOG:
 *     dialog pid=<owner process> seen=<unix time> pressed=<unix time> caption=<hex> text=<hex> icon=<0 or 1>
 *            wcaption=<hex of UTF-16LE> wtext=<hex of UTF-16LE>
 * (icon=1: an icon control of the box holds an icon). Every top-level window
 * of the class "Static" (the launcher's splash) gets a line when it is first
 * seen and whenever its styles change:
 *     window pid=<owner process> seen=<unix time> style=<hex> exstyle=<hex>
 * Ends when STOPFILE exists.
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "helper_common.h"

#define MAX_PENDING 64
#define MAX_STATIC 64

struct Pending {
    HWND window;
    double seen;
    int pressed;
};

static struct Pending pending[MAX_PENDING];

/* The last styles recorded for each Static top-level window. */
struct Watched {
    HWND window;
    LONG style, exStyle;
};
static struct Watched watched[MAX_STATIC];
static const char *logPath;

static void Hex(const char *s, char *out, size_t size)
{
    size_t o = 0;
    for (; *s && o + 3 < size; s++, o += 2)
        sprintf(out + o, "%02x", (unsigned char)*s);
    out[o] = 0;
}

/* Asks a window of another process for its text with WM_GETTEXT, which the
 * system marshals across processes (GetWindowTextA would not ask a control
 * of another process). */
static void WindowText(HWND w, char *buf, size_t size)
{
    DWORD_PTR got = 0;
    buf[0] = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, (WPARAM)size, (LPARAM)buf, SMTO_ABORTIFHUNG, 2000, &got))
        buf[0] = 0;
    buf[size - 1] = 0;
}

/* The same, in UTF-16: the text of a wide message box in any script. */
static void WindowTextWide(HWND w, WCHAR *buf, size_t size)
{
    DWORD_PTR got = 0;
    buf[0] = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, (WPARAM)size, (LPARAM)buf, SMTO_ABORTIFHUNG, 2000, &got))
        buf[0] = 0;
    buf[size - 1] = 0;
}

static void HexWide(const WCHAR *s, char *out, size_t size)
{
    size_t o = 0;
    for (; *s && o + 5 < size; s++, o += 4)
        sprintf(out + o, "%02x%02x", (unsigned)(*s & 0xFF), (unsigned)(*s >> 8));
    out[o] = 0;
}

static HWND MessageTextControl(HWND dialog)
{
    HWND c = GetDlgItem(dialog, 0xFFFF);
    if (c)
        return c;
    for (c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrA(c, GWLP_ID) & 0xFFFF) == 0xFFFF)
            return c;
    }
    return NULL;
}

/* 1 when a static icon control of the dialog holds an icon (STM_GETICON
 * carries no pointer, so it asks across processes as well). */
static int HasIcon(HWND dialog)
{
    char cls[64];
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!GetClassNameA(c, cls, sizeof cls) || lstrcmpiA(cls, "Static") != 0)
            continue;
        if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        DWORD_PTR icon = 0;
        if (SendMessageTimeoutA(c, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon) && icon)
            return 1;
    }
    return 0;
}

static void AppendLine(const char *line)
{
    FILE *f = fopen(logPath, "ab");
    if (f) {
        fputs(line, f);
        fclose(f);
    }
}

/* Records a Static top-level window's styles when they are new or changed. */
static void WatchStatic(HWND w)
{
    LONG style = GetWindowLongA(w, GWL_STYLE), exStyle = GetWindowLongA(w, GWL_EXSTYLE);
    int freeSlot = -1;
    for (int i = 0; i < MAX_STATIC; i++) {
        if (watched[i].window == w) {
            if (watched[i].style == style && watched[i].exStyle == exStyle)
                return;
            freeSlot = i;
            break;
        }
        if (!watched[i].window && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot < 0)
        return;
    watched[freeSlot].window = w;
    watched[freeSlot].style = style;
    watched[freeSlot].exStyle = exStyle;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char line[160];
    snprintf(line, sizeof line, "window pid=%lu seen=%.3f style=%08lx exstyle=%08lx\n", (unsigned long)pid,
             UnixNow(), (unsigned long)style, (unsigned long)exStyle);
    AppendLine(line);
}

static void RecordAndPress(struct Pending *p)
{
    char caption[2048], text[4096];
    char hexCaption[4096 + 1], hexText[8192 + 1];
    static WCHAR wideCaption[2048], wideText[4096];
    static char hexWideCaption[8192 + 1], hexWideText[16384 + 1];
    DWORD pid = 0;
    GetWindowThreadProcessId(p->window, &pid);
    WindowText(p->window, caption, sizeof caption);
    HWND t = MessageTextControl(p->window);
    WindowTextWide(p->window, wideCaption, 2048);
    if (t) {
        WindowText(t, text, sizeof text);
        WindowTextWide(t, wideText, 4096);
    } else {
        strcpy(text, "");
        wideText[0] = 0;
    }
    HexWide(wideCaption, hexWideCaption, sizeof hexWideCaption);
    HexWide(wideText, hexWideText, sizeof hexWideText);
    Hex(caption, hexCaption, sizeof hexCaption);
    Hex(text, hexText, sizeof hexText);
    int icon = HasIcon(p->window);
    double pressed = UnixNow();
    PostMessageA(p->window, WM_COMMAND, IDOK, 0);
    FILE *f = fopen(logPath, "ab");
    if (f) {
        fprintf(f, "dialog pid=%lu seen=%.3f pressed=%.3f caption=%s text=%s icon=%d wcaption=%s wtext=%s%s\n",
                (unsigned long)pid, p->seen, pressed, hexCaption, hexText, icon, hexWideCaption, hexWideText,
                t ? "" : " notext=1");
        fclose(f);
    }
    p->pressed = 1;
}

static BOOL CALLBACK Visit(HWND w, LPARAM unused)
{
    (void)unused;
    char cls[64];
    if (!GetClassNameA(w, cls, sizeof cls))
        return TRUE;
    if (lstrcmpiA(cls, "Static") == 0) {
        WatchStatic(w);
        return TRUE;
    }
    if (!IsWindowVisible(w) || strcmp(cls, "#32770") != 0)
        return TRUE;
    int freeSlot = -1;
    for (int i = 0; i < MAX_PENDING; i++) {
        if (pending[i].window == w)
            return TRUE;
        if (!pending[i].window && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot >= 0) {
        pending[freeSlot].window = w;
        pending[freeSlot].seen = UnixNow();
        pending[freeSlot].pressed = 0;
    }
    return TRUE;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: dialog_watch LOG STOPFILE DELAY_MS\n");
        return 2;
    }
    logPath = argv[1];
    const char *stopFile = argv[2];
    double delay = atoi(argv[3]) / 1000.0;
    for (;;) {
        if (GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES)
            return 0;
        EnumWindows(Visit, 0);
        for (int i = 0; i < MAX_STATIC; i++)
            if (watched[i].window && !IsWindow(watched[i].window))
                watched[i].window = NULL;
        double now = UnixNow();
        for (int i = 0; i < MAX_PENDING; i++) {
            struct Pending *p = &pending[i];
            if (!p->window)
                continue;
            if (!IsWindow(p->window)) {
                p->window = NULL;
            } else if (!p->pressed && now - p->seen >= delay) {
                RecordAndPress(p);
            }
        }
        Sleep(50);
    }
}
