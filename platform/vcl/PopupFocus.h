// Pop-up windows (menus, combo-box lists) against a window manager that moves the focus.
// An open pop-up holds the keyboard (an X keyboard grab). A pop-up that appears under the
// pointer takes the pointer out of the program's managed window into a window the manager
// does not manage, and a manager that gives the focus to the window under the pointer (twm
// for windows that take the focus themselves) then moves the focus off the program's window.
// Qt's X11 layer takes that loss, when it comes during the grab, as the program's
// deactivation and closes every pop-up within half a second: the menu is built and reported
// but gone from the screen before a user or a test can use it.
// A focus change made while one of the program's pop-ups holds the keyboard changes nothing
// for that pop-up: the keys still come to it, and the end of its grab reports the focus anew.
// So such a focus loss is left out while a pop-up is open; every other focus change, and
// everything on other platforms than X11, passes as before.
#pragma once

// Installs that rule on the application object (once for each; later calls do nothing).
void KeepPopupsThroughFocusMoves();
