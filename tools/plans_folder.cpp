#include "tools/plans_folder.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

std::optional<fs::path> PlanInsideFolder(const fs::path& folder, const std::string& strPath,
                                         std::string& strWhy)
{
    if (strPath.empty() || strPath.find('\0') != std::string::npos) {
        strWhy = "the plan's path is empty or not a path";
        return std::nullopt;
    }
    std::error_code error;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error) {
        strWhy = "the plans folder cannot be resolved: " + error.message();
        return std::nullopt;
    }
    // An absolute path replaces the folder; a relative one is taken below it.
    const fs::path resolved = fs::weakly_canonical(root / strPath, error);
    if (error) {
        strWhy = strPath + " cannot be resolved: " + error.message();
        return std::nullopt;
    }
    // Compared part by part, so that "/plans-old" is not taken as inside "/plans".
    const auto [itRoot, itResolved] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    const bool bBelowRoot =
        itRoot == root.end() || (std::next(itRoot) == root.end() && itRoot->empty());
    if (!bBelowRoot || itResolved == resolved.end()) {
        strWhy = strPath + " lies outside the plans folder " + root.string();
        return std::nullopt;
    }
    return resolved;
}
