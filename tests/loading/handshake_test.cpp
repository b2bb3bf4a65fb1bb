/*
 * Plays a host that loads the shared library, finds its exports with dlsym and initializes it in
 * phases 0, 1 and 2. The library's questions are answered from host_.answers, so a test sets those
 * before the call that should see them. The tests check statuses, console output, requested back
 * ends, the redirect path and one blended frame.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <k7z/k7z.h>

#include <cmath>
#include <string>
#include <vector>

#include "loading/export.h"
#include "support/host.h"
#include "support/scenes.h"
#include "support/test_data.h"

namespace k7z::test {
namespace {

// Records each request as text, in order, with the numbers in decimal, so that one comparison
// covers both the content and the sequence of calls.
struct Importer final : HostImporter {
  void begin() override { calls.emplace_back("begin"); }
  void loadLibrary(const char* fileName, uint32_t id, uint32_t option) override {
    calls.push_back(std::string(fileName) + " " + std::to_string(id) + " " + std::to_string(option));
  }
  std::vector<std::string> calls;
};

// Each test gets a freshly loaded library, so it also shows that unloading leaves nothing behind.
class Handshake : public testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(K7Z_LIBRARY, RTLD_NOW);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  void TearDown() override {
    // Finalizing has to come before dlclose, since the export is looked up through the handle.
    // Some tests have finalized already, so this may be the second call.
    EXPORT(ZAV_LIB_FINALIZE)();
    dlclose(library_);
    // RTLD_NOLOAD gives a handle only if the library is still mapped, so null proves that it is
    // gone.
    EXPECT_EQ(dlopen(K7Z_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }

  void* library_ = nullptr;
  // A member, so that it outlives the finalizing in TearDown.
  TestHost host_;
};

TEST_F(Handshake, ReportsItsIdentity) {
  EXPECT_EQ(EXPORT(ZAV_LIB_ID)(), 0x4B375A10u);
  const std::vector<uint32_t> versions = {EXPORT(ZAV_LIB_MAJOR_VERSION)(),       EXPORT(ZAV_LIB_MINOR_VERSION)(),
                                          EXPORT(ZAV_LIB_PATCH_VERSION)(),       EXPORT(ZAV_STATICLIB_MAJOR_VERSION)(),
                                          EXPORT(ZAV_STATICLIB_MINOR_VERSION)(), EXPORT(ZAV_STATICLIB_PATCH_VERSION)(),
                                          EXPORT(ZAV_MINIMUM_MAJOR_VERSION)(),   EXPORT(ZAV_MINIMUM_MINOR_VERSION)(),
                                          EXPORT(ZAV_MINIMUM_PATCH_VERSION)()};
  // Three triples: the library, the static library and the minimum version, which is the limit
  // that RefusesOldHosts tests.
  EXPECT_THAT(versions, testing::ElementsAre(9, 2, 1, 9, 2, 1, 9, 2, 0));
  EXPECT_STREQ(EXPORT(ZAV_LIB_BUILD_NAME)(), "K7ZSDK 9.2.1-7058969 (20260608 Ma64D CNBN)");
  EXPECT_STREQ(EXPORT(ZAV_STATICLIB_BUILD_NAME)(), EXPORT(ZAV_LIB_BUILD_NAME)());
}

TEST_F(Handshake, IsSilentUnlessAsked) {
  testing::internal::CaptureStdout();
  // Without a host, phase 0 fails with a status and still prints nothing.
  EXPECT_EQ(EXPORT(ZAV_LIB_INITIALIZE)(0, nullptr), 6u);
  for (uint32_t phase : {0, 1, 2}) EXPECT_EQ(EXPORT(ZAV_LIB_INITIALIZE)(phase, &host_), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  host_.answers[HOST_QUERY_VERBOSE] = 255;
  host_.answers[HOST_QUERY_OPTIONS] = HOST_DESKTOP_APP | OPTION_LOAD_METAL;
  // The capture spans both calls, because finalizing prints a line of its own.
  testing::internal::CaptureStdout();
  EXPORT(ZAV_LIB_INITIALIZE)(0, &host_);
  EXPORT(ZAV_LIB_FINALIZE)();
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "(K7Z) ZAV_LIB_INITIALIZE called for phase 0 from static library version 9.2.1 with options 4B7048 (our "
      "version is 9.2.1)\n[INFO      ] ENABLING ZLB FEATURES\n(K7Z) ZAV_LIB_FINALIZE called from static library\n");
}

TEST_F(Handshake, RefusesOldHosts) {
  EXPORT(ZAV_LIB_INITIALIZE)(0, &host_);
  // The major version decides first: 8.9 is refused although 9 exceeds the minimum minor version
  // 2, and 10.0 is accepted although 0 is below it. A refusal does not prevent another try at
  // phase 1.
  const uint32_t cases[][3] = {{9, 1, 14}, {8, 9, 14}, {9, 2, 0}, {10, 0, 0}};
  for (const auto& [major, minor, status] : cases) {
    host_.answers[HOST_QUERY_VERSION_MAJOR] = major;
    host_.answers[HOST_QUERY_VERSION_MINOR] = minor;
    EXPECT_EQ(EXPORT(ZAV_LIB_INITIALIZE)(1, &host_), status) << major << "." << minor;
  }
}

// Before phase 0 and after finalizing, the library knows no options: it calls only begin and
// returns all ones. In between, 0x13 asks for options 1 and 2, each of which loads one library,
// and the result 0x10 is what remains of the options.
TEST_F(Handshake, RequestsTheBackEndsThatTheOptionsName) {
  Importer importer;
  host_.answers[HOST_QUERY_OPTIONS] = 0x13;
  EXPECT_EQ(EXPORT(ZAV_IMPORTS)(&importer), 0xFFFFFFFFu);
  EXPORT(ZAV_LIB_INITIALIZE)(0, &host_);
  EXPECT_EQ(EXPORT(ZAV_IMPORTS)(&importer), 0x10u);
  EXPORT(ZAV_LIB_FINALIZE)();
  EXPECT_EQ(EXPORT(ZAV_IMPORTS)(&importer), 0xFFFFFFFFu);
  EXPECT_THAT(importer.calls,
              testing::ElementsAre("begin", "begin", "ZAVCuda.dylib " + std::to_string(0x5A564355) + " 1",
                                   "ZAVOpenCL.dylib " + std::to_string(0x5A56434C) + " 2", "begin"));
}

TEST_F(Handshake, AHostWithoutExtendedHighlightsChoosesTheHighlightBlendByItsRecord) {
  host_.answers[HOST_QUERY_OPTIONS] = HOST_NO_EXT_HIGHLIGHTS;
  for (const uint32_t phase : {0, 1, 2}) ASSERT_EQ(EXPORT(ZAV_LIB_INITIALIZE)(phase, &host_), STATUS_OK);

  // The first exposure is clipped throughout. The lower half of the second is far darker, which only the simple blend
  // refuses.
  const auto grey = [](double light) { return Light{light, light, light}; };
  ClipDescription description = clipOfExposures([&](double, double) { return grey(20); },
                                                [&](double, double y) { return grey(y < 0.5 ? 20 : 1); }, 256, 64, 4);
  description.version = 0x601;
  const TempFolder folder;
  ClipHandle* const clip = EXPORT(K7Z_AAC)(writeClip(description, folder.path()).c_str());
  EXPECT_FALSE(EXPORT(K7Z_ADD)(clip));

  // The 16-bit output codes expected for light of 20 and of 1, met within 130.
  constexpr double kCodeOf20 = 51360, kCodeOf1 = 32338;
  for (const uint32_t method : {BLEND_DUVEX, BLEND_VELMOTION}) {
    std::vector<uint16_t> planes(3 * 256 * 64);
    ExposureBlendRecord blend = {EXPOSURE_BLEND_RECORD_VERSION, sizeof blend, method, 0};
    const FrameDecodeRequest request = {.version = FRAME_DECODE_REQUEST_VERSION,
                                        .size = sizeof request,
                                        .decodeMode = DECODE_FULL_RES_PREMIUM,
                                        .pixelType = PIXEL_RGB16_PLANAR,
                                        .outputBuffer = planes.data(),
                                        .outputBufferSize = 2 * planes.size(),
                                        .blend = &blend};
    EXPECT_EQ(EXPORT(K7Z_AAI)(clip, 0, &request), STATUS_OK);
    // The planes follow one another, 64 rows each, so 64 + 10 is row 10 of the second plane, in
    // the upper half, and 64 + 54 is row 54, in the lower.
    const double upper = planes[(64 + 10) * 256 + 100], lower = planes[(64 + 54) * 256 + 100];
    EXPECT_NEAR(upper, kCodeOf20, 130);
    // One check serves both methods: BLEND_VELMOTION must take the dark value of the second
    // exposure, and BLEND_DUVEX must not.
    EXPECT_EQ(std::abs(lower - kCodeOf1) < 130, method == BLEND_VELMOTION) << lower;
  }
  // The clip is closed while the library is still loaded; TearDown unloads it next.
  EXPORT(K7Z_AAA)(clip);
}

// The path is given even before initialization. The host's refusal takes effect once phase 0 has
// run, and the result is then null, not an empty string.
TEST_F(Handshake, RedirectsUnlessTheHostDeclines) {
  EXPECT_THAT(EXPORT(ZAV_REDIRECT)(), testing::MatchesRegex("/.+/zav/K7ZSDK"));
  host_.answers[HOST_QUERY_TEST_NO_REDIRECT] = 1;
  EXPORT(ZAV_LIB_INITIALIZE)(0, &host_);
  EXPECT_EQ(EXPORT(ZAV_REDIRECT)(), nullptr);
}

}  // namespace
}  // namespace k7z::test
