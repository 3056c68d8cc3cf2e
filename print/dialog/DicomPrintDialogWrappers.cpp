#include "print/dialog/DicomPrintDialogWrappers.h"

namespace vistrel {

void TanDICOMPrintDialogWrapperForStack::Execute(bool autoContinue) {
  Prepare(autoContinue);
  gui_.ShowForStack(true);
}

void TanDICOMPrintDialogWrapperForApp::Execute(bool autoContinue) {
  Prepare(autoContinue);
  gui_.ShowForApplication(true);
}

std::unique_ptr<TanDICOMPrintDialogWrapperForStack> NewDicomPrintDialogForStack(iPRINT_STACK_OWNER& owner) {
  try {
    return std::make_unique<TanDICOMPrintDialogWrapperForStack>(&owner);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TanDICOMPrintDialogWrapperForApp> NewDicomPrintDialogForApp(iPRINT_APP_OWNER& owner) {
  try {
    return std::make_unique<TanDICOMPrintDialogWrapperForApp>(&owner);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace vistrel
