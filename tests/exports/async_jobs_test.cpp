// The life of an asynchronous job: refusals, failures, aborts, full queues and closing.
#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <random>
#include <thread>

#include "support/dct_encoder.h"
#include "support/host_job.h"
#include "support/qrix_movie.h"
#include "support/scenes.h"
#include "support/wavelet_encoder.h"

namespace k7z::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kUnknownMode = K7Z_FOURCC('D', 'X', 'X', 'X');
// Two MiB, where a full CPU frame of the chart needs 256 * 128 * 2 + 4864 = 70400 bytes, so the
// buffer's size is not at fault unless a test changes it.
constexpr size_t kAmple = 2 << 20;

ClipDescription chartClip(const FrameEncoder& encoder = jpeg2000Encoder()) {
  ClipDescription clip = clipOfScene(sampleScene, 256, 128, encoder);
  clip.frameCount = 3;
  return clip;
}

template <class Decoder>
class AsyncJobs : public testing::Test {
 protected:
  // What the CPU decoder and the GPU-preparation decoder answer.
  static ApiStatus either(ApiStatus cpu, ApiStatus gpu) { return std::is_same_v<Decoder, CpuDecoder> ? cpu : gpu; }

  // Members are built in this order and destroyed in reverse: the clip is written into the folder
  // from the description, and the decoder goes first, while the clip that its jobs use still
  // exists.
  const TempFolder folder;
  const ClipDescription description = chartClip();
  const HostClip clip{writeClip(description, folder.path())};
  Decoder decoder;
};

using Decoders = testing::Types<CpuDecoder, GpuDecoder>;
TYPED_TEST_SUITE(AsyncJobs, Decoders);

TYPED_TEST(AsyncJobs, TheFirstFaultOfAJobRefusesItWithoutACallback) {
  const HostClip unloaded(this->folder / "missing.K7Z");
  MetadataStoreHandle badStore{};
  // Each row adds a fault that is looked for sooner than those above it.
  const std::pair<std::function<void(HostJob&)>, ApiStatus> faults[] = {
      {[](HostJob& job) { job.outputBuffer = nullptr; }, STATUS_BAD_BUFFER},
      {[](HostJob& job) { job.decodeMode = kUnknownMode; }, this->either(STATUS_INTERNAL_ERROR, STATUS_BAD_BUFFER)},
      {[](HostJob& job) { job.callback = nullptr; }, STATUS_INVALID_PARAMETER},
      {[](HostJob& job) { job.exposureTrack = 1; }, STATUS_OUT_OF_RANGE},
      {[](HostJob& job) { job.exposureTrack = 0, job.frameIndex = 3; }, STATUS_OUT_OF_RANGE},
      {[&](HostJob& job) { job.clip = unloaded; }, STATUS_NOT_LOADED},
      {[](HostJob& job) { job.clip = nullptr; }, STATUS_NOT_LOADED},
      {[&](HostJob& job) { job.clip = this->clip, job.decodeMode = DECODE_HALF_RES_GOOD, job.outputSize = 5000; },
       STATUS_BAD_BUFFER},
      {[&](HostJob&) { this->decoder.close(); }, STATUS_NOT_OPENED},
      {[&](HostJob&) { this->decoder.reset(); }, STATUS_INTERNAL_ERROR},
      {[&](HostJob& job) { job.metadataStore = &badStore; }, STATUS_BAD_RECORD_HEADER},
      {[](HostJob& job) { job.metadataStore = nullptr, job.size = 80; }, STATUS_BAD_RECORD_HEADER},
  };
  HostJob job(this->clip);
  job.withBuffer(kAmple);
  // The rows work on one job and depend on their order, since faults stay in it. Some rows also
  // set something right, because their own fault would be masked otherwise: track and frame index
  // give the same status, so the track goes back to 0, and a clip is put back before the size of
  // 5000 is tried.
  for (size_t row = 0; row < std::size(faults); ++row) {
    faults[row].first(job);
    EXPECT_EQ(this->decoder.submit(job), faults[row].second) << "row " << row;
  }
  EXPECT_THAT(job.statuses(), IsEmpty());

  EXPECT_EQ(TypeParam::sizeFor(job), 15u);
  EXPECT_EQ(TypeParam::sizeFor(HostJob(unloaded)), 0u);
  EXPECT_EQ(TypeParam::sizeFor(HostJob(this->clip, kUnknownMode)) == 0, this->either(true, false));
  this->decoder.open();  // A null decoder is ignored.
  this->decoder.close();
}

TYPED_TEST(AsyncJobs, AFrameInMemoryIsCheckedAtItsSubmission) {
  const Bytes atom = frameAtom(this->description);
  ClipDescription mapped = this->description;
  mapped.pixelMap = ClipPixelMap{.points = {{8, 8}}};
  const Bytes needsMap = frameAtom(mapped);
  const Bytes noFrame(1000, 0xFF);
  const std::pair<ByteView, ApiStatus> cases[] = {
      {{}, STATUS_INVALID_PARAMETER},
      {ByteView(atom).first(512), STATUS_INVALID_ARGUMENT},
      {noFrame, STATUS_DECODE_FAILED},
      {needsMap, this->either(STATUS_INTERNAL_ERROR, STATUS_NOT_SUPPORTED)},
  };
  HostJob job(nullptr);
  job.withBuffer(kAmple);
  for (const auto& [bytes, status] : cases) EXPECT_EQ(this->decoder.submit(bytes, job), status);

  // The layout alone measures these buffers: header, two entries, descriptor, a page for the padding and the chunk.
  const uint64_t least = 536 + 4096 + TypeParam::sizeFor(atom, job.decodeMode) - 4864;
  // Since sizeFor has 4864 bytes on top of the chunk, this least size is 4864 - 536 - 4096 = 232
  // bytes below it. One byte fewer is refused at submission, while the run that follows puts the
  // descriptor's end on a page boundary and still has to fit.
  EXPECT_EQ(this->decoder.submit(atom, job.withBuffer(least - 1)), STATUS_BAD_BUFFER);
  EXPECT_EQ(this->decoder.run(job.withBuffer(least, 4096 - 536), atom), STATUS_OK);
  EXPECT_FALSE(job.wroteOutsideItsBuffer());
  EXPECT_EQ(this->decoder.run(job, ByteView(atom).first(atom.size() - 100)), STATUS_DECODE_FAILED);

  job.callback = nullptr;
  EXPECT_EQ(this->decoder.submit(atom, job), STATUS_INVALID_PARAMETER);
  this->decoder.close();
  EXPECT_EQ(this->decoder.submit(atom, job), STATUS_NOT_OPENED);
  // Two statuses for two accepted jobs: the whole frame and the one cut short by 100 bytes, whose
  // fault showed only after submission. The refused submissions added none.
  EXPECT_THAT(job.statuses(), testing::SizeIs(2));
}

TYPED_TEST(AsyncJobs, AFailureReachesTheCallbackAndSparesTheNextJob) {
  ClipDescription gaps = this->description;
  gaps.droppedFrames = {1};
  const HostClip gappy(writeClip(gaps, this->folder / "gaps"));
  HostJob dropped(gappy, DECODE_FULL_RES_PREMIUM, 1), aborted(gappy), throwing(gappy), sound(gappy);
  EXPECT_EQ(this->decoder.run(dropped), STATUS_UNSUITABLE);

  // The abort comes before the submission, yet the job is accepted and ends with STATUS_ABORTED.
  // Its directory can be read, but no byte of RAW0 was touched.
  aborted.abort();
  EXPECT_EQ(this->decoder.run(aborted), STATUS_ABORTED);
  EXPECT_THAT(aborted.container().chunk("RAW0"), testing::Each(HostJob::kUnwritten));

  throwing.onDone = [](ApiStatus) { throw 1; };
  // Nothing waits for this job, so its exception may pass through the decoder while the next job
  // is queued. The close at the end has to see its callback ended before the locals are destroyed.
  ASSERT_EQ(this->decoder.submit(throwing.withBuffer(kAmple)), STATUS_OK);
  // This takes the clip mutex.
  sound.onDone = [&](ApiStatus) { EXPECT_EQ(K7Z_ABG(gappy, HostStore(), 2), STATUS_OK); };
  EXPECT_EQ(this->decoder.run(sound), STATUS_OK);
  this->decoder.close();
}

TYPED_TEST(AsyncJobs, ACallbackMaySubmitMoreThanTheQueueHoldsAndFreeItsJob) {
  std::atomic<int> completed = 0;
  HostJob first(this->clip);
  first.onDone = [&](ApiStatus) {
    for (int i = 0; i < 100; ++i) {
      // Copies the plain record and then replaces the buffer, host data and callback, which would
      // otherwise still belong to the first job. The callback frees the job, so the decoder must
      // not touch a job once its callback has begun. Nor may a submission from inside a callback
      // wait for room in the queue, as the thread that would make room may be the one waiting.
      auto* job = new AsyncFrameJob(first);
      job->outputBuffer = std::malloc(job->outputSize);
      job->hostData = &completed;
      job->callback = [](AsyncFrameJob* done, ApiStatus status) {
        *static_cast<std::atomic<int>*>(done->hostData) += status == STATUS_OK;
        std::free(done->outputBuffer);
        delete done;
      };
      EXPECT_EQ(this->decoder.submit(*job), STATUS_OK);
    }
  };
  if constexpr (std::is_same_v<TypeParam, CpuDecoder>) K7Z_CAC(this->decoder, 1);
  EXPECT_EQ(this->decoder.run(first), STATUS_OK);
  this->decoder.close();
  EXPECT_EQ(completed, 100);
}

TYPED_TEST(AsyncJobs, ClosingEndsAJobThatSubmitsItselfForEver) {
  HostJob job(this->clip);
  std::atomic<ApiStatus> refusal = STATUS_OK;
  job.onDone = [&](ApiStatus) {
    // Once closing begins, this submission is refused and the chain ends; otherwise close() would
    // wait for a job that is always followed by another. The status is atomic because the callback
    // writes it on the decoder's thread.
    if (const ApiStatus status = this->decoder.submit(job); status != STATUS_OK) refusal = status;
  };
  EXPECT_EQ(this->decoder.run(job), STATUS_OK);
  EXPECT_EQ(job.wait(), STATUS_OK);
  this->decoder.close();
  EXPECT_EQ(refusal, STATUS_NOT_OPENED);

  job.onDone = nullptr;
  this->decoder.open();
  EXPECT_EQ(this->decoder.submit(job), STATUS_OK);
  this->decoder.close();
}

TEST(AsyncQueue, TheHostWaitsWhileSevenJobsDoAndTheyEndInOrder) {
  const TempFolder folder;
  const HostClip clip(writeClip(chartClip(), folder.path()));
  std::promise<void> entered, released;
  std::vector<size_t> order;
  std::deque<HostJob> jobs;
  // Job 0 holds the decoder inside its callback until the release, jobs 1 to 7 fill the queue and
  // job 8 finds no room. The deque keeps the earlier jobs at their addresses while later ones are
  // added.
  for (size_t i = 0; i < 9; ++i) {
    jobs.emplace_back(clip).withBuffer(kAmple).onDone = [&, i](ApiStatus) {
      order.push_back(i);
      if (i != 0) return;
      entered.set_value();
      released.get_future().wait();
    };
  }

  // Declared last and so destroyed first, before the jobs, the promises and the vector that the
  // callbacks use.
  const GpuDecoder decoder;
  ASSERT_EQ(decoder.submit(jobs[0]), STATUS_OK);
  entered.get_future().wait();
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(decoder.submit(jobs[i]), STATUS_OK);
  auto eighth = std::async(std::launch::async, [&] { return decoder.submit(jobs[8]); });
  EXPECT_EQ(eighth.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  released.set_value();
  EXPECT_EQ(eighth.get(), STATUS_OK);
  decoder.close();
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
}

TEST(AsyncCodecs, EachDecoderTakesOnlyWhatItCanServe) {
  const TempFolder folder;
  const CpuDecoder cpu(0);
  const GpuDecoder gpu;
  ClipDescription early = chartClip();
  early.version = 0x300;
  for (const ClipDescription& description : {early, chartClip(waveletEncoder())}) {
    const HostClip clip(writeClip(description, folder / std::to_string(description.version)));
    const Bytes atom = frameAtom(description);
    HostJob job(clip), fromMemory(nullptr);
    EXPECT_EQ(K7Z_CGF(clip), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(gpu.sizeFor(job), 0u);
    EXPECT_EQ(gpu.submit(job), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(gpu.submit(atom, fromMemory.withBuffer(kAmple)), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(cpu.run(job), STATUS_OK);
    EXPECT_EQ(cpu.sizeFor(atom, job.decodeMode), cpu.sizeFor(job));
    EXPECT_EQ(cpu.sizeFor(atom, kUnknownMode), 0u);
  }
  HostJob sizeless(nullptr);  // Before version 4 a frame's header does not state its size.
  EXPECT_EQ(cpu.submit(frameAtom(early), sizeless.withBuffer(kAmple)), STATUS_INTERNAL_ERROR);
  EXPECT_EQ(K7Z_CGF(nullptr), STATUS_NOT_LOADED);

  // One frame fails in a slice, the other for want of a back-end.
  const HostClip noise(writeClip({.pictures = {noisePicture(PictureCodec::Jpeg2000, 1)}}, folder / "noise"));
  const HostClip kind4(writeClip({.pictures = {noisePicture(PictureCodec::Kind4, 1)}}, folder / "kind4"));
  HostJob damaged(noise), undecodable(kind4), unknownMode(noise, kUnknownMode);
  EXPECT_EQ(cpu.run(damaged), STATUS_DECODE_FAILED);
  EXPECT_EQ(cpu.run(undecodable), STATUS_DECODE_FAILED);
  EXPECT_EQ(K7Z_CGF(noise), STATUS_OK);
  EXPECT_EQ(gpu.run(unknownMode), STATUS_INVALID_PARAMETER);
  EXPECT_GE(K7Z_CAF(), 1u);
}

// Submits jobs, some of them faulty, aborts others at random moments, and closes with the queue still busy.
template <class Decoder>
void runStorm(const Decoder& decoder, const std::vector<ClipHandle*>& clips, unsigned seed) {
  constexpr size_t kJobs = 60;
  std::mt19937 random(seed);
  std::deque<HostJob> references, jobs;
  // One job per clip, decoded before the storm, gives the planes to compare with. Its frame 0
  // serves for all three frames, which works because the frames of a clip repeat one picture.
  for (ClipHandle* clip : clips) ASSERT_EQ(decoder.run(references.emplace_back(clip)), STATUS_OK);

  std::vector<bool> accepted;
  for (size_t i = 0; i < kJobs; ++i) {
    HostJob& job = jobs.emplace_back(clips[i % clips.size()], DECODE_FULL_RES_PREMIUM, random() % 10 == 0 ? 3 : i % 3);
    accepted.push_back(decoder.submit(job.withBuffer(decoder.sizeFor(job))) == STATUS_OK);
    EXPECT_EQ(accepted[i], job.frameIndex < 3);
    // In about half of the rounds, aborts one of the last twelve jobs, this one included: at i 5
    // one of jobs 0 to 5, at i 30 one of 19 to 30. That job may have been refused or finished by
    // then.
    if (random() % 2) jobs[i - random() % std::min<size_t>(i + 1, 12)].abort();
  }
  decoder.close();

  for (size_t i = 0; i < kJobs; ++i) {
    const std::vector<ApiStatus> statuses = jobs[i].statuses();
    ASSERT_EQ(statuses.size(), accepted[i] ? 1u : 0u);
    // An abort may come too late, so a flagged job can still end with STATUS_OK, and then its
    // planes have to be whole like the others'. An abort status without the flag fails at the next
    // check.
    if (!accepted[i] || (jobs[i].abortFlag && statuses[0] == STATUS_ABORTED)) continue;
    ASSERT_EQ(statuses[0], STATUS_OK);
    const ByteView found = jobs[i].container().chunk("RAW0");
    EXPECT_EQ(std::memcmp(found.data(), references[i % clips.size()].container().chunk("RAW0").data(), found.size()),
              0);
  }
  decoder.open();
}

TEST(AsyncStorm, EveryAcceptedJobGetsOneCallbackAndWholePlanesUnlessAborted) {
  const TempFolder folder;
  const HostClip j2k(writeClip(chartClip(jpeg2000Encoder({}, {.tileCount = 2, .margin = 16})), folder / "j2k"));
  const HostClip wavelet(writeClip(chartClip(waveletEncoder()), folder / "wavelet"));
  const HostClip dct(writeClip(chartClip(dctEncoder()), folder / "dct"));
  QrixMovie qrix = qrixMovie(readFileBytes(testDataPath("jpegxs/high_quadratic_14.jxs")), 200, 96);
  qrix.frameCount = 3;
  writeFileBytes(folder / "clip.mov", buildMovie(qrix).bytes);
  const HostClip movie(folder / "clip.mov");

  const auto storms = [](auto decoder, std::vector<ClipHandle*> clips, unsigned seed) {
    // The decoder moves into the lambda and so lives as long as its storm. The clips are captured
    // as bare handles. Futures of std::async block when destroyed, and these are declared after
    // the clips, so no storm outlives them.
    return std::async(std::launch::async, [decoder = std::move(decoder), clips, seed] {
      for (unsigned round = 0; round < 4; ++round) EXPECT_NO_THROW(runStorm(decoder, clips, seed + round));
    });
  };
  const std::future<void> hosts[] = {storms(CpuDecoder(5), {j2k, wavelet, dct, movie}, 10),
                                     storms(CpuDecoder(2), {movie, j2k}, 20), storms(GpuDecoder(), {j2k, dct}, 30)};

  Picture first(j2k, DECODE_FULL_RES_PREMIUM, PIXEL_RGB16), again = first;
  ASSERT_EQ(first.decode(j2k), STATUS_OK);
  for (const std::future<void>& host : hosts) {
    // This thread keeps decoding j2k, which all three storms use as well, until each host is done.
    // The loop tests at its end, so there is at least one decode per host even if that host has
    // finished.
    do {
      ASSERT_EQ(again.decode(j2k), STATUS_OK);
      ASSERT_TRUE(again.bytes == first.bytes);
    } while (host.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready);
  }
}

}  // namespace
}  // namespace k7z::test
