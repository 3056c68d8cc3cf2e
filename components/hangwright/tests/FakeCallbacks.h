// A file set and a display for driving Hangwright.dll without the program: the file set answers
// from tables, the display writes down every command. Used by the engine's tests and bench.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "components/hangwright/HangwrightInterface.h"

namespace hangwright_fakes {

using namespace orn_hp;
using platform::com::hr::False;
using platform::com::hr::InvalidArg;
using platform::com::hr::Ok;

// Counted by hand: the objects live on the test's stack, the count shows what the engine holds.
template <class Interface>
class Counted : public Interface {
 public:
  // Offers no other interface and clears the caller's pointer, so no stale value is mistaken for
  // an object.
  HRESULT QueryInterface(const platform::com::IID&, void** object) override {
    if (object) *object = nullptr;
    return platform::com::hr::NoInterface;
  }
  uint32_t AddRef() override { return ++refs; }
  // Only counts down and deletes nothing, since the test owns the object.
  uint32_t Release() override { return --refs; }
  // A size of 0 answers False and leaves the caller's pointer as it was, so callers must start it
  // as null.
  HRESULT Allocate(uint32_t size, void** buffer) override {
    if (buffer == nullptr) return InvalidArg;
    if (size == 0) return False;
    *buffer = new uint8_t[size];
    ++outstanding;
    return Ok;
  }
  HRESULT Free(void* buffer) override {
    // A null pointer is not counted, so it cannot hide a buffer that is still out.
    if (buffer == nullptr) return False;
    // The cast back to uint8_t matches the array new in Allocate. Text and key buffers are made
    // there too, so all of them can be released here whatever type they were used as.
    delete[] static_cast<uint8_t*>(buffer);
    --outstanding;
    return Ok;
  }
  // The starting 1 is the test's own hold; the count is back at 1 once every AddRef has had its
  // Release.
  uint32_t refs = 1;
  int outstanding = 0;  // buffers handed to the engine and not given back
};

struct Stack {
  std::string modality;
  std::string bodyPart;  // stored with a pad space, as a file set answers it
  std::string description;
  // 0 means the stack has no laterality, and GetStackLaterality then writes nothing.
  char laterality = 0;
  // Being a double, it can also hold values such as 0 or infinity, for which StudyQuestions::Facts
  // keeps 1 frame.
  std::optional<double> frames;
};

// A file set: studies by key (the UID alone reaches them too), stacks by key, and the related
// studies the search answers for (key, first, second, kind).
class FakeFileSet : public Counted<IHPDefinitionCallback> {
 public:
  std::map<std::string, std::vector<std::string>> studies;
  std::map<std::string, Stack> stacks;
  // The whole tuple must match: a search that differs only in its second offset finds nothing.
  std::map<std::tuple<std::string, int32_t, int32_t, int32_t>, std::vector<std::string>> related;
  // Every search in the order asked, including those without an entry in the table.
  std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>> searches;
  // Every study key asked for, as it was passed. A key repeated here shows that the question
  // reached the file set again.
  std::vector<std::string> stackQueries;

  // A null or unknown key gives null. The pointer leads into the table and is good as long as that
  // entry stays.
  const Stack* Find(const char* key) const {
    auto found = key ? stacks.find(key) : stacks.end();
    return found == stacks.end() ? nullptr : &found->second;
  }
  HRESULT Text(const std::string& value, wchar_t** text) {
    if (text == nullptr) return InvalidArg;
    // An empty value counts as an absent one: False, with the caller's pointer untouched.
    if (value.empty()) return False;
    void* buffer = nullptr;
    // The size is in bytes and includes the ending NUL: "CHEST " has 6 characters and takes 7
    // times the size of wchar_t.
    if (Allocate(static_cast<uint32_t>((value.size() + 1) * sizeof(wchar_t)), &buffer) != Ok) return False;
    auto* wide = static_cast<wchar_t*>(buffer);
    // Each byte becomes one character, without UTF-8 decoding. The step through unsigned char
    // keeps a byte such as 0xE9 at 0x00E9, where a signed char would be extended to a wrong value.
    for (size_t i = 0; i < value.size(); ++i) wide[i] = static_cast<unsigned char>(value[i]);
    wide[value.size()] = 0;
    *text = wide;
    return Ok;
  }
  // Joins the texts into the block that StudyQuestions::List takes apart. The count is in bytes,
  // not texts: "A" and "BC" give A, NUL, B, C, NUL and a count of 5.
  HRESULT List(const std::vector<std::string>& texts, uint32_t* count, char** list) {
    if (count == nullptr || list == nullptr) return InvalidArg;
    std::string block;
    for (const auto& text : texts) block.append(text).push_back('\0');
    // An empty list is a success without a buffer. Count and pointer keep what the caller put
    // there, so they must start as 0 and null.
    if (block.empty()) return Ok;
    void* buffer = nullptr;
    Allocate(static_cast<uint32_t>(block.size()), &buffer);
    std::memcpy(buffer, block.data(), block.size());
    *list = static_cast<char*>(buffer);
    *count = static_cast<uint32_t>(block.size());
    return Ok;
  }

  HRESULT GetNumericValue(const char* key, uint16_t group, uint16_t element, const char* vr, uint16_t number,
                          double* value, const wchar_t*) override {
    const Stack* stack = Find(key);
    if (!value) return InvalidArg;
    // Only Number of Frames, asked as "IS" and for value number 1, has an answer. Exactly two
    // characters of `vr` are read, so it must point to at least two.
    if (!stack || group != 0x0028 || element != 0x0008 || std::string(vr, 2) != "IS" || number != 1 || !stack->frames)
      return False;
    *value = *stack->frames;
    return Ok;
  }
  // Answers the two texts the criteria use, body part and study description, and ignores the value
  // representation asked with.
  HRESULT GetTextValue(const char* key, uint16_t group, uint16_t element, const char*, uint16_t number, wchar_t** text,
                       const wchar_t*) override {
    const Stack* stack = Find(key);
    if (!stack || number != 1) return False;
    if (group == 0x0018 && element == 0x0015) return Text(stack->bodyPart, text);
    if (group == 0x0008 && element == 0x1030) return Text(stack->description, text);
    return False;
  }
  HRESULT GetItemNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t, double*,
                                const wchar_t*) override {
    return False;
  }
  HRESULT GetItemTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t, wchar_t**,
                             const wchar_t*) override {
    return False;
  }
  HRESULT GetFunctionalGroupNumericValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                           double*, const wchar_t*) override {
    return False;
  }
  HRESULT GetFunctionalGroupTextValueV1(const char*, uint16_t, uint16_t, uint16_t, uint16_t, const char*, uint16_t,
                                        wchar_t**, const wchar_t*) override {
    return False;
  }
  HRESULT GetStackModality(const char* key, char** modality) override {
    const Stack* stack = Find(key);
    if (!modality) return InvalidArg;
    if (!stack) return False;
    void* buffer = nullptr;
    // The extra byte carries the NUL, so an empty modality still answers Ok with a one-byte buffer
    // that has to be freed.
    Allocate(static_cast<uint32_t>(stack->modality.size() + 1), &buffer);
    std::memcpy(buffer, stack->modality.c_str(), stack->modality.size() + 1);
    *modality = static_cast<char*>(buffer);
    return Ok;
  }
  HRESULT GetStackLaterality(const char* key, char* laterality) override {
    const Stack* stack = Find(key);
    if (!laterality) return InvalidArg;
    if (stack && stack->laterality) *laterality = stack->laterality;
    // The status is judged from the caller's variable, not from the table, so that variable must
    // start as NUL: a leftover 'L' would come back as Ok for a stack without laterality.
    return *laterality ? Ok : False;
  }
  HRESULT GetRelatedStudies(const char* key, int32_t first, int32_t second, int32_t kind, uint32_t* count,
                            char** list) override {
    // Noted before the lookup, so a test also sees the searches that find nothing. The key becomes
    // a std::string here and must not be null.
    searches.emplace_back(key, first, second, kind);
    auto found = related.find({key, first, second, kind});
    if (found == related.end()) return False;
    return List(found->second, count, list);
  }
  HRESULT GetStudyStackKeys(const char* key, uint32_t* count, char** list) override {
    std::string text = key;
    stackQueries.push_back(text);
    auto found = studies.find(text);
    // A key unknown as a whole is tried again without its part up to the first '-': "7-1.2.3"
    // falls back to "1.2.3". An entry under the full key wins, and a key without '-' gets no
    // second try.
    if (found == studies.end() && text.find('-') != std::string::npos)
      found = studies.find(text.substr(text.find('-') + 1));
    if (found == studies.end()) return False;
    return List(found->second, count, list);
  }
};

// A display that writes down every command; `refuse` names commands that answer 1, and `during`
// runs inside the first command (as a main window's message handling would).
class FakeDisplay : public Counted<IHPDisplayCallback> {
 public:
  // Commands in the order received, each as its name followed by its arguments with single spaces
  // between.
  std::vector<std::string> log;
  std::set<std::string> refuse;
  std::function<void()> during;

  // Every command passes through here. It is logged before the refusal is decided, so refused
  // commands appear in the log as well.
  HRESULT Note(const std::string& line) {
    log.push_back(line);
    if (during) {
      // Moved out and cleared before it runs: if the function leads to another command, that one
      // comes back through Note and must not start it again. The explicit null is needed because a
      // moved-from std::function may still hold something.
      auto run = std::move(during);
      during = nullptr;
      run();
    }
    // The command's name is the text before the first blank, so "SetZoom" in `refuse` matches
    // "SetZoom key 2" with any key and factor.
    return refuse.count(line.substr(0, line.find(' '))) ? False : Ok;
  }
  // The stream's default format keeps log lines short: 1.0 is written as "1" and 0.5 as "0.5",
  // where std::to_string would give "0.500000". It rounds to six significant digits, so 1.0 / 3
  // becomes "0.333333".
  static std::string N(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
  }
  // Columns come before rows, the reverse of the order in Protocol: 2 rows of 3 columns are logged
  // as "SetLayout 3 2".
  HRESULT SetLayout(int32_t columns, int32_t rows) override {
    return Note("SetLayout " + std::to_string(columns) + " " + std::to_string(rows));
  }
  HRESULT PlaceStack(const char* key, double left, double top, double width, double height) override {
    return Note("PlaceStack " + std::string(key) + " " + N(left) + " " + N(top) + " " + N(width) + " " + N(height));
  }
  HRESULT ShowStack(const char* key) override { return Note("ShowStack " + std::string(key)); }
  // The two numbers are left out of the log, so a test cannot tell one matrix from another.
  HRESULT SetStackMatrix(const char* key, int32_t, int32_t) override {
    return Note("SetStackMatrix " + std::string(key));
  }
  HRESULT ResetStackView(const char* key) override { return Note("ResetStackView " + std::string(key)); }
  HRESULT StartCine(const char* key, int32_t, int32_t) override { return Note("StartCine " + std::string(key)); }
  HRESULT StartReconstruction(const char* key, int32_t) override {
    return Note("StartReconstruction " + std::string(key));
  }
  HRESULT NoOpCommand1(const char* key, int32_t) override { return Note("NoOpCommand1 " + std::string(key)); }
  HRESULT NoOpCommand2(const char* key) override { return Note("NoOpCommand2 " + std::string(key)); }
  HRESULT ShowInformation(const char* key) override { return Note("ShowInformation " + std::string(key)); }
  HRESULT SetInverse(const char* key) override { return Note("SetInverse " + std::string(key)); }
  HRESULT LinkStack(const char* key) override { return Note("LinkStack " + std::string(key)); }
  // Only the key is logged here; the number is dropped, as are the texts of the palette and preset
  // commands below.
  HRESULT ApplyPresentationState(const char* key, int32_t) override {
    return Note("ApplyPresentationState " + std::string(key));
  }
  HRESULT ApplyPaletteColor(const char* key, const wchar_t*) override {
    return Note("ApplyPaletteColor " + std::string(key));
  }
  HRESULT ApplyVoiPreset(const char* key, const wchar_t*) override {
    return Note("ApplyVoiPreset " + std::string(key));
  }
  HRESULT HideInformation(const char* key) override { return Note("HideInformation " + std::string(key)); }
  HRESULT ClearInverse(const char* key) override { return Note("ClearInverse " + std::string(key)); }
  HRESULT UnlinkStack(const char* key) override { return Note("UnlinkStack " + std::string(key)); }
  HRESULT RemovePresentationState(const char* key) override {
    return Note("RemovePresentationState " + std::string(key));
  }
  HRESULT ResetPaletteColor(const char* key) override { return Note("ResetPaletteColor " + std::string(key)); }
  HRESULT ResetVoiPreset(const char* key) override { return Note("ResetVoiPreset " + std::string(key)); }
  // Centre first, then width: "SetWindowLevel key 40 400".
  HRESULT SetWindowLevel(const char* key, double centre, double width) override {
    return Note("SetWindowLevel " + std::string(key) + " " + N(centre) + " " + N(width));
  }
  HRESULT SetZoom(const char* key, double factor) override {
    return Note("SetZoom " + std::string(key) + " " + N(factor));
  }
  HRESULT FlipVertical(const char* key) override { return Note("FlipVertical " + std::string(key)); }
  HRESULT FlipHorizontal(const char* key) override { return Note("FlipHorizontal " + std::string(key)); }
  // The angle is logged as passed, without reducing it to a full turn.
  HRESULT Rotate(const char* key, uint32_t degrees) override {
    return Note("Rotate " + std::string(key) + " " + std::to_string(degrees));
  }
};

}  // namespace hangwright_fakes
