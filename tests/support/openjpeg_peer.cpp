/*
 * Runs OpenJPEG on memory through its stream callbacks. decode lets the library pull a codestream
 * from a Source and returns the image, which runOpenJpeg drops and decodeWithOpenJpeg copies into
 * a PeerImage. encodeWithOpenJpeg goes the other way, and append collects what the library writes.
 * Each library object is owned by a unique_ptr, so it is freed as well when require throws
 * halfway.
 */
#include "support/openjpeg_peer.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace k7z::test {
namespace {

using Codec = std::unique_ptr<opj_codec_t, decltype([](opj_codec_t* codec) { opj_destroy_codec(codec); })>;
using Stream = std::unique_ptr<opj_stream_t, decltype([](opj_stream_t* stream) { opj_stream_destroy(stream); })>;
using Image = std::unique_ptr<opj_image_t, decltype([](opj_image_t* image) { opj_image_destroy(image); })>;

void require(bool done) {
  if (!done) throw std::runtime_error("OpenJPEG failed");
}

struct Source {
  std::span<const uint8_t> bytes;
  size_t position = 0;

  static OPJ_SIZE_T read(void* out, OPJ_SIZE_T wanted, void* self) {
    Source& source = *static_cast<Source*>(self);
    // The library expects -1, not 0, at the end of the data. The comparison also covers a position
    // that skip or seek has moved past the end, where the subtraction below would wrap.
    if (source.position >= source.bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t count = std::min(wanted, source.bytes.size() - source.position);
    std::memcpy(out, source.bytes.data() + source.position, count);
    source.position += count;
    return count;
  }
  static OPJ_OFF_T skip(OPJ_OFF_T count, void* self) {
    // A negative count moves back, since unsigned addition wraps: position 10 and count -4 give 6.
    static_cast<Source*>(self)->position += static_cast<size_t>(count);
    return count;
  }
  static OPJ_BOOL seek(OPJ_OFF_T position, void* self) {
    static_cast<Source*>(self)->position = static_cast<size_t>(position);
    return OPJ_TRUE;
  }
};

// Takes all that is offered, so the library never sees a short write. No seek or skip function is
// set for encoding, so bytes arrive in file order.
OPJ_SIZE_T append(void* data, OPJ_SIZE_T count, void* target) {
  auto& bytes = *static_cast<std::vector<uint8_t>*>(target);
  bytes.insert(bytes.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + count);
  return count;
}

Image decode(std::span<const uint8_t> codestream, int discard, int threads) {
  Source source{codestream};
  const Stream stream(opj_stream_default_create(OPJ_TRUE));
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  // The library works out from this length how many bytes are left to read.
  opj_stream_set_user_data_length(stream.get(), codestream.size());
  opj_stream_set_read_function(stream.get(), Source::read);
  opj_stream_set_skip_function(stream.get(), Source::skip);
  opj_stream_set_seek_function(stream.get(), Source::seek);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Each discarded resolution level halves the picture: with 1, a width of 200 decodes to 100.
  parameters.cp_reduce = static_cast<OPJ_UINT32>(discard);
  const Codec codec(opj_create_decompress(OPJ_CODEC_J2K));
  require(opj_setup_decoder(codec.get(), &parameters));
  // With 0 the calling thread does all the work. The library wants this set after the decoder's
  // setup and before the header is read.
  require(opj_codec_set_threads(codec.get(), threads > 1 ? threads : 0));

  opj_image_t* header = nullptr;
  require(opj_read_header(stream.get(), codec.get(), &header));
  // Takes ownership before the decoding, which may throw.
  Image image(header);
  require(opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get()));
  return image;
}

}  // namespace

void runOpenJpeg(std::span<const uint8_t> codestream, int discard, int threads) {
  decode(codestream, discard, threads);
}

PeerImage decodeWithOpenJpeg(std::span<const uint8_t> codestream, int discard, int threads) {
  const Image image = decode(codestream, discard, threads);
  // Size, precision and sign are reported from the first component alone, while the samples below
  // are copied by each component's own size.
  const opj_image_comp_t& first = image->comps[0];
  PeerImage result{int(image->x0), int(image->y0), int(first.w), int(first.h), int(first.prec), first.sgnd != 0, {}};
  for (const opj_image_comp_t& component : std::span(image->comps, image->numcomps))
    result.components.emplace_back(component.data, component.data + size_t{component.w} * component.h);
  return result;
}

std::vector<uint8_t> encodeWithOpenJpeg(const PeerImage& picture,
                                        const std::function<void(opj_cparameters&)>& configure) {
  opj_image_cmptparm_t shape{};
  shape.dx = shape.dy = 1;
  shape.x0 = static_cast<OPJ_UINT32>(picture.x0);
  shape.y0 = static_cast<OPJ_UINT32>(picture.y0);
  shape.w = static_cast<OPJ_UINT32>(picture.width);
  shape.h = static_cast<OPJ_UINT32>(picture.height);
  shape.prec = static_cast<OPJ_UINT32>(picture.precision);
  shape.sgnd = picture.isSigned;
  std::vector<opj_image_cmptparm_t> shapes(picture.components.size(), shape);
  const Image image(opj_image_create(static_cast<OPJ_UINT32>(shapes.size()), shapes.data(), OPJ_CLRSPC_UNSPECIFIED));
  require(image != nullptr);
  // opj_image_create sets up the components but not the image's area. The end is exclusive: a
  // start of 3 and a width of 5 end at 8.
  image->x0 = shape.x0;
  image->y0 = shape.y0;
  image->x1 = shape.x0 + shape.w;
  image->y1 = shape.y0 + shape.h;
  // The library has allocated width * height samples for each component, so none may bring more.
  for (size_t c = 0; c < shapes.size(); ++c) std::ranges::copy(picture.components[c], image->comps[c].data);

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // Set before `configure` is called, so that it can override them.
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = 0;
  configure(parameters);

  std::vector<uint8_t> bytes;
  const Stream stream(opj_stream_default_create(OPJ_FALSE));
  opj_stream_set_user_data(stream.get(), &bytes, nullptr);
  opj_stream_set_write_function(stream.get(), append);
  const Codec codec(opj_create_compress(OPJ_CODEC_J2K));
  require(opj_setup_encoder(codec.get(), &parameters, image.get()));
  // The bytes are complete only after opj_end_compress, which writes the end marker.
  require(opj_start_compress(codec.get(), image.get(), stream.get()) && opj_encode(codec.get(), stream.get()) &&
          opj_end_compress(codec.get(), stream.get()));
  return bytes;
}

}  // namespace k7z::test
