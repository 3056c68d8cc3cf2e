// Window messages between windows of this and other processes: posting, sending (blocking,
// and serving messages sent to the caller while it waits, as Win32 does), WM_COPYDATA,
// FindWindow by title, window timers and the GUI thread's message loop, which is the Qt
// event loop: posted messages, sent messages, timers and widget events are served in one
// order on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/process/Wait.h"
#include "platform/windows/WindowTypes.h"

namespace platform {

// Queues the message for the window's thread and returns at once. False with
// err::InvalidWindowHandle for a null or dead window; WM_COPYDATA cannot be posted.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Whether a message with a code in [first, last] posted to the window (of this process) still
// waits in the queue, as Win32's PeekMessage with PM_NOREMOVE; nothing is removed.
bool PeekMessage(WindowHandle window, uint32_t first, uint32_t last);

// Runs the window's procedure and returns its result. For a window of another thread or
// process the caller waits, serving messages sent to its own windows meanwhile. For
// WM_COPYDATA, lParam points to a CopyDataStruct whose bytes the receiver gets a copy of.
// 0 with err::InvalidWindowHandle when the window does not exist or its process ends before
// it answers.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// The top-level window with this title (compared without regard to ASCII case), or 0.
WindowHandle FindWindow(const std::string& title);
// The size of a window's client area, as GetClientRect gives it, also of a window of another
// process (asked with kWmGetClientSize); false when the window does not tell it (gone, or no
// window of the VCL stand-in).
bool GetClientSize(WindowHandle window, int& width, int& height);
// A window's answer to kWmGetClientSize.
LResult ClientSizeAnswer(int width, int height);
bool IsWindow(WindowHandle window);
// The process that owns the window, 0 for an invalid handle.
uint32_t WindowProcessId(WindowHandle window);

// Calls the window's procedure with WM_TIMER (wParam = id) every `elapseMs`, also while a
// modal loop runs. A second SetTimer with the same window and id restarts that timer.
// Returns id, or 0 for a window that is not of this process.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, uint32_t elapseMs);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// Serves every message and event that is waiting, then returns.
void ProcessMessages();
// WaitForObjects (same results and bound) that keeps the GUI thread serving while it waits:
// painting, timers, posted and sent messages, so its windows stay painted and other processes
// are answered. User input (mouse, keys, a window manager's close) is held back until the wait
// has ended, so no command of the user runs inside it. Off the GUI thread, or without an
// application, it is WaitForObjects.
uint32_t MsgWaitForObjects(std::span<WaitObject* const> objects, uint32_t timeoutMs);
uint32_t MsgWaitForObjects(std::initializer_list<WaitObject*> objects, uint32_t timeoutMs);
// Runs `work` on the GUI thread when it next serves its events, from any thread (a window or
// message box must be made there). Without an application it runs at once.
void QueueToGuiThread(std::function<void()> work);
// True on the thread of the application's windows (also when there is no application yet).
bool IsGuiThread();
// Runs the GUI thread's message loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();
void PostQuitMessage(int exitCode);

}  // namespace platform
