// A small, complete host: loads the library, opens a clip, prints its main metadata and saves one frame as a PNG.
//
//   decode_frame LIBRARY CLIP FRAME OUTPUT.png

#include <dlfcn.h>
#include <k7z/k7z.h>
#include <png.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every failure in this program becomes an exception, so the clip and the library are released on
// the way out to main.
void require(bool condition, const std::string& otherwise) {
  if (!condition) throw std::runtime_error(otherwise);
}

// Answers the library's questions during the handshake.
struct Host final : HostCallback {
  uint64_t query(uint32_t number) override {
    switch (number) {
      case HOST_QUERY_VERSION_MAJOR: return K7Z_VERSION_MAJOR;
      case HOST_QUERY_VERSION_MINOR: return K7Z_VERSION_MINOR;
      case HOST_QUERY_VERSION_PATCH: return K7Z_VERSION_PATCH;
      default: return 0;
    }
  }
};

struct Text final : StringSink {
  // Copies the text, so the library need not keep it after the call.
  void set(const char* text) override { value = text; }
  std::string value;
};

// The loaded library, with readable names for the exports that this host uses.
class Library {
 public:
  // The members are initialized first: the module is loaded, then every export is looked up. A
  // library that lacks one is therefore refused before any of its functions is called.
  explicit Library(const char* path) : module_(load(path), dlclose) {
    require(libraryId() == K7Z_LIBRARY_ID, std::string(path) + " is not the K7Z library");
    // The phases run in this order, and the first one that fails ends the handshake.
    for (const uint32_t phase : {0, 1, 2}) require(initialize(phase, &host_) == STATUS_OK, "the handshake failed");
  }
  // Runs before the members are destroyed, so the module is still loaded when its own function is
  // called.
  ~Library() { finalize(); }

 private:
  static void* load(const char* path) {
    void* module = dlopen(path, RTLD_NOW);
    if (!module) throw std::runtime_error(dlerror());
    return module;
  }

  void* find(const char* name) const {
    void* function = dlsym(module_.get(), name);
    require(function != nullptr, std::string("the library lacks ") + name);
    return function;
  }

  // Must stay ahead of the imports, which look up their symbols through it as they are
  // initialized. Being the first member it is also destroyed last, which unloads the library after
  // all else is gone.
  std::unique_ptr<void, int (*)(void*)> module_;
  // The library is given this object's address, so it lives as long as the Library does.
  Host host_;

 public:
// The header supplies only the type, and the address comes from the loaded module. As decltype
// does not evaluate its operand, the program needs no link against the library.
#define IMPORT(name, symbol) decltype(&symbol) const name = reinterpret_cast<decltype(&symbol)>(find(#symbol))
  IMPORT(libraryId, ZAV_LIB_ID);
  IMPORT(initialize, ZAV_LIB_INITIALIZE);
  IMPORT(finalize, ZAV_LIB_FINALIZE);
  IMPORT(openClip, K7Z_AAC);
  IMPORT(loadState, K7Z_AAD);
  IMPORT(destroyClip, K7Z_AAA);
  IMPORT(width, K7Z_AAV);
  IMPORT(height, K7Z_AAW);
  IMPORT(frameCount, K7Z_AAX);
  IMPORT(metadataText, K7Z_ABM);
  IMPORT(timecode, K7Z_ABD);
  IMPORT(clipSettings, K7Z_AAN);
  IMPORT(decodeFrame, K7Z_AAI);
#undef IMPORT
};

void printMetadata(const Library& k7z, ClipHandle* clip) {
  for (const char* key : {"reel_id_full", "camera_model", "sensor_name", "image_width", "image_height", "framerate",
                          "zavcode", "iso", "white_balance_kelvin", "lens_name"}) {
    // A new Text for each key, so an item that the clip does not have cannot show the value of the
    // one before.
    Text text;
    k7z.metadataText(clip, key, &text);
    if (!text.value.empty()) std::printf("%-22s %s\n", key, text.value.c_str());
  }
}

// 8-bit BGR, for an ordinary display.
std::vector<uint8_t> decode(const Library& k7z, ClipHandle* clip, uint64_t frame) {
  // The version and size are filled in before the call so that the library can tell which layout
  // it is given. The clip's own settings come next, and only the colour space and gamma are then
  // replaced for the display.
  ClipProcessingRecord settings{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof settings};
  k7z.clipSettings(clip, &settings);
  settings.colorSpace = COLOR_SPACE_REC709;
  settings.gammaCurve = GAMMA_BT1886;

  // Three bytes a pixel with no padding between rows, as writePng expects. Starting with a size_t
  // keeps the product from being computed in 32 bits.
  std::vector<uint8_t> pixels(size_t{3} * k7z.width(clip) * k7z.height(clip));  // `new` aligns to 16 bytes.
  const FrameDecodeRequest request{.version = FRAME_DECODE_REQUEST_VERSION,
                                   .size = sizeof request,
                                   .decodeMode = DECODE_FULL_RES_PREMIUM,
                                   .pixelType = PIXEL_BGR8,
                                   .outputBuffer = pixels.data(),
                                   .outputBufferSize = pixels.size(),
                                   .processing = &settings};
  const ApiStatus status = k7z.decodeFrame(clip, frame, &request);
  require(status == STATUS_OK, "cannot decode frame " + std::to_string(frame) + ": status " + std::to_string(status));
  return pixels;
}

void writePng(const char* path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
  png_image image{.version = PNG_IMAGE_VERSION, .width = width, .height = height, .format = PNG_FORMAT_BGR};
  // A row stride of 0 tells libpng that the rows are packed without gaps, here 3 * width bytes
  // each.
  require(png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr), std::string("cannot write ") + path);
}

uint64_t parseFrame(std::string_view text, uint64_t frameCount) {
  uint64_t frame = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), frame);
  // The whole text has to be a number: "12x" stops before its end and "-1" does not parse as
  // unsigned. For a clip of 10 frames, "9" passes and "10" does not.
  require(error == std::errc() && end == text.end() && frame < frameCount,
          "there is no frame " + std::string(text) + ": the clip has frames 0 to " + std::to_string(frameCount - 1));
  return frame;
}

void run(const char* libraryPath, const char* clipPath, const char* frameText, const char* outputPath) {
  const Library k7z(libraryPath);
  // Declared after the library and so destroyed before it: the clip is gone by the time the
  // library is finalized and unloaded. K7Z_AAA serves only to name the deleter's type; the
  // function called is the imported one.
  const std::unique_ptr<ClipHandle, decltype(&K7Z_AAA)> owner(k7z.openClip(clipPath), k7z.destroyClip);
  ClipHandle* clip = owner.get();
  require(k7z.loadState(clip) == CLIP_LOADED, std::string("cannot open ") + clipPath + " as a clip");
  // Checked before anything is printed or decoded, so a wrong frame number leaves no output file
  // behind.
  const uint64_t frame = parseFrame(frameText, k7z.frameCount(clip));

  printMetadata(k7z, clip);
  writePng(outputPath, decode(k7z, clip, frame), k7z.width(clip), k7z.height(clip));
  std::printf("Wrote frame %s (%s) to %s\n", frameText, k7z.timecode(clip, frame), outputPath);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Four arguments and the program's own name make five.
    require(argc == 5, "usage: decode_frame LIBRARY CLIP FRAME OUTPUT.png");
    run(argv[1], argv[2], argv[3], argv[4]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "decode_frame: %s\n", error.what());
    return 1;
  }
}
