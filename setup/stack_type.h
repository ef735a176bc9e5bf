// One level of the history of menu files that the setup dialog went through.
#pragma once

#include <QString>

#include <cstdint>

struct StackType
{
    QString m_strPath;             // menu file as it was opened, with backslashes
    std::int32_t m_nLanguage = -1; // language row when the next menu file was opened
    std::int32_t m_nOption = -1;   // option row at that moment
};
