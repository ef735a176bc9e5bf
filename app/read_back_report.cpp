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
        const QString strKey = QString::fromStdString(difference.m_strKey);
        const QString strCaption = FieldCaption(difference.m_strKey);
        // A sample word ("sample V1 instant 17") is its own caption.
        const QString strName =
            strCaption == strKey ? strKey : QString("%1 (%2)").arg(strCaption, strKey);
        strText += QString("\n%1: written %2, read back %3")
                       .arg(strName, QString::fromStdString(difference.m_strA),
                            QString::fromStdString(difference.m_strB));
    }
    if (differences.size() > kMaxLines)
        strText += QString("\n... and %1 more").arg(differences.size() - kMaxLines);
    return strText;
}
