#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An icon resource: its number and its images, each as the text of an XPM picture, largest first.
class CIconResource {
public:
    CIconResource(std::uint32_t id, std::vector<std::string> images) : m_id(id), m_images(std::move(images)) {}

    // The resource number of the icon.
    std::uint32_t Id() const { return m_id; }

    // The XPM texts of the icon's images.
    const std::vector<std::string>& Images() const { return m_images; }

private:
    std::uint32_t m_id;
    std::vector<std::string> m_images;
};
