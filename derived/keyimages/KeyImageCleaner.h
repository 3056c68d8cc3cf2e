// The cleaner of key-image folders left by ended processes. Every process keeps its key images
// in a folder named after its creation time and id below the [KEY IMAGES] root (24 upper-case
// hexadecimal digits). A folder of the root with a 24-character name is stale unless it is the
// folder of a live process (IsLiveProcessFolder: told by the owner's start since boot recorded
// beside it, or by the name's id and creation time). The removal is the key-object saver's work
// (modes 1 and 2), or, without a host, `RemoveFinishedKeyImages`: key-image files and empty
// folders only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orn_key_images {

class iKEY_IMAGES_CLEANER {
 public:
  virtual ~iKEY_IMAGES_CLEANER() = default;
  // True when at least two processes run under that executable file name (letter case counts).
  virtual bool IsProcessRunning(const std::string& name, int32_t* count) = 0;
  // True when a stale folder holds a transient key image (attribute word hidden alone).
  virtual bool HasStaleTransientFiles(const std::string& root, int32_t* count) = 0;
  // True when the folder holds a transient key image.
  virtual bool CountTransientFiles(const std::string& folder, int32_t* count) = 0;
  // Starts the saver over the root: mode 2 with the flag, else mode 1.
  virtual bool StartCleaner(uint32_t sessionLow, uint32_t sessionHigh, const std::string& saverPath,
                            const std::string& root, bool removeOnly) = 0;
};

class TanKeyImageCleanerImplementation : public iKEY_IMAGES_CLEANER {
 public:
  bool IsProcessRunning(const std::string& name, int32_t* count) override;
  bool HasStaleTransientFiles(const std::string& root, int32_t* count) override;
  bool CountTransientFiles(const std::string& folder, int32_t* count) override;
  bool StartCleaner(uint32_t sessionLow, uint32_t sessionHigh, const std::string& saverPath,
                    const std::string& root, bool removeOnly) override;

  // The stale folders below the root (names only), in name order: the entries of 24 characters
  // whose attribute word is the folder's alone, and that are no live process's folder.
  static std::vector<std::string> FindStaleFolders(const std::string& root);
};

// Starts the saver hidden with the cleaning command line (process id and window 0, the root,
// the mode, the session); true when the process was created.
bool StartKeyObjectCleaner(const std::string& saverPath, const std::string& root, uint32_t sessionLow,
                           uint32_t sessionHigh, int mode);

// Deletes the key images of a folder that are done with: discarded or stored (offline alone);
// with `removeTransient` also the transient ones. Files marked for saving stay. The folder
// goes when nothing else is left in it. Returns the number of files deleted.
int RemoveFinishedKeyImages(const std::string& folder, bool removeTransient);

}  // namespace orn_key_images
