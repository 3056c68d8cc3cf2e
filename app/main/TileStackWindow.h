// The image frames' TFrameStackWindow as a tile's stack window (iTILE_STACK_WINDOW) and, for the
// main window's client area, as an iSTACK_WINDOW. The tile owns this object and with it the
// frame; a frame that goes leaves its cell first, so the client area never holds a dead window.
#pragma once

#include <functional>
#include <memory>

#include "app/main/StackWindowOps.h"
#include "app/mainwindow/ClientAreaOf.h"
#include "browser/tiles/iTILE_STACK_WINDOW.h"
#include "derived/capture/TanKeyImagesIni.h"
#include "platform/com/Library.h"
#include "print/stack/TStackWindowPrintOwner.h"
#include "viewer/contextmenu/MenuSettingsIni.h"
#include "viewer/stackwindow/TFrameStackWindow.h"

namespace vistrel_program {

using TStackWindowView = vistrel_main::TStackWindowOf<TFrameStackWindow>;

class TTileStackWindow : public ORN_browser::iTILE_STACK_WINDOW {
 public:
  // `gone` is told when the window is destroyed (the host's registry of frames).
  TTileStackWindow(int cellIndex, platform::WindowHandle mainWindow, platform::WindowHandle tile,
                   std::function<void(TTileStackWindow*)> gone, vistrel::TStackPrintServices print = {})
      : FParts(std::make_unique<TParts>(new TFrameStackWindow(nullptr, cellIndex, 0, mainWindow, tile),
                                        std::move(print))),
        FFrame(FParts->Frame),
        FGone(std::move(gone)) {
    // The add-key-image button (and with it the context menu's key-image section) and the DICOM
    // print button: in a session, each by its settings.
    FFrame->ShowSessionButtons(orn_ini::TanKeyImagesIni().IsValid(), orn_ini::TanDicomPrintIni().IsValid());
  }
  // The window goes with its tile. While one of its dialogs is open (the handler that opened it
  // is still on the stack, the dialog's closures name the frame and its print owner), the
  // dialogs are ended and the frame and print owner are kept, out of every cell, hidden and cut
  // off from the tile, until the last dialog has closed.
  ~TTileStackWindow() override {
    if (FGone) FGone(this);
    if (FFrame->CellIndex() >= 0) FFrame->DetachFromCell();
    TStackWindowLife& life = FFrame->Life();
    const bool dialogOpen = life.HasOpenDialog();
    life.End();
    if (!dialogOpen) return;
    SetRequests({});
    FFrame->SetVisible(false);
    FFrame->SetParent(nullptr);
    life.WhenDialogsClosed([parts = std::shared_ptr<TParts>(std::move(FParts))] {});
  }
  TTileStackWindow(const TTileStackWindow&) = delete;
  TTileStackWindow& operator=(const TTileStackWindow&) = delete;

  TFrameStackWindow* Frame() const { return FFrame; }
  // The window as its print wizard and print jobs see it.
  vistrel::TStackWindowPrintOwner& Print() { return FParts->Print; }
  // The main window's view of the same frame.
  vistrel_main::iSTACK_WINDOW& View() { return FParts->View; }

  platform::WindowHandle Handle() override { return FFrame->Handle(); }
  platform::WindowHandle PanelHandle() override { return FFrame->WorkArea() ? FFrame->WorkArea()->Handle() : 0; }
  int CellIndex() const override { return FFrame->CellIndex(); }
  bool IsVisible() const override { return FFrame->Visible(); }
  bool GetScreenClientRect(TRect& rect) override {
    const TPoint origin = FFrame->ClientToScreen({0, 0});
    rect = {origin.x, origin.y, origin.x + FFrame->Width(), origin.y + FFrame->Height()};
    return true;
  }
  void SetRequests(const ORN_browser::TStackWindowRequests& r) override {
    FFrame->GetStackNumbers = r.StackIndexes;
    FFrame->OnMprSliceRequest = r.MprSeries;
    FFrame->GetImageFile = r.ImageFile;  // the DICOM info panel reads the image's file
    if (r.WheelOutside)
      FFrame->OnWheelOutsideRequest = [w = r.WheelOutside](const TPoint& p, uint16_t delta, uint16_t keys) {
        w(p.x, p.y, delta, keys);
      };
    else
      FFrame->OnWheelOutsideRequest = nullptr;
    FFrame->OnStackBefore = r.BeforeFirstImage;
    FFrame->OnStackAfter = r.PastLastImage;
    // The context menu's lossy stack and lossy study commands ask the tile for lossy.
    FFrame->OnLossyStack = r.StackLossy ? std::function<void()>([f = r.StackLossy] { f(true); }) : nullptr;
    FFrame->OnLossyStudy = r.StudyLossy ? std::function<void()>([f = r.StudyLossy] { f(true); }) : nullptr;
    FFrame->OnPanelLeftUp = r.LeftUp;
    FFrame->OnPanelRightUp = r.RightUp;
    FFrame->OnPanelMiddleUp = r.MiddleUp;
    auto down = [](const std::function<void()>& f) -> std::function<void(int, int)> {
      if (!f) return nullptr;
      return [f](int, int) { f(); };
    };
    FFrame->OnPanelLeftDown = down(r.LeftDown);
    FFrame->OnPanelRightDown = down(r.RightDown);
    FFrame->OnPanelMiddleDown = down(r.MiddleDown);
    // The engine's key-image block goes to the tile; a removal asks the tile with the image's key.
    if (r.KeyImageAdded)
      FFrame->OnKeyImageDataReceived = [this, add = r.KeyImageAdded](const void* data, uint32_t size,
                                                                      TFrameStackWindow*) { add(data, size, this); };
    else
      FFrame->OnKeyImageDataReceived = nullptr;
    if (r.KeyImageRemoved && r.ImageFile)
      FFrame->OnKeepKeyImage = [removed = r.KeyImageRemoved, file = r.ImageFile](int32_t index, bool) {
        std::string key, path;
        return file(index, key, path) && removed(platform::Utf8ToWide(key));
      };
    else
      FFrame->OnKeepKeyImage = nullptr;
  }
  void SetKeyImageSeries(bool keyImages) override { FFrame->KeyImageTile = keyImages; }
  // The stack's icon is the picture the window shows while it is dragged.
  void SetDragIcon(TBitmap* picture) override { FFrame->SetDragIcon(picture); }
  // The stack window shows no series caption of its own.
  void SetSeriesCaption(const std::wstring&) override {}
  bool IsEngineReady() const override { return FFrame->EngineReady(); }
  bool IsEngineFailed() const override { return FFrame->EngineFailed(); }
  int CurrentImage() const override { return FFrame->CurrentImageIndex(); }
  bool GoToImage(int index) override { return FFrame->GoToImage(index); }
  void SetMaximizedButton(bool notMaximized) override { FFrame->SetMaximizedButton(notMaximized); }
  void ReinitializeEngine() override { FFrame->ReinitializeEngine(); }
  void SetEngineStarted(bool started) override { FFrame->SetEngineStarted(started); }

 private:
  // The frame and what names it; the frame goes last.
  struct TParts {
    TParts(TFrameStackWindow* frame, vistrel::TStackPrintServices print)
        : Frame(frame), View(frame), Print(*frame, std::move(print)) {}
    ~TParts() { delete Frame; }
    TFrameStackWindow* Frame;
    TStackWindowView View;
    vistrel::TStackWindowPrintOwner Print;
  };
  std::unique_ptr<TParts> FParts;
  TFrameStackWindow* FFrame;
  std::function<void(TTileStackWindow*)> FGone;
};

}  // namespace vistrel_program
