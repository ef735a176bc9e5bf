// Switches the C library to a locale whose decimal point is a comma for one scope, so file
// tests can prove that numbers are written and read with a point whatever the user's locale.
#pragma once

#include <clocale>
#include <string>

class CDecimalCommaLocale
{
public:
    CDecimalCommaLocale()
    {
        const char* pszPrevious = std::setlocale(LC_ALL, nullptr);
        m_strPrevious = pszPrevious ? pszPrevious : "C";
        for (const char* pszName : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8",
                                    "fr_FR.utf8", "German_Germany.1252"}) {
            if (std::setlocale(LC_ALL, pszName) && *std::localeconv()->decimal_point == ',') {
                m_pszName = pszName;
                return;
            }
        }
        Restore();
    }
    ~CDecimalCommaLocale() { Restore(); }
    CDecimalCommaLocale(const CDecimalCommaLocale&) = delete;
    CDecimalCommaLocale& operator=(const CDecimalCommaLocale&) = delete;

    // Null when the machine has no such locale.
    const char* Name() const { return m_pszName; }
    void Restore() { std::setlocale(LC_ALL, m_strPrevious.c_str()); }

private:
    std::string m_strPrevious;
    const char* m_pszName = nullptr;
};
