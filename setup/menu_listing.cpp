#include "setup/menu_listing.h"

#include "setup/menu_path.h"
#include "setup/setup_menu.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A JSON string; control characters escaped, everything else as it stands.
QString JsonString(const std::wstring& text)
{
    const QString strText = QString::fromStdWString(text);
    QString strJson = QStringLiteral("\"");
    for (const QChar ch : strText) {
        switch (ch.unicode()) {
        case u'"':
            strJson += QStringLiteral("\\\"");
            break;
        case u'\\':
            strJson += QStringLiteral("\\\\");
            break;
        case u'\n':
            strJson += QStringLiteral("\\n");
            break;
        case u'\r':
            strJson += QStringLiteral("\\r");
            break;
        case u'\t':
            strJson += QStringLiteral("\\t");
            break;
        default:
            if (ch.unicode() < 0x20)
                strJson += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                strJson += ch;
        }
    }
    return strJson + u'"';
}

QString JsonList(const std::vector<std::wstring>& list)
{
    QStringList items;
    for (const std::wstring& text : list)
        items << JsonString(text);
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

QString JsonOption(const AppType& app)
{
    const QString strIndent = QStringLiteral("\n      ");
    return QStringLiteral("    {") + strIndent + QStringLiteral("\"Language\": ") +
           JsonString(app.m_strLanguage) + u',' + strIndent + QStringLiteral("\"AppName\": ") +
           JsonString(app.m_strAppName) + u',' + strIndent + QStringLiteral("\"AppDesc\": ") +
           JsonString(app.m_strAppDesc) + u',' + strIndent + QStringLiteral("\"AppPath\": ") +
           JsonString(app.m_strAppPath) + u',' + strIndent + QStringLiteral("\"MsgSize\": ") +
           JsonString(app.m_strMsgSize) + u',' + strIndent + QStringLiteral("\"RunButtonText\": ") +
           JsonString(app.m_strRunButtonText) + u',' + strIndent + QStringLiteral("\"AppSize\": ") +
           QString::number(app.m_nAppSize) + u',' + strIndent + QStringLiteral("\"MinOsMsg\": ") +
           JsonString(app.m_strMinOsMsg) + u',' + strIndent + QStringLiteral("\"MinOsVal\": ") +
           QString::number(app.m_nMinOsVal) + QStringLiteral("\n    }");
}

void WriteError(const QString& strText)
{
    const QByteArray text = (strText + u'\n').toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
}

} // namespace

QByteArray MenuListingJson(const CSetupMenu& menu)
{
    const LanguageTable& table = menu.Languages();
    QString strJson = QStringLiteral("{\n");
    const struct
    {
        const char* pszKey;
        const std::vector<std::wstring>& list;
    } lists[] = {
        {"Language", table.m_arLanguage},           {"ProcedureText", table.m_arProcedureText},
        {"OptionsText", table.m_arOptionsText},     {"DescText", table.m_arDescText},
        {"RunButtonText", table.m_arRunButtonText}, {"ExitButtonText", table.m_arExitButtonText},
    };
    for (const auto& entry : lists) {
        strJson += QStringLiteral("  \"%1\": ").arg(QLatin1String(entry.pszKey)) +
                   JsonList(entry.list) + QStringLiteral(",\n");
    }
    QStringList options;
    for (const AppType& app : menu.Options())
        options << JsonOption(app);
    strJson += QStringLiteral("  \"Applications\": [");
    if (!options.isEmpty())
        strJson += u'\n' + options.join(QStringLiteral(",\n")) + QStringLiteral("\n  ");
    strJson += QStringLiteral("],\n  \"OS\": {\"MinOsVal\": ") + QString::number(menu.MinOsVal()) +
               QStringLiteral(", \"MinOsMsg\": ") + JsonString(menu.MinOsMsg()) +
               QStringLiteral("}\n}\n");
    return strJson.toUtf8();
}

int ListMenu(const QStringList& arguments)
{
    if (arguments.size() > 1) {
        WriteError(QStringLiteral("usage: quarvex-setup --list [FILE]"));
        return 1;
    }
    const QString strPath = arguments.isEmpty() ? QStringLiteral("Setup.ini") : arguments.first();
    CSetupMenu menu;
    if (!menu.ReadMenuFile(ToStdPath(FileSystemPath(strPath)))) {
        WriteError(QStringLiteral("quarvex-setup: cannot open menu file %1").arg(strPath));
        return 2;
    }
    const QByteArray json = MenuListingJson(menu);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
