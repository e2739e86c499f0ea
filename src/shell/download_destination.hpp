#pragma once
// Where a download goes: never onto a file that exists (the engine deletes
// the file at the destination when a download to it fails), so a taken name
// gets a number: "report.pdf", then "report (1).pdf", "report (2).pdf", ...

#include <functional>
#include <optional>
#include <string>

#include "shell/navigation.hpp"

namespace shell {

using PathTaken = std::function<bool(const std::string& path)>;

// The first free path of the series that begins with `wanted`.
std::string free_destination(const std::string& wanted, const PathTaken& taken);

// `folder` joined with the last part of the server's suggested file name
// ("download" when that is empty, "." or ".."), made free.
std::string proposed_destination(const std::string& folder, const std::string& suggested_name,
                                 const PathTaken& taken);

// Where the hooks' verdict sends a download: nullopt to cancel it.
std::optional<std::string> destination_for(const DownloadVerdict& verdict,
                                           const std::string& proposed, const PathTaken& taken);

}  // namespace shell
