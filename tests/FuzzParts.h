#pragma once
// Splits a fuzz input into the several files an entry needs: the parts stand between lines of
// "--part--", so that a seed is the files themselves one after the other and a mutation of one
// file leaves the others alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> FuzzParts(const uint8_t *data, size_t size)
{
    constexpr std::string_view separator = "\n--part--\n";
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t next = input.find(separator, at);
        parts.emplace_back(input.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos)
            return parts;
        at = next + separator.size();
    }
}
