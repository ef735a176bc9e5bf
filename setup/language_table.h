// The languages of a menu file and the dialog texts of each. The six lists fill
// independently: language n takes entry n of each list, when the list reaches it.
#pragma once

#include <string>
#include <vector>

struct LanguageTable
{
    std::vector<std::wstring> m_arLanguage{};       // entries of the language list
    std::vector<std::wstring> m_arProcedureText{};  // instruction below the language list
    std::vector<std::wstring> m_arOptionsText{};    // label above the option list
    std::vector<std::wstring> m_arDescText{};       // label above the description
    std::vector<std::wstring> m_arRunButtonText{};  // caption of the Run button
    std::vector<std::wstring> m_arExitButtonText{}; // caption of the Exit button

    bool operator==(const LanguageTable&) const = default;
};
