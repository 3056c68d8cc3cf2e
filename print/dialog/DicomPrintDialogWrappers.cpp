#include "print/dialog/DicomPrintDialogWrappers.h"

#include <exception>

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
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TanDICOMPrintDialogWrapperForApp> NewDicomPrintDialogForApp(iPRINT_APP_OWNER& owner) {
  try {
    return std::make_unique<TanDICOMPrintDialogWrapperForApp>(&owner);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace vistrel
