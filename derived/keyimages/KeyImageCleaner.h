// The cleaner of key-image folders left by ended processes. Every process keeps its key images
// in a folder named after its creation time and id below the [KEY IMAGES] root; a folder is
// stale when its name is such a name (24 upper-case hexadecimal digits), the program recorded it
// as made by it, and its process has ended: told by the owner's start since boot recorded beside
// it, or for a folder of an earlier version by the name's id and creation time
// (IsLiveProcessFolder). Any other folder below the root belongs to something else and is never
// touched. The removal is the key-object saver's work (modes 1 and 2), or, without a
// host, `RemoveFinishedKeyImages`.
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

  // The stale folders below the root (names only), in name order.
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
