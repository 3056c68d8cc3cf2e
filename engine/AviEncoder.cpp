// The module PixtraneAvi.so: a Motion-JPEG AVI film through libavformat and libavcodec, behind
// the C interface of AviEncoder.h.
#include "engine/AviEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <string>

struct AviEncoder {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Encoder = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Scaler = nullptr;
  int Width = 0, Height = 0;
  int64_t Frames = 0;
  std::string Name;  // the film's name in messages

  ~AviEncoder() {
    sws_freeContext(Scaler);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Encoder);
    if (Format != nullptr) {
      if (Format->pb != nullptr) avio_closep(&Format->pb);
      avformat_free_context(Format);
    }
  }
};

namespace {

// Writes "what" or "what: <ffmpeg's text of code>" into the caller's buffer; answers false.
bool Fail(const std::string& what, int code, char* error, uint32_t size) {
  std::string text = what;
  if (code < 0) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    text += std::string(": ") + reason;
  }
  if (error != nullptr && size > 0) {
    const size_t copied = std::min<size_t>(text.size(), size - 1);
    std::memcpy(error, text.data(), copied);
    error[copied] = '\0';
  }
  return false;
}

bool Drain(AviEncoder& c, bool flush, char* error, uint32_t size) {
  for (;;) {
    const int rc = avcodec_receive_packet(c.Encoder, c.Packet);
    if (rc == AVERROR(EAGAIN) || (flush && rc == AVERROR_EOF)) return true;
    if (rc < 0) return Fail("encoding failed", rc, error, size);
    av_packet_rescale_ts(c.Packet, c.Encoder->time_base, c.Stream->time_base);
    c.Packet->stream_index = c.Stream->index;
    const int written = av_interleaved_write_frame(c.Format, c.Packet);
    if (written < 0) return Fail("cannot write " + c.Name, written, error, size);
  }
}

bool Open(AviEncoder& c, const char* path, int width, int height, int fps, int quantiser, char* error,
          uint32_t size) {
  c.Width = width;
  c.Height = height;
  int rc = avformat_alloc_output_context2(&c.Format, av_guess_format("avi", nullptr, nullptr), nullptr, path);
  if (rc < 0 || c.Format == nullptr) return Fail("no AVI container", rc, error, size);
  const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (mjpeg == nullptr) return Fail("no Motion-JPEG encoder", 0, error, size);
  c.Stream = avformat_new_stream(c.Format, nullptr);
  c.Encoder = avcodec_alloc_context3(mjpeg);
  if (c.Stream == nullptr || c.Encoder == nullptr) return Fail("out of memory", AVERROR(ENOMEM), error, size);
  c.Encoder->width = width;
  c.Encoder->height = height;
  c.Encoder->pix_fmt = AV_PIX_FMT_YUV420P;  // full range, as JPEG has it
  c.Encoder->color_range = AVCOL_RANGE_JPEG;
  c.Encoder->time_base = AVRational{1, fps};
  c.Encoder->framerate = AVRational{fps, 1};
  c.Encoder->flags |= AV_CODEC_FLAG_QSCALE;
  c.Encoder->global_quality = FF_QP2LAMBDA * quantiser;
  c.Encoder->qmin = c.Encoder->qmax = quantiser;
  c.Encoder->thread_count = 0;  // as many as the machine has
  if (c.Format->oformat->flags & AVFMT_GLOBALHEADER) c.Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(c.Encoder, mjpeg, nullptr)) < 0) return Fail("cannot open the encoder", rc, error, size);
  if ((rc = avcodec_parameters_from_context(c.Stream->codecpar, c.Encoder)) < 0)
    return Fail("codec parameters", rc, error, size);
  c.Stream->time_base = c.Encoder->time_base;
  c.Stream->avg_frame_rate = c.Encoder->framerate;
  // Named as a plain file: a path whose first part looks like "name:" is no protocol here.
  if ((rc = avio_open(&c.Format->pb, ("file:" + std::string(path)).c_str(), AVIO_FLAG_WRITE)) < 0)
    return Fail("cannot write " + c.Name, rc, error, size);
  if ((rc = avformat_write_header(c.Format, nullptr)) < 0) return Fail("cannot write the header", rc, error, size);
  c.Frame = av_frame_alloc();
  c.Packet = av_packet_alloc();
  if (c.Frame == nullptr || c.Packet == nullptr) return Fail("out of memory", AVERROR(ENOMEM), error, size);
  c.Frame->format = c.Encoder->pix_fmt;
  c.Frame->width = width;
  c.Frame->height = height;
  c.Frame->color_range = AVCOL_RANGE_JPEG;
  if ((rc = av_frame_get_buffer(c.Frame, 0)) < 0) return Fail("out of memory", rc, error, size);
  c.Scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                            nullptr, nullptr);
  if (c.Scaler == nullptr) return Fail("no colour conversion", 0, error, size);
  const int* matrix = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(c.Scaler, matrix, 1, matrix, 1, 0, 1 << 16, 1 << 16);
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AviEncoder* AviEncoderOpen(const char* path, const char* name, int width,
                                                                            int height, int fps, int quantiser,
                                                                            char* error, uint32_t size) {
  if (path == nullptr || name == nullptr || fps < 1) {
    Fail("invalid film settings", 0, error, size);
    return nullptr;
  }
  auto* encoder = new AviEncoder;
  encoder->Name = name;
  if (Open(*encoder, path, width, height, fps, quantiser, error, size)) return encoder;
  delete encoder;
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) int AviEncoderAdd(AviEncoder* c, const uint32_t* pixels,
                                                                   char* error, uint32_t size) {
  if (c == nullptr || pixels == nullptr) return 0;
  int rc = av_frame_make_writable(c->Frame);
  if (rc < 0) return Fail("out of memory", rc, error, size);
  const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels)};
  const int stride[1] = {c->Width * 4};
  sws_scale(c->Scaler, source, stride, 0, c->Height, c->Frame->data, c->Frame->linesize);
  c->Frame->pts = c->Frames++;
  c->Frame->quality = c->Encoder->global_quality;
  if ((rc = avcodec_send_frame(c->Encoder, c->Frame)) < 0) return Fail("encoding failed", rc, error, size);
  return Drain(*c, false, error, size);
}

extern "C" __attribute__((visibility("default"))) int AviEncoderFinish(AviEncoder* c, char* error, uint32_t size) {
  if (c == nullptr) return 0;
  int rc = avcodec_send_frame(c->Encoder, nullptr);
  if (rc < 0) return Fail("encoding failed", rc, error, size);
  if (!Drain(*c, true, error, size)) return 0;
  if ((rc = av_write_trailer(c->Format)) < 0) return Fail("cannot write the index", rc, error, size);
  if ((rc = avio_closep(&c->Format->pb)) < 0) return Fail("cannot write " + c->Name, rc, error, size);
  return 1;
}

extern "C" __attribute__((visibility("default"))) void AviEncoderClose(AviEncoder* c) { delete c; }
