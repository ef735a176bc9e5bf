#include "recordings/recording_file.h"

#include "recordings/comtrade_reader.h"
#include "recordings/csv_reader.h"
#include "recordings/record_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {
RecordingRead Problem(const std::string& strFile, std::string strReason)
{
    RecordingRead read;
    read.m_problem = {strFile, 0, std::move(strReason)};
    return read;
}

// The whole file, or the reason it cannot be had.
std::optional<std::string> ReadWhole(const std::filesystem::path& path, std::string& strReason)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        strReason = "no such file";
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxRecordingFileBytes) {
        strReason = error ? "its size cannot be read" : "larger than 1 GiB, not read";
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.eof() && stream.fail()) {
        strReason = "it cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// The data file beside a configuration: the same name with .dat in either case.
std::filesystem::path DataFileOf(const std::filesystem::path& cfg)
{
    for (const char* extension : {".dat", ".DAT", ".Dat"}) {
        std::filesystem::path candidate = cfg;
        candidate.replace_extension(extension);
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    std::filesystem::path fallback = cfg;
    return fallback.replace_extension(".dat");
}
} // namespace

RecordingRead ReadRecordingFile(const std::string& strPath)
{
    const std::filesystem::path path(strPath);
    const std::string extension = UpperAscii(path.extension().string());
    if (extension != ".CFG" && extension != ".CFF" && extension != ".CSV" && extension != ".TXT")
        return Problem(strPath, "not a recording: the name ends in none of .cfg, .cff, .csv, .txt");
    std::string reason;
    const auto bytes = ReadWhole(path, reason);
    if (!bytes)
        return Problem(strPath, reason);
    if (extension == ".CFF")
        return ParseCff(*bytes, strPath);
    if (extension != ".CFG")
        return ParseCsv(*bytes, strPath);
    const std::filesystem::path datPath = DataFileOf(path);
    const auto dat = ReadWhole(datPath, reason);
    if (!dat)
        return Problem(datPath.string(), "the data file of " + strPath + ": " + reason);
    return ParseComtrade(*bytes, strPath, *dat, datPath.string());
}
