// Reading a DICOMDIR as the program does at start in stand-alone mode: the file parsed into
// elements (LoadFromFile), the record tree made from them, and the two together as
// TanDicomFileSet::OpenDicomDir. The file is DICOMDIR_BENCH_FILE (run.sh writes one of 5,000
// image records with make_dicomdir.py). Items are directory records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dicom/io/file/TanDicomFileObject.h"
#include "dicom/io/iod/TanDDEFactory.h"
#include "fileset/dicomdir/TanDicomDirObject.h"
#include "fileset/set/TanDicomFileSet.h"

namespace {

std::string Path() {
  const char* path = std::getenv("DICOMDIR_BENCH_FILE");
  return path != nullptr && std::filesystem::is_regular_file(path) ? path : std::string();
}

bool Ready(benchmark::State& state, const std::string& path) {
  if (!path.empty()) {
    ORN_dicom::EnsureDDERegistry();
    return true;
  }
  state.SkipWithError("set DICOMDIR_BENCH_FILE to a DICOMDIR (see run.sh)");
  return false;
}

// The file parsed into `file`; false with the benchmark skipped on an error.
bool Parse(benchmark::State& state, const std::string& path, ORN_dicom::TanDicomFileObject& file) {
  const std::string error = file.LoadFromFile(path, false);
  if (!error.empty()) state.SkipWithError(error.c_str());
  return error.empty();
}

void ParseElements(benchmark::State& state) {
  const std::string path = Path();
  if (!Ready(state, path)) return;
  for (auto _ : state) {
    ORN_dicom::TanDicomFileObject file;
    if (!Parse(state, path, file)) return;
  }
}
BENCHMARK(ParseElements)->Unit(benchmark::kMillisecond);

void MakeRecordTree(benchmark::State& state) {
  const std::string path = Path();
  if (!Ready(state, path)) return;
  int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ORN_dicom::TanDicomFileObject file;
    if (!Parse(state, path, file)) return;
    state.ResumeTiming();
    ORN_dicom::TanDicomDirObject dir(file, nullptr);
    records = dir.GetImageCount();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(MakeRecordTree)->Unit(benchmark::kMillisecond);

void OpenDicomDir(benchmark::State& state) {
  const std::string path = Path();
  if (!Ready(state, path)) return;
  int64_t records = 0;
  for (auto _ : state) {
    ORN_dicom::TanDicomFileSet set;
    if (!set.OpenDicomDir(path)) {
      state.SkipWithError(set.GetLastError().c_str());
      return;
    }
    records = set.GetDicomDir()->GetImageCount();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(OpenDicomDir)->Unit(benchmark::kMillisecond);

}  // namespace
