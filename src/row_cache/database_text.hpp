#pragma once
// The texts pages name their row caches by: "sqlite:", a name of ASCII
// letters, digits, "_" and "-", then ".sqlite". The text is the database's key;
// its file is the name with ".sqlite" in the application data directory. A
// name is at most 240 bytes long, so that the file's journal can exist too.

#include <optional>
#include <string>
#include <string_view>

namespace ume {

inline constexpr const char* kInvalidRowCacheText = "row_cache_invalid_url";

// The file name ("<name>.sqlite"), or nullopt when the text breaks the rule.
std::optional<std::string> row_cache_file_name(std::string_view db);

}  // namespace ume
