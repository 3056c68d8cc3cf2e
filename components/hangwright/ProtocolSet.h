// The hanging protocols of one protocol file, as read from its XML (the format is described in
// this folder's README). Reading checks everything the engine later relies on: a file that
// reads without an error needs no further checks when a protocol is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hangwright {

// What a stack must show to be chosen. Every criterion given must hold; a list of texts holds
// when any of them matches.
struct StackCriteria {
  std::vector<std::wstring> modalities;    // equal to the stack's modality (case ignored)
  std::vector<std::wstring> bodyParts;     // equal to Body Part Examined (case ignored)
  std::vector<std::wstring> descriptions;  // contained in Study Description (case ignored)
  std::vector<wchar_t> lateralities;       // the stack's laterality: L, R, B or U
  std::optional<int32_t> minFrames;        // Number of Frames of the stack's first image,
  std::optional<int32_t> maxFrames;        // 1 when the image has none
};

// Which study an image set shows: the current one, or an earlier one of the same patient found
// by its position in the newest-first list or by a window of time before the current study.
enum class StudyChoice { Current, Position, Time };

struct ImageSet {
  std::wstring name;
  StudyChoice choice = StudyChoice::Current;
  int32_t kind = 0;  // the related-study search kind: 1..7 by time unit, 8 by position
  int32_t from = 0;  // first offset of the search
  int32_t span = 1;  // second offset of the search
  bool required = true;
};

// The view of one cell once its stack is loaded; each setting is sent only when given.
struct ViewSettings {
  std::optional<double> windowCentre, windowWidth;
  std::optional<double> zoom;        // 0 fits the image to the cell
  std::optional<uint32_t> rotation;  // 0, 90, 180 or 270 degrees
  bool flipHorizontal = false;
  bool flipVertical = false;
  std::optional<bool> linked;
  std::optional<bool> information;
};

struct DisplaySet {
  size_t imageSet = 0;           // index into the protocol's image sets
  int32_t row = 1, column = 1;   // 1-based cell of the layout
  std::optional<int32_t> stack;  // n-th fitting stack; none: the first fitting stack not yet shown
  StackCriteria filter;
  ViewSettings view;
};

struct Protocol {
  std::wstring name;
  StackCriteria selection;  // at least one stack of the current study must meet it
  std::vector<ImageSet> imageSets;
  int32_t rows = 1, columns = 1;
  std::vector<DisplaySet> displaySets;
};

inline constexpr int32_t kMaxLayoutSide = 8;

// Reads the protocol file at `path`, a plain file of at most 4 MB (a folder or FIFO at the name
// is no protocol file and is never waited for; a link there is not followed). On failure
// answers false with a one-line reason in `error` (the file's name first) and leaves
// `protocols` empty.
bool ReadProtocolFile(const std::string& path, std::vector<Protocol>& protocols, std::string& error);

// The same for the file's bytes (UTF-8, an optional byte-order mark, at most 4 MB): what
// ReadProtocolFile reads once it has the bytes.
bool ReadProtocolBytes(std::string_view bytes, const std::string& source, std::vector<Protocol>& protocols,
                       std::string& error);

// The same for an XML text already in memory; `source` names it in the error text.
bool ReadProtocolText(const std::wstring& text, const std::string& source, std::vector<Protocol>& protocols,
                      std::string& error);

}  // namespace hangwright
