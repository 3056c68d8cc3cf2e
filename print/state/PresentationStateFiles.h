// The presentation-state files left beside each picture rendered for the composer: "<base>.xml"
// (window, displayed area, area of interest, quality flags, the overlay texts of every layout,
// the orientation labels) and, when the picture has graphic annotations, "<base>.svg".
//
// Texts are UTF-8 as the declaration says, escaped where XML reserves a character; a character
// XML cannot carry (a control character, a lone surrogate) becomes U+FFFD. Lines end with
// CR LF. Each file is written to a temporary name and renamed into place, so a failure leaves
// no partial file (an earlier file of that name stays as it was).
#pragma once

#include <functional>
#include <string>

#include "print/overlay/ScreenInfoHandler.h"
#include "protocol/PrintRecords.h"

namespace vistrel::print {

using TLogLine = std::function<void(const std::string&)>;

// The presentation-state XML text (without writing it); throws std::out_of_range when the
// handler lacks a set or text the file needs. infoVisible: the information overlay is shown.
std::string PresentationStateXml(bool infoVisible, const ORN_image::engine_msg::RenderedImageState& state,
                                 const ORN_image::TanScreenInfoHandler& texts);

// Writes the files; the log (the print log, for the receive step) gets one line per step. False
// when a file could not be written.
bool WritePresentationStateFiles(bool infoVisible, const ORN_image::engine_msg::RenderedImageState& state,
                                 const ORN_image::TanScreenInfoHandler& texts, const std::string& basePath,
                                 const TLogLine& log);

// A number in general notation with six significant digits (40, 0.5, 1e-05, 2.5e+06).
std::string FormatNumber(double value);

}  // namespace vistrel::print
