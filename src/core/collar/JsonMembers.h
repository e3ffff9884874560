#pragma once
#include <QStringView>
#include <optional>
#include <span>

namespace hestal {

// A JSON number as it was written: an integer literal keeps its exact value when it fits
// 64 bits, so 2024 and 2024.0 stay different things.
struct JsonNumber {
    double value = 0.0;
    bool isInteger = false; // no fraction or exponent, and within the signed 64-bit range
    qint64 integer = 0;
};

// Strict JSON (RFC 8259) reading of `text`, which must be exactly one object. For each name in
// `names`, `found[k]` receives the number held by the top-level member of that name (a later
// duplicate replacing an earlier one); a member holding anything else leaves it empty.
// False when the text is not valid JSON, when a number overflows a double, or past 128 levels
// of nesting. Nothing is allocated unless a member name carries escapes.
bool readJsonObjectNumbers(QStringView text, std::span<const char *const> names,
                           std::span<std::optional<JsonNumber>> found);

} // namespace hestal
