// What a look whose .cube file has not changed costs a host: a clip open with a 65-edge camera LUT, the same with its
// sidecar naming that file, and K7Z_AAN of that look, each beside one plain read of the file. Each row runs in a
// process of its own that loads the library it names, as a host loads it, so another build of the library can be
// timed beside this one in the same run.
//
//   k7z_looks [--beside LIBRARY] [ROW]
//
// B is LIBRARY, timed right after this build's library in each row, and the last column this build's time over B's.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <k7z/k7z.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "playback/measure.h"
#include "support/clip_builder.h"
#include "support/host.h"
#include "support/test_data.h"

namespace k7z::bench {
namespace {

using namespace test;

constexpr int kEdge = 65;

// The exports that the rows call, from the copy of the library that was loaded.
struct Library {
  explicit Library(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

  template <class Function>
  Function* find(const char* name) const {
    return handle ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
  }

  bool shakeHands() const {
    static TestHost host;
    const auto initialize = find<decltype(ZAV_LIB_INITIALIZE)>("ZAV_LIB_INITIALIZE");
    if (!initialize || !create || !state || !destroy || !look) return false;
    for (const uint32_t phase : {0, 1, 2})
      if (initialize(phase, &host) != STATUS_OK) return false;
    return true;
  }

  void* handle;
  decltype(&K7Z_AAC) create = find<decltype(K7Z_AAC)>("K7Z_AAC");
  decltype(&K7Z_AAD) state = find<decltype(K7Z_AAD)>("K7Z_AAD");
  decltype(&K7Z_AAA) destroy = find<decltype(K7Z_AAA)>("K7Z_AAA");
  decltype(&K7Z_AAN) look = find<decltype(K7Z_AAN)>("K7Z_AAN");
};

std::string cubeText() {
  std::string text = "TITLE \"bench\"\nLUT_3D_SIZE " + std::to_string(kEdge) + "\n";
  char row[64];
  for (int blue = 0; blue < kEdge; ++blue)
    for (int green = 0; green < kEdge; ++green)
      for (int red = 0; red < kEdge; ++red) {
        const auto level = [](int step) { return step / double(kEdge - 1); };
        text.append(row, std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", level(red), level(green), level(blue)));
      }
  return text;
}

std::string sidecarNaming(const std::string& lut) {
  const std::string module =
      R"(<module name="K7ZIPS"><creative3dlut type="path" lut_enabled="1" lut_path=")" + lut + R"("/></module>)";
  return R"(<sidecar version="2.0"><looks><primary value="1"/><looklist><look id="1"><lookmodules>)" + module +
         "</lookmodules></look></looklist></looks></sidecar>";
}

// Two clips whose header names camera.cube beside them, the second with a sidecar whose look names it too.
struct Clips {
  Clips() {
    ClipDescription clip = clipOfMosaic({64, 32, std::vector<uint16_t>(64 * 32, 5000)}, jpeg2000Encoder());
    clip.tags.text(171, "camera.cube");
    const std::string text = cubeText();
    for (const TempFolder* folder : {&alone, &withSidecar}) writeFileText(*folder / "camera.cube", text);
    camera = writeClip(clip, alone.path());
    named = writeClip(clip, withSidecar.path());
    cube = withSidecar / "camera.cube";
    writeFileText(sidecarOf(named), sidecarNaming(cube));
    // As a host finds files that were saved a while ago, and not in the moment of the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  static std::string sidecarOf(const std::string& clip) { return clip.substr(0, clip.rfind('_')) + ".ZMD"; }

  TempFolder alone, withSidecar;
  std::string camera, named, cube;
};

Step plainRead(const std::string& path) {
  return [=] {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    bool read = fstat(file, &status) == 0;
    std::string bytes(read ? static_cast<size_t>(status.st_size) : 0, '\0');
    read = read && pread(file, bytes.data(), bytes.size(), 0) == status.st_size;
    close(file);
    return read;
  };
}

Step opening(const std::string& library, const std::string& path, bool held) {
  const auto exports = std::make_shared<Library>(library);
  if (!exports->shakeHands()) return [] { return false; };
  if (held) exports->create(path.c_str());  // open for the life of the process
  return [=] {
    ClipHandle* const clip = exports->create(path.c_str());
    const bool loaded = exports->state(clip) == CLIP_LOADED;
    exports->destroy(clip);
    return loaded;
  };
}

Step lookOf(const std::string& library, const std::string& path) {
  const auto exports = std::make_shared<Library>(library);
  if (!exports->shakeHands()) return [] { return false; };
  ClipHandle* const clip = exports->create(path.c_str());
  return [=] {
    ClipProcessingRecord record{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof record};
    exports->look(clip, &record);
    return exports->state(clip) == CLIP_LOADED && record.creativeLut != 0;
  };
}

struct Row {
  std::string_view name;
  std::function<Step(const std::string& library)> prepare;
};

// "Held": another handle has the clip open, so that its tables stay loaded, as in a host that shows the clip while it
// opens it again. "Alone": none, so that each open loads the table anew.
std::vector<Row> rowsOf(const Clips& clips) {
  const auto open = [](const std::string& path, bool held) {
    return [=](const std::string& library) { return opening(library, path, held); };
  };
  return {
      {"open, camera LUT, held", open(clips.camera, true)},
      {"open, camera LUT and sidecar, held", open(clips.named, true)},
      {"open, camera LUT, alone", open(clips.camera, false)},
      {"open, camera LUT and sidecar, alone", open(clips.named, false)},
      {"K7Z_AAN, .cube unchanged", [&](const std::string& library) { return lookOf(library, clips.named); }},
  };
}

std::optional<double> secondsOf(const std::function<Step()>& prepare) {
  const std::optional<Measurement> result = measure(1, prepare);
  return result ? std::optional(result->seconds) : std::nullopt;
}

int printTable(const std::string& library, const std::optional<std::string>& beside, std::string_view filter) {
  const Clips clips;
  const std::optional<double> read = secondsOf([&] { return plainRead(clips.cube); });
  if (!read) return 1;
  std::printf("Medians on one processor, for a %d-edge .cube file of %.1f MB, whose plain read R takes %.2f ms.\n",
              kEdge, static_cast<double>(std::filesystem::file_size(clips.cube)) / 1e6, 1e3 * *read);
  if (beside) std::printf("B: %s\n", beside->c_str());
  std::printf("\n%-36s %9s %8s", "", "ms", "R");
  if (beside) std::printf(" %9s %8s %8s", "B ms", "R", "B");
  std::printf("\n");

  int failures = 0;
  for (const Row& row : rowsOf(clips)) {
    if (row.name.find(filter) == std::string_view::npos) continue;
    std::printf("%-36s ", row.name.data());
    std::fflush(stdout);
    std::vector<double> seconds;
    for (const std::string* copy : {&library, beside ? &*beside : nullptr})
      if (copy)
        if (const std::optional<double> time = secondsOf([&] { return row.prepare(*copy); })) seconds.push_back(*time);
    if (seconds.size() != (beside ? 2 : 1)) {
      std::puts("failed");
      ++failures;
      continue;
    }
    for (const double time : seconds) std::printf("%9.3f %8.2f ", 1e3 * time, time / *read);
    if (beside) std::printf("%8.2f", seconds[0] / seconds[1]);
    std::printf("\n");
  }
  return failures > 0;
}

}  // namespace
}  // namespace k7z::bench

int main(int argc, char** argv) {
  std::optional<std::string> beside;
  std::string_view filter;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--beside") == 0 && index + 1 < argc)
      beside = argv[++index];
    else
      filter = argv[index];
  }
  return k7z::bench::printTable(K7Z_LIBRARY, beside, filter);
}
