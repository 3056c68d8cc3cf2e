// The VCL's ini-file classes. TIniFile acts as the Windows profile functions do: each call
// reads the file afresh, a value loses the blanks around it and one pair of enclosing quotes
// and is cut to 2047 characters, section names are read into 16384 bytes, and each write
// rewrites the file at once. TMemIniFile reads the file once, keeps values as written
// (blanks around them removed) and writes with UpdateFile. Both find the first of two equal
// names and compare names without regard to ASCII case. A file that is there but refused
// (a link, a pipe or device, over IniDocument::kMaxFileBytes, unreadable) reads as an empty
// one and is never written over.
//
// A TIniFile change reads the file, changes it and writes it back under an exclusive lock of
// the file, so that programs changing keys of one file at the same time never write over each
// other's keys. A change that cannot be written (the file refused, its lock not had, the write
// failed) raises EIniFileException, as the VCL's TIniFile does: it is never dropped silently.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/vcl/IniDocument.h"
#include "platform/vcl/SystemTypes.h"
#include "platform/vcl/TStringList.h"

// "Unable to write to <file>: <reason>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCustomIniFile {
 public:
  explicit TCustomIniFile(const System::AnsiString& fileName) : FFileName(fileName) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const System::AnsiString& FileName() const { return FFileName; }

  virtual System::AnsiString ReadString(const System::AnsiString& section, const System::AnsiString& key,
                                        const System::AnsiString& fallback) = 0;
  virtual void WriteString(const System::AnsiString& section, const System::AnsiString& key,
                           const System::AnsiString& value) = 0;
  virtual void ReadSections(TStringList& sections) = 0;
  // The key names of a section, in file order.
  virtual void ReadSection(const System::AnsiString& section, TStringList& keys) = 0;
  virtual void EraseSection(const System::AnsiString& section) = 0;
  virtual void DeleteKey(const System::AnsiString& section, const System::AnsiString& key) = 0;
  virtual void UpdateFile() = 0;

  bool SectionExists(const System::AnsiString& section);
  bool ValueExists(const System::AnsiString& section, const System::AnsiString& key);

  // StrToInt of the value (hexadecimal after "$" or "0x"); the default when it does not read.
  int32_t ReadInteger(const System::AnsiString& section, const System::AnsiString& key, int32_t fallback);
  void WriteInteger(const System::AnsiString& section, const System::AnsiString& key, int32_t value);

 private:
  System::AnsiString FFileName;
};

class TIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  // Reads the file once, at construction, and answers every later read from that reading with
  // the same rules: for a reader of a whole list, which would otherwise read the file again for
  // each value it asks. Writes still go to the file as it is then, and to that reading as well.
  struct ReadOnce {};
  TIniFile(const System::AnsiString& fileName, ReadOnce);
  static constexpr size_t kValueBytes = 2048;      // one value, its NUL included
  static constexpr size_t kSectionNameBytes = 16384;  // all names, separators included

  System::AnsiString ReadString(const System::AnsiString& section, const System::AnsiString& key,
                                const System::AnsiString& fallback) override;
  void WriteString(const System::AnsiString& section, const System::AnsiString& key,
                   const System::AnsiString& value) override;
  void ReadSections(TStringList& sections) override;
  void ReadSection(const System::AnsiString& section, TStringList& keys) override;
  void EraseSection(const System::AnsiString& section) override;
  void DeleteKey(const System::AnsiString& section, const System::AnsiString& key) override;
  void UpdateFile() override {}

 private:
  // The document to read: the reading made at construction, else the file read into `fresh`.
  const IniDocument& Read(IniDocument& fresh) const;
  // Applies the change to the file as it is now, under its lock, and to the reading made at
  // construction; EIniFileException when it cannot be written.
  void Change(const std::function<void(IniDocument&)>& change);

  std::optional<IniDocument> FOnce;
};

class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(const System::AnsiString& fileName);

  System::AnsiString ReadString(const System::AnsiString& section, const System::AnsiString& key,
                                const System::AnsiString& fallback) override;
  void WriteString(const System::AnsiString& section, const System::AnsiString& key,
                   const System::AnsiString& value) override;
  void ReadSections(TStringList& sections) override;
  void ReadSection(const System::AnsiString& section, TStringList& keys) override;
  void EraseSection(const System::AnsiString& section) override;
  void DeleteKey(const System::AnsiString& section, const System::AnsiString& key) override;
  // Writes the whole text back to the file (the lines it did not change as they were).
  void UpdateFile() override;

 private:
  IniDocument FDocument;
};
