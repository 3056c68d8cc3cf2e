/*
 * Turns the numeric result of a failed open into a message: a fixed switch picks a text key with
 * an English sentence, and the key is then looked up in the GUI strings, with the English sentence
 * standing in when the lookup fails.
 */
#include "tools/ShellOpenTexts.h"

#include "gui/support/PropertiesPage.h"
#include "platform/com/Library.h"

namespace app {

// Both pointers refer to string literals, so the returned struct stays valid for as long as the
// program runs.
TsgShellOpenText ShellOpenFailureText(int result) {
  switch (result) {
    case 0: return {"msg_out_of_resources", L"The operating system is out of memory or resources."};
    case 2: return {"msg_file_not_found", L"The file was not found."};
    case 3: return {"msg_path_not_found", L"The specified path was not found."};
    case 5: return {"msg_file_access_denied", L"The operating system denied access to the file."};
    case 8: return {"msg_no_memory_err", L"There was not enough memory to complete the operation."};
    case 11:
      return {"msg_exe_file_error", L"The .exe file is invalid (non-Microsoft Win32 .exe or error in .exe image)."};
    case 26: return {"msg_sharing_violation_err", L"A sharing violation occurred."};
    case 27: return {"msg_association_error", L"Error associating file. Check Your registered file types installation."};
    case 28:
      return {"msg_dde_transaction_timeout", L"The DDE transaction could not be completed because the request timed out."};
    case 29: return {"msg_dde_transaction_failed", L"The DDE transaction failed."};
    case 30:
      return {"msg_dde_transaction_synch",
              L"The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE transactions "
              L"were being processed."};
    // Shares its key with case 27, so a page that has the key shows one text for both; only the
    // English texts differ.
    case 31: return {"msg_association_error", L"There is no application associated with the extension"};
    case 32: return {"msg_dll_not_found", L"The specified DLL was not found."};
    default: return {"msg_unknown_error", L"Unknown error."};
  }
}

std::wstring ShellOpenFailureMessage(int result, const std::wstring& guiStrings) {
  const TsgShellOpenText text = ShellOpenFailureText(result);
  TsgPropertiesPage page;
  // The order matters: Init is tried only on a text that is not empty, and SeekChild only on a
  // page that Init accepted.
  if (guiStrings.empty() || !page.Init(guiStrings, -1) || !page.SeekChild(platform::Utf8ToWide(text.key)))
    return text.english;
  return page.GetChildAttribute<std::wstring>(L"value", text.english, -1);
}

}  // namespace app
