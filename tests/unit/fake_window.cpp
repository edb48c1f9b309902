// In-memory splash window, timer, window enumeration, process status and
// message loop. See fake_window.h.
#include "tests/unit/fake_window.h"

#include "tests/unit/fake_platform.h"

#include <cstring>

// Plays the splash window, its timer, window enumeration, process and thread status and the
// message loop against a tick counter instead of real time. A test fills fakeWindowScript, runs
// the launcher, then reads fakeWindowRecord, while `state` holds the live window and timer between
// calls. PlatformMessageStep moves the clock one tick and runs the armed timer's callback, which
// may call back into these functions. The tick decides which scripted windows are present and
// whether the process has ended. All three objects are globals, so FakeWindowReset has to run
// between tests.
FakeWindowScript fakeWindowScript;
FakeWindowRecord fakeWindowRecord;

namespace {

// Only the addresses of these bytes matter: they serve as unique non-null handles, and their
// contents are never read.
char splashWindowObject;
char splashBitmapObject;
// Handles of the other top-level windows are the addresses of these bytes.
char otherWindowObjects[64];

struct FakeWindowState {
    bool created = false;
    bool hasBitmap = false;
    int32_t left = 0;
    int32_t top = 0;
    int lastShowState = PLATFORM_SW_HIDE;
    bool timerArmed = false;
    FakeTimerCall timer{};
    bool quitPending = false;
};

FakeWindowState state;

// Both vectors grow together, so boxesBefore[i] is the number of message boxes shown before
// events[i]. FakeWindowEvents relies on that pairing, so events must be added through here.
void Event(const std::string &text)
{
    fakeWindowRecord.events.push_back(text);
    fakeWindowRecord.boxesBefore.push_back(fake.messageBoxes.size());
}

// False until the window has been created, so an earlier call on the handle is recorded but
// changes nothing.
bool IsSplashWindow(PlatformWindow window)
{
    return window == &splashWindowObject && state.created;
}

// The other window behind a handle, or null.
const FakeTopWindow *OtherWindow(PlatformWindow window)
{
    char *p = static_cast<char *>(window);
    if (p < otherWindowObjects || p >= otherWindowObjects + sizeof otherWindowObjects)
        return nullptr;
    size_t index = static_cast<size_t>(p - otherWindowObjects);
    // Only the first windows.size() bytes stand for windows: with two scripted windows, the
    // address of byte 2 gives null.
    if (index >= fakeWindowScript.windows.size())
        return nullptr;
    return &fakeWindowScript.windows[index];
}

bool PresentNow(const FakeTopWindow &w)
{
    // Both ends are inclusive: fromTick 2 and untilTick 4 make the window present at ticks 2, 3
    // and 4.
    return fakeWindowRecord.ticks >= w.fromTick && fakeWindowRecord.ticks <= w.untilTick;
}

bool ProcessEndedNow()
{
    // Tick 0 in the script means the process never ends; otherwise it counts as ended from that
    // tick on.
    return fakeWindowScript.processEndsAtTick != 0 && fakeWindowRecord.ticks >= fakeWindowScript.processEndsAtTick;
}

} // namespace

// Leaves `fake` alone, so message boxes still held there would show up in FakeWindowEvents.
void FakeWindowReset()
{
    fakeWindowScript = FakeWindowScript{};
    fakeWindowRecord = FakeWindowRecord{};
    state = FakeWindowState{};
}

PlatformWindow FakeSplashWindowHandle() { return &splashWindowObject; }
PlatformBitmap FakeSplashBitmapHandle() { return &splashBitmapObject; }
bool FakeSplashVisible() { return state.created && state.lastShowState != PLATFORM_SW_HIDE; }
bool FakeTimerArmed() { return state.timerArmed; }

std::string FakeWindowEvents()
{
    std::string joined;
    size_t boxes = 0;
    auto add = [&joined](const std::string &word) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
    };
    // Puts each box back where it appeared among the events: events "create" and "show 1" with
    // boxesBefore 0 and 1 give "create box show 1".
    for (size_t i = 0; i < fakeWindowRecord.events.size(); ++i) {
        for (; boxes < fakeWindowRecord.boxesBefore[i]; ++boxes)
            add("box");
        add(fakeWindowRecord.events[i]);
    }
    // Boxes shown after the last event have no later entry to place them, so they go at the end.
    for (; boxes < fake.messageBoxes.size(); ++boxes)
        add("box");
    return joined;
}

// ---------------------------------------------------------------- message loop

int PlatformMessageStep(void)
{
    // Checked before the timer, so no further tick runs once quit is posted. Clearing the flag
    // lets a later loop start afresh.
    if (state.quitPending) {
        state.quitPending = false;
        return 0;
    }
    // With maxTicks 5, ticks 1 to 5 run and the sixth step reports a hang, which keeps a test from
    // looping endlessly.
    if (!state.timerArmed || fakeWindowRecord.ticks >= fakeWindowScript.maxTicks) {
        // A real loop would wait for ever here.
        fakeWindowRecord.hung = true;
        return 0;
    }
    // The clock moves before the callback, so the first callback already sees tick 1 and its own
    // events follow that tick's entry. The timer's period plays no part.
    fakeWindowRecord.ticks += 1;
    Event("tick " + std::to_string(fakeWindowRecord.ticks));
    state.timer.callback(state.timer.window);
    return 1;
}

void PlatformPostQuit(int)
{
    // Only marks the quit: the running callback finishes, and the next PlatformMessageStep returns
    // 0.
    state.quitPending = true;
    fakeWindowRecord.quitTicks.push_back(fakeWindowRecord.ticks);
    Event("quit");
}

// ---------------------------------------------------------------- process status

int PlatformProcessExitCode(PlatformProcess process, uint32_t *code)
{
    fakeWindowRecord.processesQueried.push_back(process);
    if (fakeWindowScript.exitCodeQueryFails)
        return 0;
    if (process == PLATFORM_SPAWN_FAILED) {
        // The failure value is the pseudo-handle of the launcher's own,
        // running, process.
        *code = 259;
        return 1;
    }
    *code = ProcessEndedNow() ? fakeWindowScript.processExitCode : 259;
    return 1;
}

// Unlike the exit code query, this ignores exitCodeQueryFails and cannot confuse a real exit code
// of 259 with a running process.
int PlatformProcessEnded(PlatformProcess process)
{
    fakeWindowRecord.processesQueried.push_back(process);
    if (process == PLATFORM_SPAWN_FAILED)
        return 0;
    return ProcessEndedNow() ? 1 : 0;
}

// ---------------------------------------------------------------- threads and the app user model id

PlatformProcess PlatformStartThread(PlatformThreadEntry entry)
{
    Event("thread");
    if (fake.threadFails)
        return PLATFORM_SPAWN_FAILED;
    fake.threadsStarted += 1;
    // The body runs to completion on the caller's thread, so its events come before this function
    // returns, although the handle still counts as running until the scripted end tick.
    fake.threadResult = entry();
    return (PlatformProcess)(0x7000 + fake.threadsStarted);
}

// The clock runs on to the end the script gives; without one the wait
// would never return.
void PlatformWaitEnded(PlatformProcess handle)
{
    Event("wait");
    if (handle == PLATFORM_SPAWN_FAILED)
        return;
    // Jumps the clock without running timer callbacks: with an end at tick 8, a wait from tick 3
    // lands on 8, and one from tick 10 stays at 10.
    if (fakeWindowScript.processEndsAtTick == 0)
        fakeWindowRecord.hung = true;
    else if (fakeWindowRecord.ticks < fakeWindowScript.processEndsAtTick)
        fakeWindowRecord.ticks = fakeWindowScript.processEndsAtTick;
}

// Shares the scripted end tick with the spawned process and reports the result of the last thread
// started, whichever handle is passed.
int PlatformThreadExitCode(PlatformProcess thread, uint32_t *code)
{
    fakeWindowRecord.processesQueried.push_back(thread);
    if (fakeWindowScript.exitCodeQueryFails)
        return 0;
    *code = ProcessEndedNow() ? fake.threadResult : 259;
    return 1;
}

int PlatformSetAppUserModelId(const uint16_t *id)
{
    // Reads up to the zero unit, so the id must be non-null and zero-terminated.
    std::u16string text(reinterpret_cast<const char16_t *>(id));
    Event("aumid");
    if (fake.appUserModelIdAbsent)
        return 0;
    fake.appUserModelIds.push_back(text);
    return 1;
}

// ---------------------------------------------------------------- splash window and timer

PlatformWindow PlatformCreateSplashWindow(PlatformModule image)
{
    fakeWindowRecord.createdWithImage.push_back(image);
    Event("create");
    // The attempt is already recorded, but `state` stays uncreated, so later calls on the window
    // have no effect.
    if (fakeWindowScript.createWindowFails)
        return nullptr;
    state.created = true;
    state.left = fakeWindowScript.windowLeft;
    state.top = fakeWindowScript.windowTop;
    return &splashWindowObject;
}

PlatformBitmap PlatformLoadSplashBitmap(PlatformModule image)
{
    fakeWindowRecord.bitmapLoadedFrom.push_back(image);
    Event("load");
    return fakeWindowScript.bitmapMissing ? nullptr : &splashBitmapObject;
}

void PlatformSetWindowBitmap(PlatformWindow window, PlatformBitmap bitmap)
{
    fakeWindowRecord.bitmapsSet.push_back(bitmap);
    Event("bitmap");
    // A null bitmap is recorded but does not clear one set earlier.
    if (IsSplashWindow(window) && bitmap == &splashBitmapObject)
        state.hasBitmap = true;
}

int PlatformWindowRect(PlatformWindow window, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom)
{
    Event("rect");
    if (!IsSplashWindow(window))
        return 0;
    // A pop-up STATIC window created with CW_USEDEFAULT has no size until it
    // is given a bitmap.
    int32_t width = state.hasBitmap ? fakeWindowScript.bitmapWidth : 0;
    // The size comes from the bitmap alone: left 100 and width 300 give right 400, but before a
    // bitmap is set right equals left. Centring the window therefore needs the bitmap first.
    int32_t height = state.hasBitmap ? fakeWindowScript.bitmapHeight : 0;
    *left = state.left;
    *top = state.top;
    *right = state.left + width;
    *bottom = state.top + height;
    return 1;
}

void PlatformScreenSize(int32_t *width, int32_t *height)
{
    *width = fakeWindowScript.screenWidth;
    *height = fakeWindowScript.screenHeight;
}

void PlatformMoveWindow(PlatformWindow window, int32_t x, int32_t y)
{
    fakeWindowRecord.moves.emplace_back(x, y);
    Event("move " + std::to_string(x) + " " + std::to_string(y));
    if (IsSplashWindow(window)) {
        state.left = x;
        state.top = y;
    }
}

void PlatformShowWindow(PlatformWindow window, int showState)
{
    fakeWindowRecord.showStates.push_back(showState);
    Event("show " + std::to_string(showState));
    if (IsSplashWindow(window))
        state.lastShowState = showState;
}

void PlatformUpdateWindow(PlatformWindow)
{
    fakeWindowRecord.updates += 1;
    Event("update");
}

int PlatformSetTimer(PlatformWindow window, uint32_t id, uint32_t periodMs, PlatformTimerCallback callback)
{
    FakeTimerCall call{window, id, periodMs, callback};
    fakeWindowRecord.timersSet.push_back(call);
    Event("timer " + std::to_string(id) + " " + std::to_string(periodMs));
    // A refused call is still recorded and leaves a timer armed earlier running.
    if (fakeWindowScript.setTimerFails || !IsSplashWindow(window) || callback == nullptr)
        return 0;
    // There is one timer slot, so a second successful call replaces the first, even under another
    // id.
    state.timerArmed = true;
    state.timer = call;
    return 1;
}

void PlatformKillTimer(PlatformWindow window, uint32_t id)
{
    fakeWindowRecord.timersKilled.push_back(FakeTimerCall{window, id, 0, nullptr});
    Event("kill " + std::to_string(id));
    // Window and id must both match; otherwise the kill is only recorded and the timer goes on
    // ticking.
    if (state.timerArmed && state.timer.window == window && state.timer.id == id)
        state.timerArmed = false;
}

void PlatformEnumWindows(PlatformWindowCallback callback, intptr_t extra)
{
    fakeWindowRecord.enumerationTicks.push_back(fakeWindowRecord.ticks);
    Event("enum");
    // The splash window is a top-level window of the desktop too.
    if (state.created && callback(&splashWindowObject, extra) == 0)
        return;
    // Also stops at the number of handle bytes, since a window beyond them would have no handle.
    for (size_t i = 0; i < fakeWindowScript.windows.size() && i < sizeof otherWindowObjects; ++i) {
        if (!PresentNow(fakeWindowScript.windows[i]))
            continue;
        if (callback(&otherWindowObjects[i], extra) == 0)
            return;
    }
}

int PlatformWindowTitle(PlatformWindow window, char *buf, int size)
{
    if (size <= 0)
        return 0;
    buf[0] = '\0';
    const FakeTopWindow *other = OtherWindow(window);
    if (other == nullptr)
        return 0; // the splash window's title is empty
    size_t count = other->title.size();
    // Leaves room for the terminating zero: "Hello" with size 4 gives "Hel" and returns 3.
    if (count > static_cast<size_t>(size - 1))
        count = static_cast<size_t>(size - 1);
    std::memcpy(buf, other->title.data(), count);
    buf[count] = '\0';
    return static_cast<int>(count);
}
