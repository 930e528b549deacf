#pragma once

#include "ports/PictureLoader.h"

// Decodes pictures with QImage and the toolkit's image plugins (BMP, ICO, JPEG, PNG, GIF,
// TIFF, WebP, WBMP, SVG, ... whatever is installed). Needs a QGuiApplication for SVG.
class TQtPictureLoader final : public IPictureLoader {
public:
    // The first frame of the file at Path as 24-bit blue-green-red rows; nullopt when the file
    // is missing, empty, damaged or of a format no plugin reads.
    std::optional<TPicture> Load(const std::string& Path) override;
    // The extensions offered in the open dialog that an installed plugin reads, lower case.
    std::vector<std::string> Extensions() const override;
};
