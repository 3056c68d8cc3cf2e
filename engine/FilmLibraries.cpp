#include "engine/FilmLibraries.h"

#include "platform/com/Library.h"

namespace ORN_engine {

namespace {
FilmLibraries Load() {
  FilmLibraries libraries;
  // The files the build found (full paths: the loader looks nowhere else for a bare name).
  const char* const files[] = {ORN_FILM_LIBRARY_AVUTIL, ORN_FILM_LIBRARY_AVCODEC, ORN_FILM_LIBRARY_AVFORMAT,
                               ORN_FILM_LIBRARY_SWSCALE};
  platform::ModuleHandle modules[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    modules[i] = platform::LoadModule(files[i]);
    if (modules[i] == nullptr) {
      libraries.Error = std::string("cannot load ") + files[i];
      return libraries;
    }
  }
  auto find = [&](const char* name) -> void* {
    for (platform::ModuleHandle m : modules)
      if (void* symbol = platform::ModuleSymbol(m, name)) return symbol;
    libraries.Error = std::string("no ") + name + " in the film libraries";
    return nullptr;
  };
  bool all = true;
#define ORN_FILM_FIND(name)                                                \
  libraries.name = reinterpret_cast<decltype(libraries.name)>(find(#name)); \
  all = all && libraries.name != nullptr;
  ORN_FILM_FUNCTIONS(ORN_FILM_FIND)
#undef ORN_FILM_FIND
  libraries.Loaded = all;
  // The modules stay loaded until the engine ends.
  return libraries;
}
}  // namespace

const FilmLibraries& LoadFilmLibraries() {
  static const FilmLibraries libraries = Load();
  return libraries;
}

}  // namespace ORN_engine
