#include "engine/AviFilm.h"

#include <algorithm>
#include <cstdio>

#include "engine/FilmLibraries.h"
#include "platform/process/Process.h"

namespace ORN_engine {

struct AviFilm::Codec {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Encoder = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Scaler = nullptr;
  bool HeaderWritten = false;

  // Made only once the libraries are loaded.
  ~Codec() {
    const FilmLibraries& ff = LoadFilmLibraries();
    ff.sws_freeContext(Scaler);
    ff.av_packet_free(&Packet);
    ff.av_frame_free(&Frame);
    ff.avcodec_free_context(&Encoder);
    if (Format != nullptr) {
      if (Format->pb != nullptr) ff.avio_closep(&Format->pb);
      ff.avformat_free_context(Format);
    }
  }
};

AviFilm::AviFilm() = default;
AviFilm::~AviFilm() { Abandon(); }

int AviFilm::QuantiserOf(int quality) {
  quality = std::clamp(quality, 100, 10000);
  if (quality >= 10000) return 1;
  // 100 (quality 1) gives 31, 9900 (quality 99) gives 2.
  return std::clamp(31 - (quality - 100) * 29 / 9800, 2, 31);
}

bool AviFilm::Fail(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  const FilmLibraries& ff = LoadFilmLibraries();
  if (code < 0 && ff.av_strerror != nullptr) ff.av_strerror(code, text, sizeof text);
  error_ = code < 0 ? what + ": " + text : what;
  Abandon();
  return false;
}

bool AviFilm::Open(const std::string& path, int width, int height, int fps, int quality) {
  Abandon();
  error_.clear();
  if (path.empty() || width < 16 || height < 16 || width > 8192 || height > 8192 || (width | height) & 1 || fps < 1 ||
      fps > 50)
    return Fail("invalid film settings", 0);
  const FilmLibraries& ff = LoadFilmLibraries();
  if (!ff.Loaded) return Fail(ff.Error, 0);
  path_ = path;
  scratch_ = path + "." + std::to_string(platform::CurrentProcessId()) + ".part";
  width_ = width;
  height_ = height;
  frames_ = 0;
  codec_ = std::make_unique<Codec>();
  Codec& c = *codec_;
  int rc = ff.avformat_alloc_output_context2(&c.Format, ff.av_guess_format("avi", nullptr, nullptr), nullptr, scratch_.c_str());
  if (rc < 0 || c.Format == nullptr) return Fail("no AVI container", rc);
  const AVCodec* mjpeg = ff.avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (mjpeg == nullptr) return Fail("no Motion-JPEG encoder", 0);
  c.Stream = ff.avformat_new_stream(c.Format, nullptr);
  c.Encoder = ff.avcodec_alloc_context3(mjpeg);
  if (c.Stream == nullptr || c.Encoder == nullptr) return Fail("out of memory", AVERROR(ENOMEM));
  const int q = QuantiserOf(quality);
  c.Encoder->width = width;
  c.Encoder->height = height;
  c.Encoder->pix_fmt = AV_PIX_FMT_YUV420P;  // full range, as JPEG has it
  c.Encoder->color_range = AVCOL_RANGE_JPEG;
  c.Encoder->time_base = AVRational{1, fps};
  c.Encoder->framerate = AVRational{fps, 1};
  c.Encoder->flags |= AV_CODEC_FLAG_QSCALE;
  c.Encoder->global_quality = FF_QP2LAMBDA * q;
  c.Encoder->qmin = c.Encoder->qmax = q;
  c.Encoder->thread_count = 0;  // as many as the machine has
  if (c.Format->oformat->flags & AVFMT_GLOBALHEADER) c.Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = ff.avcodec_open2(c.Encoder, mjpeg, nullptr)) < 0) return Fail("cannot open the encoder", rc);
  if ((rc = ff.avcodec_parameters_from_context(c.Stream->codecpar, c.Encoder)) < 0) return Fail("codec parameters", rc);
  c.Stream->time_base = c.Encoder->time_base;
  c.Stream->avg_frame_rate = c.Encoder->framerate;
  if ((rc = ff.avio_open(&c.Format->pb, scratch_.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail("cannot write " + path, rc);
  if ((rc = ff.avformat_write_header(c.Format, nullptr)) < 0) return Fail("cannot write the header", rc);
  c.HeaderWritten = true;
  c.Frame = ff.av_frame_alloc();
  c.Packet = ff.av_packet_alloc();
  if (c.Frame == nullptr || c.Packet == nullptr) return Fail("out of memory", AVERROR(ENOMEM));
  c.Frame->format = c.Encoder->pix_fmt;
  c.Frame->width = width;
  c.Frame->height = height;
  c.Frame->color_range = AVCOL_RANGE_JPEG;
  if ((rc = ff.av_frame_get_buffer(c.Frame, 0)) < 0) return Fail("out of memory", rc);
  c.Scaler = ff.sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                            nullptr, nullptr);
  if (c.Scaler == nullptr) return Fail("no colour conversion", 0);
  const int* matrix = ff.sws_getCoefficients(SWS_CS_ITU601);
  ff.sws_setColorspaceDetails(c.Scaler, matrix, 1, matrix, 1, 0, 1 << 16, 1 << 16);
  return true;
}

bool AviFilm::Drain(bool flush) {
  const FilmLibraries& ff = LoadFilmLibraries();
  Codec& c = *codec_;
  for (;;) {
    const int rc = ff.avcodec_receive_packet(c.Encoder, c.Packet);
    if (rc == AVERROR(EAGAIN) || (flush && rc == AVERROR_EOF)) return true;
    if (rc < 0) return Fail("encoding failed", rc);
    ff.av_packet_rescale_ts(c.Packet, c.Encoder->time_base, c.Stream->time_base);
    c.Packet->stream_index = c.Stream->index;
    const int written = ff.av_interleaved_write_frame(c.Format, c.Packet);
    if (written < 0) return Fail("cannot write " + path_, written);
  }
}

bool AviFilm::Add(const uint32_t* pixels) {
  const FilmLibraries& ff = LoadFilmLibraries();
  if (!codec_ || pixels == nullptr) return false;
  Codec& c = *codec_;
  int rc = ff.av_frame_make_writable(c.Frame);
  if (rc < 0) return Fail("out of memory", rc);
  const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels)};
  const int stride[1] = {width_ * 4};
  ff.sws_scale(c.Scaler, source, stride, 0, height_, c.Frame->data, c.Frame->linesize);
  c.Frame->pts = frames_++;
  c.Frame->quality = c.Encoder->global_quality;
  if ((rc = ff.avcodec_send_frame(c.Encoder, c.Frame)) < 0) return Fail("encoding failed", rc);
  return Drain(false);
}

bool AviFilm::Finish() {
  const FilmLibraries& ff = LoadFilmLibraries();
  if (!codec_) return false;
  Codec& c = *codec_;
  int rc = ff.avcodec_send_frame(c.Encoder, nullptr);
  if (rc < 0) return Fail("encoding failed", rc);
  if (!Drain(true)) return false;
  if ((rc = ff.av_write_trailer(c.Format)) < 0) return Fail("cannot write the index", rc);
  c.HeaderWritten = false;
  if ((rc = ff.avio_closep(&c.Format->pb)) < 0) return Fail("cannot write " + path_, rc);
  codec_.reset();
  if (std::rename(scratch_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot name the film " + path_;
    std::remove(scratch_.c_str());
    scratch_.clear();
    return false;
  }
  scratch_.clear();
  return true;
}

void AviFilm::Abandon() {
  codec_.reset();
  if (!scratch_.empty()) std::remove(scratch_.c_str());
  scratch_.clear();
}

}  // namespace ORN_engine
