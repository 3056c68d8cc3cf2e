// The decay of a PET or NM image's injected dose to the moment the image's values refer to:
// what each image's header says of it (Decay Correction, the series and acquisition times, the
// radiopharmaceutical's start and half-life) and the part of the dose left at that moment. The
// statistics divide by dose per body weight times this part, so every image of a stack (a
// dynamic series, the beds of a whole body not decay corrected) is decayed to its own time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dicom/elements/dataset/TanDDESet.h"

namespace ORN_dicom {
class iDDE;
}

namespace ORN_engine {

// A moment of the scanner's clock: the day (days since 1970-01-01) when the data set gives it,
// and the second of that day.
struct ClockMoment {
  std::optional<int64_t> Day;
  double Second = 0;
};

// What an image says of the decay of its dose.
struct DoseTiming {
  std::string Correction;                 // Decay Correction: START, NONE, ADMIN; empty when not given
  std::optional<ClockMoment> Reference;   // the values' moment: series start (START), acquisition (NONE)
  std::optional<ClockMoment> Injection;   // Radiopharmaceutical Start DateTime, else Start Time
  double HalfLife = 0;                    // Radionuclide Half Life in seconds; 0 when not given
};

// Reads the timing from an image's data set and the first item of its Radiopharmaceutical
// Information Sequence (null when there is none).
DoseTiming ReadDoseTiming(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, ORN_dicom::TanDDESet<ORN_dicom::iDDE>* item);

// When each of the `frames` frames of a file began, in seconds after its acquisition time, for
// a file whose frames were acquired one after another (a dynamic acquisition: a Phase
// Information Sequence, Image Type DYNAMIC, or the frame times of the Cine module). A phase
// begins its Phase Delay after the end of the one before (the first after the acquisition's
// start), and its frames follow one another by Actual Frame Duration and Pause Between Frames;
// frames the phases do not place take Frame Time Vector (each frame's step from the one
// before), else Frame Time. None for a frame the file does not place; the first frame of a file
// that places none begins at the file's time. Empty when the frames share the file's time.
std::vector<std::optional<double>> FrameStartsOf(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, int32_t frames);

// The timing of one frame of a file: the file's own when `starts` is empty (FrameStartsOf) or
// the values are decay corrected to another moment; for values not decay corrected (NONE) the
// file's acquisition moved to the frame's start, and no reference (not decay corrected) where
// that start is not known.
DoseTiming FrameDoseTiming(const DoseTiming& file, const std::vector<std::optional<double>>& starts, int32_t frame);

// Whether the dose is decayed to the values' moment, and why not when it is not.
enum class DecayNote {
  Decayed,       // decayed as the data set says (also ADMIN: values at the administration)
  NotCorrected,  // the data set does not give what the decay needs: the dose as given
  Implausible,   // the injection time lies beyond what the half-life allows: the dose as given
};

struct DoseDecay {
  double Fraction = 1;  // the part of the dose left at the values' moment
  DecayNote Note = DecayNote::Decayed;
};

// The part of the dose left at the values' moment. The elapsed time is bounded: an injection
// up to kLeadSeconds after the reference needs no decay (a dynamic scan begun before its
// injection, two clocks a little apart), and the decay goes no further than kMostHalfLives; an
// injection time beyond either gives the dose as given, noted Implausible.
DoseDecay DecayOf(const DoseTiming& timing);

inline constexpr double kLeadSeconds = 30 * 60;
inline constexpr double kMostHalfLives = 10;

// DA and TM texts as a moment; none when the time is not a valid TM (the day is left unknown
// when the date is not a valid DA).
std::optional<ClockMoment> MomentOf(const std::string& date, const std::string& time);
// A DT text (YYYYMMDDHHMMSS.FFFFFF, an offset &ZZXX left out) as a moment.
std::optional<ClockMoment> MomentOfDateTime(const std::string& text);

}  // namespace ORN_engine
