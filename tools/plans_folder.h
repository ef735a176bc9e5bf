// The one rule for a plan path a client sends to `quarvexctl serve`: the server reads only plans
// that lie inside the folder its operator gave it (--plans), so that a client cannot steer it
// to any other file of the computer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The plan's path, relative to folder or absolute, resolved (".." and symbolic links of the
// parts that exist followed); none, with strWhy said, when it lies outside folder.
std::optional<std::filesystem::path> PlanInsideFolder(const std::filesystem::path& folder,
                                                      const std::string& strPath,
                                                      std::string& strWhy);
