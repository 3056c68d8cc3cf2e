// For tests of track bars: where a track bar draws tick marks, read from its rendered pixels.
#pragma once

#include <cstdlib>
#include <map>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/vcl/ComCtrls.h"

// Columns of the left half of a track bar's lower third that show anything besides the
// background (its most common colour there): where tick marks are drawn below the groove. The
// thumb should stand at the right end, out of the way.
inline std::vector<int> MarkedColumns(TTrackBar* bar) {
  const QImage image = bar->Widget()->grab().toImage();
  const int top = image.height() * 2 / 3, right = image.width() / 2;
  std::map<QRgb, int> counts;
  for (int y = top; y < image.height(); ++y)
    for (int x = 0; x < right; ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > most) {
      background = rgb;
      most = n;
    }
  std::vector<int> columns;
  for (int x = 0; x < right; ++x)
    for (int y = top; y < image.height(); ++y) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
              std::abs(qBlue(p) - qBlue(background)) > 60) {
        columns.push_back(x);
        break;
      }
    }
  return columns;
}
