// The work of the key-object saver on its folder: every key-image file that is ready (read-only
// and archive, neither hidden nor offline) is claimed (offline alone), copied into the host
// store beside the file set of its own patient (the host patient of its Patient ID whose
// DICOMDIR holds its study, whichever patient the host shows now) and added to that file set's
// DICOMDIR, one saver at a time. A file that cannot be stored is handed back (ready again); one
// the DICOMDIR already lists (a killed saver got that far) is not stored twice. The user's file
// is never changed but for its attributes, and every write in the host store goes to a
// temporary of the writing process first, so a saver killed at any moment loses nothing: the
// next wake of a saver of the folder hands back what the dead one had claimed but not stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>


namespace markstow {

class TKeyObjectStore {
 public:
  // `folder`: the saver's key-image folder; `store`: the host store; `session`: the saver's
  // session, which must be the host's.
  TKeyObjectStore(std::string folder, std::string store, int64_t session);

  // Hands back files that a saver claimed and never recorded as stored, taken or left half-way
  // (a discarded file, never claimed, stays discarded; a hidden one is the user's); then drops
  // the claims that no longer hold anything back, so the record does not grow for good.
  void RecoverClaimed();
  // Stores every ready file; `done` is called once per file handled with its code
  // (fileset/proxy/ProxyCodes.h: kDone stored, kFailed not). Returns the number of files handled.
  int StoreReadyFiles(const std::function<void(const std::string& path, int32_t code)>& done);

  // Removes what killed savers left in the host: temporaries of ended processes, and copies
  // in a patient's key-object folder that its DICOMDIR does not list.
  static void RemoveLeftovers(const std::string& store);

 private:
  int32_t StoreOne(const std::string& path);
  bool IsRecorded(const std::string& path) const;
  bool IsClaimed(const std::string& path) const;
  // False when the claim could not be put on record.
  bool RecordClaim(const std::string& path) const;
  void DropSpentClaims(const std::string& claims, const std::unordered_set<std::string>& recorded) const;
  bool IsListed(const char* list, const std::string& path) const;
  // False when the stored file could not be put on record (its record there and unread).
  bool Record(const std::string& path, const std::string& uid) const;

  std::string FFolder, FStore;
  int64_t FSession;
};

}  // namespace markstow
