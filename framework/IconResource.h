#pragma once

#include "framework/Definitions.h"

#include <string>
#include <vector>

// An icon resource: its number and its images, each as the text of an XPM picture, largest first.
class CIconResource {
public:
    CIconResource(UINT id, std::vector<std::string> images) : m_id(id), m_images(std::move(images)) {}

    // The resource number of the icon.
    UINT Id() const { return m_id; }

    // The XPM texts of the icon's images.
    const std::vector<std::string>& Images() const { return m_images; }

private:
    UINT m_id;
    std::vector<std::string> m_images;
};
