// Drops the converter's process-wide codec clients and names the component files the next ones
// load, for a test of a missing component.
#pragma once

#include <string>

#include "codecs/TgbCodecClient.h"
#include "codecs/TsgImageConverter.h"

inline void ResetConverterClients(const std::string& decompressorFile, const std::string& compressorFile) {
  image_converter_detail::Clients& clients = image_converter_detail::Shared();
  clients.decompressor.reset();
  clients.compressor.reset();
  clients.decompressorFile = decompressorFile;
  clients.compressorFile = compressorFile;
}
