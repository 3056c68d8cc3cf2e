/*
 * Feeds arbitrary bytes to the protocol reader and aborts when the outcome breaks one of its
 * promises. A refusal must leave no protocols and give a one-line reason that starts with the
 * source name. An accepted file must hold at least one protocol, each passing the structural
 * checks and bearing a name of its own, and its criteria are then run against one fixed stack.
 */
#include "components/hangwright/fuzz/FuzzEntries.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/hangwright/ProtocolPlan.h"
#include "components/hangwright/ProtocolSet.h"

namespace hangwright::fuzz {
namespace {

// Calls abort instead of using assert, so the check also holds in builds with NDEBUG, and
// libFuzzer reports the abort as a crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Empty lists and absent limits pass, as they stand for criteria not given. An empty text must not
// occur: it is contained in every description and would match any stack.
void CheckCriteria(const StackCriteria& criteria) {
  for (const auto* texts : {&criteria.modalities, &criteria.bodyParts, &criteria.descriptions})
    for (const std::wstring& text : *texts) Require(!text.empty());
  for (wchar_t side : criteria.lateralities) Require(std::wstring_view(L"LRBU").find(side) != std::wstring_view::npos);
  if (criteria.minFrames) Require(*criteria.minFrames >= 1);
  if (criteria.maxFrames) Require(*criteria.maxFrames >= 1);
  if (criteria.minFrames && criteria.maxFrames) Require(*criteria.minFrames <= *criteria.maxFrames);
}

// What the engine uses without a further check: layout sides, cells inside the layout and used
// once, image-set indexes in range, and view settings within their bounds.
void CheckProtocol(const Protocol& protocol) {
  Require(!protocol.name.empty());
  Require(protocol.rows >= 1 && protocol.rows <= kMaxLayoutSide);
  Require(protocol.columns >= 1 && protocol.columns <= kMaxLayoutSide);
  Require(!protocol.imageSets.empty() && !protocol.displaySets.empty());
  CheckCriteria(protocol.selection);
  for (const ImageSet& set : protocol.imageSets) {
    Require(!set.name.empty());
    // A current-study set must keep kind 0; the other choices need a search kind from 1 to 8.
    Require(set.choice == StudyChoice::Current ? set.kind == 0 : set.kind >= 1 && set.kind <= 8);
  }
  std::set<std::pair<int32_t, int32_t>> cells;
  for (const DisplaySet& set : protocol.displaySets) {
    Require(set.imageSet < protocol.imageSets.size());
    Require(set.row >= 1 && set.row <= protocol.rows && set.column >= 1 && set.column <= protocol.columns);
    // The insert answers false for a cell already taken, so two display sets at row 1, column 2
    // abort.
    Require(cells.insert({set.row, set.column}).second);
    if (set.stack) Require(*set.stack >= 1);
    CheckCriteria(set.filter);
    const ViewSettings& view = set.view;
    // Centre and width come together or not at all, which lets the next line read both after
    // testing only the width.
    Require(view.windowCentre.has_value() == view.windowWidth.has_value());
    if (view.windowWidth) Require(std::isfinite(*view.windowCentre) && std::isfinite(*view.windowWidth) && *view.windowWidth > 0);
    // NaN fails both comparisons, so no separate finite check is needed.
    if (view.zoom) Require(*view.zoom >= 0 && *view.zoom <= 64);
    // The value is unsigned; 360 divides by 90 but fails the upper bound.
    if (view.rotation) Require(*view.rotation % 90 == 0 && *view.rotation <= 270);
  }
}

}  // namespace

bool ReadProtocolInput(const uint8_t* data, size_t size) {
  const std::string source = "HangingProtocol.xml";
  std::vector<Protocol> protocols;
  std::string error;
  const bool read =
      ReadProtocolBytes(std::string_view(reinterpret_cast<const char*>(data), size), source, protocols, error);
  if (!read) {
    Require(protocols.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    Require(error.rfind(source + ": ", 0) == 0 && error.find('\n') == std::string::npos);
    return false;
  }
  Require(!protocols.empty());
  std::set<std::wstring> names;
  // The criteria as the engine applies them, to a stack that meets most of them.
  StackFacts facts;
  facts.modality = L"CT";
  facts.bodyPart = L"CHEST";
  facts.studyDescription = L"THORAX CT";
  facts.laterality = L'L';
  facts.frames = 3;
  for (const Protocol& protocol : protocols) {
    CheckProtocol(protocol);
    // Names are compared exactly, so two that differ only in case count as different here.
    Require(names.insert(protocol.name).second);
    (void)MeetsCriteria(protocol.selection, facts);
    for (const DisplaySet& set : protocol.displaySets) (void)MeetsCriteria(set.filter, facts);
  }
  return true;
}

}  // namespace hangwright::fuzz
