#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ports/PictureLoader.h"
#include "settings/ImageEdgeColors.h"

// Thickness in picture pixels of the bands sampled along a picture's edges.
inline constexpr std::int32_t PictureEdgeThickness = 5;

// Samples the edge bands of a decoded picture into a four-sided palette (15 left colours
// bottom-up, 30 top left-to-right, 15 right top-down, 30 bottom right-to-left). Names and
// AverageColor are left empty/black.
TImageEdgeColors SamplePictureEdges(const TPicture& Picture);

// Loads the picture at ImagePath through Loader and turns its edges into a palette named
// after the file (extension included). nullopt when the extension is not one the loader
// decodes or the picture cannot be read, so a stored scheme is never replaced by black.
std::optional<TImageEdgeColors> CaptureImageColors(const std::string& ImagePath,
                                                   IPictureLoader& Loader);

// Mean of a palette's 90 colours (integer division per channel); std::out_of_range for a
// colour with its top byte set.
TColor GetAverageEdgeColor(const TImageEdgeColors& Edge);
