#include "app/read_back_report.h"

#include "device/operation_texts.h"
#include "device/preset_block.h"

namespace {

// More lines would make a message box taller than the screen.
constexpr std::size_t kMaxLines = 20;

} // namespace

QString FieldCaption(const std::string& strKey)
{
    const std::string caption = PresetFieldCaption(strKey);
    return QString::fromStdString(caption.empty() ? strKey : caption);
}

QString ReadBackDifferencesText(const std::vector<FieldDifference>& differences)
{
    QString strText = QString::fromLatin1(OperationTexts::kReadBackDiffers);
    for (std::size_t i = 0; i < differences.size() && i < kMaxLines; ++i) {
        const FieldDifference& difference = differences[i];
        strText +=
            QString("\n%1 (%2): written %3, read back %4")
                .arg(FieldCaption(difference.m_strKey), QString::fromStdString(difference.m_strKey),
                     QString::fromStdString(difference.m_strA),
                     QString::fromStdString(difference.m_strB));
    }
    if (differences.size() > kMaxLines)
        strText += QString("\n... and %1 more").arg(differences.size() - kMaxLines);
    return strText;
}
