// The ffmpeg libraries that write AVI films, loaded when the first film is written. Linked
// into the engine they brought about a hundred shared libraries (codecs, TLS, network
// protocols) into every engine's start, which then took some 0.3 s before its first line ran.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace ORN_engine {

// The functions the film uses, by their own names.
#define ORN_FILM_FUNCTIONS(F)                                                                                   \
  F(av_frame_alloc) F(av_frame_free) F(av_frame_get_buffer) F(av_frame_make_writable) F(av_strerror)            \
  F(av_packet_alloc) F(av_packet_free) F(av_packet_rescale_ts) F(avcodec_alloc_context3) F(avcodec_find_encoder) \
  F(avcodec_free_context) F(avcodec_open2) F(avcodec_parameters_from_context) F(avcodec_receive_packet)         \
  F(avcodec_send_frame) F(av_guess_format) F(av_interleaved_write_frame) F(av_write_trailer)                    \
  F(avformat_alloc_output_context2) F(avformat_free_context) F(avformat_new_stream) F(avformat_write_header)    \
  F(avio_closep) F(avio_open) F(sws_freeContext) F(sws_getCoefficients) F(sws_getContext) F(sws_scale)          \
  F(sws_setColorspaceDetails)

struct FilmLibraries {
#define ORN_FILM_POINTER(name) decltype(&::name) name = nullptr;
  ORN_FILM_FUNCTIONS(ORN_FILM_POINTER)
#undef ORN_FILM_POINTER
  bool Loaded = false;
  std::string Error;  // why they could not be loaded
};

// Loaded on the first call (and tried only once); Loaded tells whether every function is there.
const FilmLibraries& LoadFilmLibraries();

}  // namespace ORN_engine
