// The record of the named temporaries this process's writers have made and not yet renamed or
// removed (SafeFileWrite.h), kept so that the leftovers of a writer that was killed can be
// removed later without guessing from names.
//
// Each process that ever needs a named temporary has one journal file in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state, then "vistrel/writers", made 0700: beside the
// program's other records, OwnFolders.h), named by a random token and held with an exclusive lock
// (platform::Lock) and with flock(LOCK_EX), which is what the clean-up of an earlier version looks
// for, for as long as the process lives. "vistrel" and "writers" are used only when they are the
// user's own and closed to others, and only the user's own journals are read: nobody else can
// name a path for the clean-up to remove, nor hold or read this user's journals. A path is appended ("+<path>\0") before its
// file is made and again ("-<path>\0") once the file is gone from that name; the journal is
// emptied whenever no recorded temporary is outstanding, so it stays small. A forked child
// starts a journal of its own on its first record.
//
// The clean-up takes each journal whose lock it can get: its process has ended, however it
// ended (kill -9 too, in any PID namespace, since the lock goes with the last descriptor). It
// settles the batches of exchanges recorded in it (RecordWriterExchanges), removes each other
// path still outstanding in it that is a regular file with a temporary's name (".vtmp-" and 16
// hex digits at the end), reaching it without following any symbolic link, then removes the
// journal. A name never recorded is never removed. A journal with a path whose
// folder cannot be reached now (a disk unmounted) is kept whole for a later clean-up.
//
// A temporary's record is not flushed to the disk: after a power cut a temporary may be left
// that no journal names (kept, never mistaken for ours), never the other way round, since the
// record goes out before the file is made. What a batch of exchanges relies on is written ahead:
// the batch's record is on the disk (fdatasync, the journal's name too) before its first
// exchange can be, and its done record before its old files' removal can be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/FileFailure.h"
#include "platform/files/OwnFolders.h"

namespace platform {

// Records a path (absolute, no "." or ".." parts) before its file is made; false when no journal
// can be had (no usable state folder): the writer then makes no file under that name, and
// `failure` names the writers' folder and the system's reason (RecordRefused).
bool RecordWriterTemporary(const std::string& path, FileFailure* failure = nullptr);
// Whether records can be written, asked before a save whose every file needs one: where they
// cannot (no usable state folder, a read-only home) such a save is refused before it writes
// anything; `failure` as for a refused record.
bool WriterJournalAvailable(FileFailure* failure = nullptr);
// Records that the path no longer holds this process's temporary (renamed or removed).
void ForgetWriterTemporary(const std::string& path);

// One exchange of a batch that replaces its targets all or none: the target and the recorded
// temporary it swaps names with (absolute paths, every link resolved), the stamps of the
// new file (the temporary's before the swap) and of the old one (the target's; unknown where
// the target has no file yet), and the identity of the folder both names are in (the clean-up
// touches nothing of the batch while another folder, or a link, stands at that folder's path).
struct WriterExchange {
  std::string Target, Temporary;
  FileStamp New, Old;
  FileIdentity Folder;
};
// Records the batch before its first exchange, with `label` (the folder it saves, for the
// user), and flushes it to the disk: one flush for the intent of every exchange. Its number in
// this process's journal, or 0 when it cannot be recorded or flushed (the batch then must not
// begin). Each exchange is recorded as made right after it (RecordWriterExchangeMade);
// one whose record cannot be written (a full state folder) must stop the batch, which puts
// back every file, as a batch whose first record cannot be written never begins.
// A killed writer's batch is settled by the clean-up from these records while any of its
// temporaries is outstanding (KilledBatchSettling.h): when every target holds its new file the
// save is completed (the old files removed), unless its writer had begun to put it back
// (RecordWriterBatchUndone); else every target that holds its new file gets
// its old one back and the new files are removed. A batch with a folder out of reach, or
// another folder or a link at a folder's path, or a step the system refused, is left as it is
// with its journal for a later start (the user told at every start, but for a save told as
// done). A folder's identity survives its disk mounted again under another device number
// (FileIdentity). A name is changed only where what is there
// is provably what the save left; anything else is left as it is, both files kept, and no old
// file is ever removed while its target does not hold the new one. A batch that had replaced a
// file, or left one, leaves one notice for the user (TakeWriterNotices). The batches of several
// ended writers are settled the latest first, so that one made over another's leftovers is
// undone before the one it was made over.
uint64_t RecordWriterExchanges(const std::string& label, const std::vector<WriterExchange>& batch);
// Records that exchange `index` of batch `serial` is made, with the stamps the target (now the
// new file) and the temporary's name (the old file; unknown where none is kept there) have now.
// False when the record cannot be written.
bool RecordWriterExchangeMade(uint64_t serial, std::size_t index, const FileStamp& target, const FileStamp& temporary);
// Records that every exchange of batch `serial` is made and on the disk, before the save is told
// as done, and flushes it to the disk before any old file goes: a clean-up after the writer
// ended removes the old files the batch left without telling the user anything. False when the
// record cannot be written or flushed (the writer then removes the old files before it tells
// the save as done).
bool RecordWriterBatchDone(uint64_t serial);
// Records that batch `serial` stopped and is being put back, before the first of its files goes
// back, and flushes it to the disk: a clean-up after the writer ended then puts back whatever
// the writer could not (a folder moved where it could not be found), and never takes the
// targets still outstanding, all holding their new files, for a complete save. False when the
// record cannot be written or flushed.
bool RecordWriterBatchUndone(uint64_t serial);
// The notices the clean-ups left, each given out once (to the one caller that removes it), in
// the order of their names; the caller tells the user.
std::vector<std::string> TakeWriterNotices();

// The clean-up run at every start of each of our programs: removes the outstanding temporaries
// of every writer process that has ended, and their journals. The number of files removed. A
// journal with a record that does not read is set aside whole ("<token>.unreadable" beside it),
// nothing it names touched, and told once.
int RemoveEndedWritersTemporaries();

// The suffix every named temporary's name ends with: ".vtmp-" and 16 lower-case hex digits.
bool HasWriterTemporaryToken(const std::string& fileName);
// A new random token (16 lower-case hex digits).
std::string NewWriterTemporaryToken();

}  // namespace platform
