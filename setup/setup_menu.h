// The menu of the setup launcher as read from its menu files: the languages with
// their dialog texts, the options, and the system requirement of the menu.
#pragma once

#include "setup/app_type.h"
#include "setup/language_table.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

class CSetupMenu
{
public:
    static constexpr std::size_t kLineBytes = 510;        // longer lines go on as the next line
    static constexpr std::int32_t kDefaultMinOsVal = 600; // requirement before any [OS] entry

    // Reads a menu file as raw bytes. False when it cannot be opened or is no
    // regular file; the model is then unchanged. A relative path resolves against
    // the current directory.
    bool ReadMenuFile(const std::filesystem::path& path);

    // Replaces the languages and options by the menu in `in` (read to its end);
    // the requirement changes only where [OS] entries set it.
    void ReadMenu(std::istream& in);

    // Drops every option (the dialog does this when its window goes).
    void ClearOptions() { m_arOptions.clear(); }

    const LanguageTable& Languages() const { return m_languages; }
    const std::vector<AppType>& Options() const { return m_arOptions; }
    std::int32_t MinOsVal() const { return m_nMinOsVal; }
    const std::wstring& MinOsMsg() const { return m_strMinOsMsg; }

private:
    enum class Section
    {
        languages,
        applications,
        os
    };

    void DispatchLine(std::string_view line);
    void AddLanguageEntry(std::string_view key, std::string_view value);
    void AddApplicationEntry(std::string_view key, std::string_view value);
    void AddOsEntry(std::string_view key, std::string_view value);
    void SetRecordKey(std::wstring AppType::*field, std::string_view value);
    void CloseRecord();

    LanguageTable m_languages;
    std::vector<AppType> m_arOptions;
    AppType m_current;
    Section m_section = Section::languages;
    std::int32_t m_nMinOsVal = kDefaultMinOsVal;
    std::wstring m_strMinOsMsg;
};
