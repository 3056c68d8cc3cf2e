// A rectangle of the X screen read through the shared-memory extension (XShm): the screen
// counters sample it hundreds of times a second, which plain XGetImage cannot.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

struct ShmScreen {
  Display* display = nullptr;
  XImage* image = nullptr;
  int x = 0, y = 0;

  // 3 without a display or the extension (or an empty rectangle), 4 when the image cannot be
  // made; 0 once the rectangle can be grabbed.
  int Open(int left, int top, int width, int height) {
    x = left;
    y = top;
    display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display) || width < 1 || height < 1) return 3;
    const int screen = DefaultScreen(display);
    image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                            nullptr, &shm_, unsigned(width), unsigned(height));
    if (image == nullptr) return 4;
    shm_.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    shm_.shmaddr = image->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display, &shm_);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides let go
    return 0;
  }

  void Grab() { XShmGetImage(display, DefaultRootWindow(display), image, x, y, AllPlanes); }

  ~ShmScreen() {
    if (image != nullptr) {
      XShmDetach(display, &shm_);
      shmdt(shm_.shmaddr);
    }
    if (display != nullptr) XCloseDisplay(display);
  }

 private:
  XShmSegmentInfo shm_{};
};
