// The engine's export and print requests with the real engine: the shown picture for an
// export form, AVI films read back with ffprobe, cancelling, refusals and printing to PDF.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/AviFilm.h"
#include "engine/tests/EngineHarness.h"
#include "engine/tests/TestStacks.h"
#include "platform/files/WriterJournal.h"
#include "platform/printing/Printing.h"
#include "protocol/PrintRecords.h"
#include "tests/tools/KillPoints.h"
#include "tests/tools/ReadAll.h"

namespace ORN_engine::testing {
namespace {

namespace fs = std::filesystem;
using platform::LParam;
using platform::WParam;

// A stack of n CT slices of cols x rows written by make_stacks.py, once per size.
std::vector<std::string> CtStack(int n, int cols, int rows) {
  const std::string folder = Stacks() + "/film" + std::to_string(n) + "x" + std::to_string(cols) + "x" +
                             std::to_string(rows);
  if (!fs::exists(folder)) {
    const std::string command = "/usr/bin/python3 -c \"import sys; sys.path.insert(0, '" + std::string(ENGINE_TEST_DIR) +
                                "'); import make_stacks; make_stacks.write_ct('" + folder + "', " + std::to_string(n) +
                                ", " + std::to_string(rows) + ", " + std::to_string(cols) + ")\"";
    if (std::system(command.c_str()) != 0) return {};
  }
  std::vector<std::string> files;
  for (int k = 0; k < n; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/ct%03d.dcm", k);
    files.push_back(folder + name);
  }
  return files;
}

fs::path Scratch() {
  const fs::path p = fs::path(Stacks()) / "export-out";
  fs::create_directories(p);
  return p;
}

std::string Run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), int(buffer.size()), pipe.get()) != nullptr) out += buffer.data();
  return out;
}

// Codec, frames read, rate, width and height of the first video stream, as ffprobe reads them.
std::string Probe(const fs::path& film) {
  return Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
             "stream=codec_name,nb_read_frames,r_frame_rate,width,height -of csv=p=0 '" +
             film.string() + "' 2>&1");
}

msg::AviExportRequest Request(const std::string& path, int quality, int fps) {
  msg::AviExportRequest r{};
  std::strncpy(r.Path, path.c_str(), sizeof r.Path - 1);
  r.Quality = quality;
  r.FramesPerSecond = fps;
  return r;
}

void SendFilm(EngineHarness& e, const msg::AviExportRequest& request, uint32_t size = sizeof(msg::AviExportRequest)) {
  platform::CopyDataStruct cds{msg::kAviExport, size, &request};
  platform::SendMessage(e.Engine(), platform::kWmCopyData, WParam(e.Panel()), LParam(&cds));
}

bool FilmEnded(const EngineHarness& e) {
  const Posted* last = e.Last(msg::kAviExport);
  return last != nullptr && (last->L < 0 || last->L == LParam(last->W));
}

size_t ScratchFiles(const fs::path& folder) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    n += entry.path().extension() == ".part" || platform::HasWriterTemporaryToken(entry.path().filename().string());
  return n;
}

TEST(EngineExport, PictureIsTheShownSurfaceBottomUpInPaddedBgrRows) {
  for (const auto& [width, height] : {std::pair{200, 150}, std::pair{201, 77}}) {
    EngineHarness e;
    ASSERT_TRUE(e.Open(CtStack(3, 64, 64), width, height));
    ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
    ASSERT_TRUE(e.Request(msg::kPicture, 0, LParam(e.Panel())));
    const Record* picture = e.LastRecord(msg::kPicture);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(e.Width(), width);
    EXPECT_EQ(picture->W, WParam(width | height << 16));
    const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(picture->Bytes.size(), row * height) << width;
    size_t differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = e.Pixels()[size_t(height - 1 - y) * width + x];
        const uint8_t* b = &picture->Bytes[row * y + size_t(x) * 3];
        differing += b[0] != uint8_t(p) || b[1] != uint8_t(p >> 8) || b[2] != uint8_t(p >> 16);
      }
    EXPECT_EQ(differing, 0u) << width;
  }
}

// The frames are the images with the 24-row warning band above them.
TEST(EngineExport, FilmOfFortyImagesAtTheAskedRate) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(40, 96, 64), 300, 200));
  const fs::path film = Scratch() / "forty.avi";
  fs::remove(film);
  SendFilm(e, Request(film.string(), 10000, 12));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
  const auto progress = e.Of(msg::kAviExport);
  ASSERT_EQ(progress.size(), 40u);
  for (size_t k = 0; k < progress.size(); ++k) {
    EXPECT_EQ(progress[k].W, 40);
    EXPECT_EQ(progress[k].L, LParam(k + 1));
  }
  EXPECT_EQ(Probe(film), "mjpeg,96,88,12/1,40\n");
  EXPECT_EQ(ScratchFiles(Scratch()), 0u);
}

// Like an exported picture, each frame carries the warning band above the image (white, the
// text in red) and, with the screen's information overlay on, the overlay with the patient.
TEST(EngineExport, FilmFramesCarryTheWarningBandAndTheOverlayTheScreenShows) {
  constexpr int kWidth = 192, kHeight = 128, kBand = 24;
  // The first frame as ffmpeg decodes it: rows top-down of red, green, blue bytes.
  auto firstFrame = [&](bool overlay) {
    EngineHarness e;
    EXPECT_TRUE(e.Open(CtStack(3, kWidth, kHeight), 300, 200));
    if (overlay) {
      EXPECT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
    }
    const fs::path film = Scratch() / (overlay ? "overlay.avi" : "plain.avi");
    fs::remove(film);
    SendFilm(e, Request(film.string(), 10000, 10));
    EXPECT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
    EXPECT_EQ(Probe(film), "mjpeg," + std::to_string(kWidth) + "," + std::to_string(kHeight + kBand) + ",10/1,3\n");
    const fs::path raw = film.string() + ".rgb";
    fs::remove(raw);
    EXPECT_EQ(std::system(("ffmpeg -v error -i '" + film.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                           raw.string() + "'").c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string plain = firstFrame(false), shown = firstFrame(true);
  ASSERT_EQ(plain.size(), size_t(kWidth) * (kHeight + kBand) * 3);
  ASSERT_EQ(shown.size(), plain.size());
  auto at = [&](const std::string& f, int x, int y, int c) { return uint8_t(f[(size_t(y) * kWidth + x) * 3 + c]); };
  size_t white = 0, red = 0;
  for (int y = 0; y < kBand; ++y)
    for (int x = 0; x < kWidth; ++x) {
      white += at(plain, x, y, 0) > 220 && at(plain, x, y, 1) > 220 && at(plain, x, y, 2) > 220;
      red += at(plain, x, y, 0) > 150 && at(plain, x, y, 1) < 100 && at(plain, x, y, 2) < 100;
    }
  EXPECT_GT(white, size_t(kWidth) * kBand / 2) << "a white band";
  EXPECT_GT(red, 50u) << "its text in red";
  // The overlay's patient line at the top left of the image, below the band.
  size_t differing = 0;
  for (int y = kBand; y < kBand + 20; ++y)
    for (int x = 0; x < kWidth / 2; ++x) differing += std::abs(int(at(plain, x, y, 1)) - int(at(shown, x, y, 1))) > 60;
  EXPECT_GT(differing, 20u) << "the overlay's first line";
}

TEST(EngineExport, TurnedStackGivesTurnedFramesAndQualitySetsTheQuantiser) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(3, 96, 64), 300, 200));
  ASSERT_TRUE(e.Request(msg::kRotateRight, 0, 0));
  const fs::path fine = Scratch() / "fine.avi", coarse = Scratch() / "coarse.avi";
  SendFilm(e, Request(fine.string(), 10000, 50));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
  e.Clear();
  SendFilm(e, Request(coarse.string(), 100, 1));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
  EXPECT_EQ(Probe(fine), "mjpeg,64,120,50/1,3\n");
  EXPECT_EQ(Probe(coarse), "mjpeg,64,120,1/1,3\n");
  EXPECT_GT(fs::file_size(fine), fs::file_size(coarse));
  struct {
    int quality, quantiser;
  } cases[] = {{10000, 1}, {9900, 2}, {5000, 17}, {100, 31}, {0, 31}, {20000, 1}};
  for (const auto& c : cases) EXPECT_EQ(AviFilm::QuantiserOf(c.quality), c.quantiser) << c.quality;
}

TEST(EngineExport, CancelledFilmLeavesNoFileAndKeepsWhatWasThere) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(150, 256, 256), 300, 200));
  const fs::path fresh = Scratch() / "cancelled.avi", kept = Scratch() / "kept.avi";
  fs::remove(fresh);
  { std::ofstream(kept) << "the user's own file"; }
  for (const fs::path& target : {fresh, kept}) {
    e.Clear();
    SendFilm(e, Request(target.string(), 10000, 25));
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kAviExport) > 0; }));
    platform::PostMessage(e.Engine(), msg::kCancelAviExport, 0, 0);
    ASSERT_TRUE(e.Settle());
    const size_t written = e.Count(msg::kAviExport);
    ASSERT_TRUE(e.Settle());
    EXPECT_EQ(e.Count(msg::kAviExport), written);  // nothing more after the cancel
    EXPECT_FALSE(FilmEnded(e));
    EXPECT_EQ(ScratchFiles(Scratch()), 0u);
  }
  EXPECT_FALSE(fs::exists(fresh));
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
  // A cancel without a film changes nothing, and a new film runs after it.
  ASSERT_TRUE(e.Request(msg::kCancelAviExport, 0, 0));
  e.Clear();
  SendFilm(e, Request(fresh.string(), 5000, 25));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
  EXPECT_EQ(e.Last(msg::kAviExport)->L, 150);
  EXPECT_EQ(Probe(fresh), "mjpeg,256,280,25/1,150\n");
}

TEST(EngineExport, BadRequestsAreRefusedWithMinusOne) {
  EngineHarness e;
  // Enough images that the first film is still being written when the second request comes.
  ASSERT_TRUE(e.Open(CtStack(40, 64, 64), 100, 100));
  msg::AviExportRequest unterminated = Request("", 10000, 25);
  std::memset(unterminated.Path, 'a', sizeof unterminated.Path);
  const std::string good = (Scratch() / "refused.avi").string();
  struct Case {
    const char* what;
    msg::AviExportRequest request;
    uint32_t size;
    const char* reason;  // what the reason sent ahead of the failure holds
  } cases[] = {
      {"path without its zero", unterminated, sizeof(msg::AviExportRequest), "no path"},
      {"empty path", Request("", 10000, 25), sizeof(msg::AviExportRequest), "no path"},
      {"rate 0", Request(good, 10000, 0), sizeof(msg::AviExportRequest), "frame rate"},
      {"rate 51", Request(good, 10000, 51), sizeof(msg::AviExportRequest), "frame rate"},
      {"short record", Request(good, 10000, 25), sizeof(msg::AviExportRequest) - 1, "bad record"},
      {"missing folder", Request((Scratch() / "none" / "x.avi").string(), 10000, 25), sizeof(msg::AviExportRequest),
       "cannot write"},
  };
  for (const Case& c : cases) {
    e.Clear();
    SendFilm(e, c.request, c.size);
    ASSERT_TRUE(e.Settle()) << c.what;
    ASSERT_EQ(e.Count(msg::kAviExport), 1u) << c.what;
    EXPECT_EQ(e.Last(msg::kAviExport)->L, -1) << c.what;
    const Record* reason = e.LastRecord(msg::kAviExport);
    ASSERT_NE(reason, nullptr) << c.what;
    EXPECT_NE(std::string(reason->Bytes.begin(), reason->Bytes.end()).find(c.reason), std::string::npos) << c.what;
  }
  EXPECT_FALSE(fs::exists(good));
  EXPECT_EQ(ScratchFiles(Scratch()), 0u);
  // A second film while one is written is refused; the first goes on to its end.
  e.Clear();
  SendFilm(e, Request(good, 10000, 25));
  SendFilm(e, Request((Scratch() / "second.avi").string(), 10000, 25));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Last(msg::kAviExport) && e.Last(msg::kAviExport)->L == 40; }));
  // The refusal comes among the first film's progress posts, whichever is posted first.
  const auto posts = e.Of(msg::kAviExport);
  EXPECT_EQ(std::count_if(posts.begin(), posts.end(), [](const auto& p) { return p.L == -1; }), 1);
  EXPECT_TRUE(fs::exists(good));
  EXPECT_FALSE(fs::exists(Scratch() / "second.avi"));
}

using vistrel_tests::ReadAll;

// The id of a process that has ended (started, ended and collected here).
uint32_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return uint32_t(child);
}

// A fresh folder of its own for a test's films.
fs::path FilmFolder(const std::string& name) {
  const fs::path p = Scratch() / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(EngineExport, FilmReplacesALinkAtItsNameAndRemovesNoFileForItsName) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(3, 64, 64), 100, 100));
  const fs::path folder = FilmFolder("leftovers"), outside = Scratch() / "precious.txt";
  std::ofstream(outside) << "not a film";
  const std::string dead = std::to_string(EndedProcessId()), alive = std::to_string(::getpid());
  // Files named like the temporaries of ended and running writers, of earlier namings, a link
  // named like one and files of other names: none is proven ours, all stay.
  const std::set<std::string> kept = {".old.avi." + dead + ".5.part", "old.avi." + dead + ".part",
                                      "OLD.AVI." + dead + ".part", ".run.avi." + alive + ".6.part",
                                      "run.avi." + alive + ".part", "notes." + dead + ".part",
                                      "old.mov." + dead + ".part", "link.avi." + dead + ".part",
                                      ".film.avi.vtmp-0123456789abcdef", "film.avi"};
  for (const std::string& name : kept)
    if (name.rfind("link", 0) != 0 && name != "film.avi") std::ofstream(folder / name) << "someone's";
  fs::create_symlink(outside, folder / ("link.avi." + dead + ".part"));
  fs::create_symlink(outside, folder / "film.avi");

  SendFilm(e, Request((folder / "film.avi").string(), 10000, 10));
  ASSERT_TRUE(platform::testing::PumpUntil([&] { return FilmEnded(e); }));
  EXPECT_EQ(e.Last(msg::kAviExport)->L, 3);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, kept);
  EXPECT_FALSE(fs::is_symlink(folder / "film.avi"));
  EXPECT_EQ(Probe(folder / "film.avi"), "mjpeg,64,88,10/1,3\n");
  EXPECT_TRUE(fs::is_symlink(folder / ("link.avi." + dead + ".part")));
  EXPECT_EQ(ReadAll(outside), "not a film");
}

TEST(EngineExport, AFilmThatCannotBeWrittenWholeKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path folder = FilmFolder("full-disk"), film = folder / "film.avi";
  std::ofstream(film) << "the film that was there";
  // The film in a child whose files may not grow past 64 KiB, as a disk that fills.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    AviFilm writer;
    if (!writer.Open(film.string(), 256, 256, 25, 10000)) ::_exit(3);
    std::vector<uint32_t> noise(256 * 256);
    uint32_t state = 7;
    bool failed = false;
    for (int frame = 0; frame < 40 && !failed; ++frame) {
      for (uint32_t& p : noise) p = 0xFF000000u | ((state = state * 1103515245u + 12345u) >> 8);
      failed = !writer.Add(noise.data());
    }
    failed = failed || !writer.Finish();
    ::_exit(failed && !writer.Error().empty() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(ReadAll(film), "the film that was there");
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.path() != film;
  EXPECT_EQ(files, 0u);
}

// The engine killed with SIGKILL while it writes a film over an earlier one, right after a frame
// drawn with a seed that VISTREL_KILL_SEED replays (its progress report), or after the end: the
// film's name holds the earlier film or a whole new one, never part of one; the killed engine
// leaves at most its recorded temporary, which the clean-up of a program's start removes.
TEST(EngineExport, FilmsOfKilledEnginesLeaveNoHalfFilmAndTheirTemporariesGo) {
  const vistrel_tests::OwnWriterJournals journals;  // the clean-up below sees only this test's writers
  const std::vector<std::string> stack = CtStack(60, 128, 128);
  ASSERT_FALSE(stack.empty());
  const fs::path folder = FilmFolder("killed"), film = folder / "film.avi";
  auto makeFilm = [&](EngineHarness& e) {
    e.Clear();
    SendFilm(e, Request(film.string(), 10000, 25));
    return platform::testing::PumpUntil([&] { return FilmEnded(e); }) && e.Last(msg::kAviExport)->L == 60;
  };
  std::string whole;
  {
    EngineHarness e;
    ASSERT_TRUE(e.Open(stack, 100, 100));
    ASSERT_TRUE(makeFilm(e));
    whole = ReadAll(film);
  }
  ASSERT_EQ(Probe(film), "mjpeg,128,152,25/1,60\n");
  const std::regex temporary(R"(^\.film\.avi\.vtmp-[0-9a-f]{16}$)");
  std::mt19937 random(vistrel_tests::KillSeed(20261212));
  // Frames 1 to 60 (the kill lands while the next is written), or 61: after the film's end.
  std::uniform_int_distribution<LParam> point(1, 61);
  const int runs = vistrel_tests::KillRounds(8);
  int kills = 0, leftovers = 0, cleaned = 0;
  for (int run = 0; run < runs; ++run) {
    const LParam after = point(random);
    SCOPED_TRACE("run " + std::to_string(run) + ", after frame " + std::to_string(after));
    EngineHarness e;
    ASSERT_TRUE(e.Open(stack, 100, 100));
    const uint32_t pid = e.Launcher().ChildProcessId();
    ASSERT_NE(pid, 0u);
    e.Clear();
    SendFilm(e, Request(film.string(), 10000, 25));
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Count(msg::kAviExport) > 0; }));
    ASSERT_TRUE(platform::testing::PumpUntil([&] { return e.Last(msg::kAviExport)->L >= after || FilmEnded(e); }));
    ::kill(pid_t(pid), SIGKILL);
    ++kills;
    vistrel_tests::Eventually([&] {
      std::string state;
      std::ifstream("/proc/" + std::to_string(pid) + "/stat") >> state >> state >> state;
      return state.empty() || state == "Z";
    });
    // The film's name: the earlier film or the new one, whole (the two are equal byte for byte).
    EXPECT_TRUE(ReadAll(film) == whole) << "the film is neither the earlier one nor a whole new one";
    bool leftBehind = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name == "film.avi") continue;
      EXPECT_TRUE(std::regex_match(name, temporary)) << name;
      leftBehind = true;
    }
    leftovers += leftBehind;
    platform::RemoveEndedWritersTemporaries();  // as the next start of a program
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator(folder)) left += entry.path() != film;
    EXPECT_EQ(left, 0u);
    cleaned += leftBehind && left == 0;
  }
  EngineHarness e;
  ASSERT_TRUE(e.Open(stack, 100, 100));
  ASSERT_TRUE(makeFilm(e));
  size_t others = 0;
  for (const auto& entry : fs::directory_iterator(folder)) others += entry.path() != film;
  EXPECT_EQ(others, 0u);
  EXPECT_TRUE(ReadAll(film) == whole);
  std::printf("%d kills of a film's engine: %d left a temporary, removed by the clean-up in %d\n", kills, leftovers,
              cleaned);
}

TEST(EngineExport, PrintsTheShownPictureIntoAPdfFile) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(3, 64, 64), 240, 180));
  const fs::path pdf = Scratch() / "print.pdf";
  fs::remove(pdf);
  msg::PrintRecord record{};
  record.Copies = 3;
  record.Collate = 1;
  std::strncpy(record.PrinterName, (platform::kPdfPrinterPrefix + pdf.string()).c_str(), sizeof record.PrinterName - 1);
  ASSERT_TRUE(e.SendRecord(msg::kPrintPicture, &record, sizeof record));
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(bytes.find("/Width 240"), std::string::npos);
  EXPECT_NE(bytes.find("/Height 180"), std::string::npos);
  // Above the picture, the number of the image shown (the first of the stack).
  const std::string text = "pdftotext '" + pdf.string() + "' '" + pdf.string() + ".txt'";
  ASSERT_EQ(std::system(text.c_str()), 0);
  std::ifstream words(pdf.string() + ".txt");
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(words), {}).find("Image 1"), std::string::npos);
  // An unknown printer or a name without its zero prints nothing, and the engine goes on.
  msg::PrintRecord unknown{};
  std::strcpy(unknown.PrinterName, "no such printer");
  msg::PrintRecord unterminated{};
  std::memset(unterminated.PrinterName, 'p', sizeof unterminated.PrinterName);
  ASSERT_TRUE(e.SendRecord(msg::kPrintPicture, &unknown, sizeof unknown));
  ASSERT_TRUE(e.SendRecord(msg::kPrintPicture, &unterminated, sizeof unterminated));
}


// The first picture of a print set (composer job or not) as its file holds it: for a composer
// job the image state and the overlay texts stand in front of the picture's block.
std::vector<uint8_t> PrintedFile(EngineHarness& e, uint32_t kind, int32_t first, int32_t last, bool composer) {
  const fs::path folder = Scratch() / "print_set";
  fs::remove_all(folder);
  fs::create_directories(folder);
  msg::PrintRenderRequest request{};
  request.First = first;
  request.Last = last;
  request.Skip = first < 0 ? -1 : 0;
  if (!msg::CopyTextField(request.Folder, folder.string())) return {};
  platform::CopyDataStruct record{kind, sizeof request, &request};
  if (platform::SendMessage(e.Engine(), platform::kWmCopyData, composer ? 1 : 0, LParam(&record)) == 0) return {};
  if (!platform::testing::PumpUntil([&] { return fs::exists(folder / "success") || fs::exists(folder / "error"); }))
    return {};
  std::ifstream in(folder / "00000000", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels of a printed picture (top row first, red green blue) with its size.
struct PrintedPixels {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};
PrintedPixels PixelsOf(const std::vector<uint8_t>& file, size_t offset = 0) {
  PrintedPixels p;
  if (file.size() < offset + 156) return p;
  int32_t records = 0;
  std::memcpy(&p.Height, file.data() + offset, 4);
  std::memcpy(&p.Width, file.data() + offset + 4, 4);
  std::memcpy(&records, file.data() + offset + 152, 4);
  const size_t start = offset + 156 + 136 * size_t(records), size = size_t(p.Width) * p.Height * 3;
  if (records < 0 || file.size() != start + size) return p;
  p.Rgb.assign(file.begin() + long(start), file.end());
  return p;
}

// A print (the print manager's pictures) carries the information overlay the screen shows:
// the current view is the panel's picture, overlay and all, and a range's fitted pictures get
// their own overlay when the screen shows one. A composer's picture stays bare: its texts go
// beside it and the composer draws them.
TEST(EngineExport, PrintedPicturesCarryTheOverlayTheScreenShows) {
  EngineHarness e;
  ASSERT_TRUE(e.Open(CtStack(3, 64, 64), 240, 180));
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 1));
  const PrintedPixels view = PixelsOf(PrintedFile(e, msg::kPrintJob3, -1, -1, false));
  ASSERT_EQ(view.Width, e.Width());
  ASSERT_EQ(view.Height, e.Height());
  size_t differing = 0;
  for (size_t i = 0; i < e.Pixels().size(); ++i) {
    const uint32_t p = e.Pixels()[i];
    const uint8_t* q = &view.Rgb[i * 3];
    differing += q[0] != uint8_t(p >> 16) || q[1] != uint8_t(p >> 8) || q[2] != uint8_t(p);
  }
  EXPECT_EQ(differing, 0u) << "the printed view is not the screen's";

  const std::vector<uint8_t> withOverlay = PrintedFile(e, msg::kPrintRange, 1, 1, false);
  const std::vector<uint8_t> composerWith = PrintedFile(e, msg::kPrintRange, 1, 1, true);
  ASSERT_TRUE(e.Request(msg::kInformationOverlay, 0, 0));
  const PrintedPixels bare = PixelsOf(PrintedFile(e, msg::kPrintRange, 1, 1, false));
  const PrintedPixels printed = PixelsOf(withOverlay);
  ASSERT_FALSE(bare.Rgb.empty());
  ASSERT_EQ(printed.Rgb.size(), bare.Rgb.size());
  size_t overlaid = 0;
  for (size_t i = 0; i < bare.Rgb.size(); ++i) overlaid += printed.Rgb[i] != bare.Rgb[i];
  EXPECT_GT(overlaid, 300u) << "the range's picture has no overlay";
  const std::vector<uint8_t> composerWithout = PrintedFile(e, msg::kPrintRange, 1, 1, true);
  ASSERT_GE(composerWith.size(), bare.Rgb.size());
  EXPECT_TRUE(composerWith == composerWithout) << "a composer picture was drawn over";
}

}  // namespace
}  // namespace ORN_engine::testing
