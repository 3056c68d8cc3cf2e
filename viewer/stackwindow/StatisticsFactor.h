// The factor a stack window's statistics record carries: dose per body weight, by which the
// engine divides the values of PET and NM images to give standardized uptake values. The
// engine decays the dose to each image's own moment from that image's header.
#pragma once

#include "dicom/io/file/TanDicomFileObject.h"

// Radionuclide Total Dose of the first radiopharmaceutical item (in MBq for NM, hence
// x 1 000 000) over the Patient's Weight in grams; 1.0 when the dose or the weight is missing
// or not positive.
double ComputeStatisticsFactor(ORN_dicom::TanDicomFileObject& file);
