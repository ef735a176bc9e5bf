#include "setup/setup_dlg.h"

#include "qtshared/control_names.h"
#include "setup/menu_path.h"
#include "setup/setup_platform.h"
#include "setup/size_message.h"
#include "ui_setup_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <limits>

namespace {

const QString kStartMenu = QStringLiteral("Setup.ini");
const QString kImproperArgument = QStringLiteral("Encountered an improper argument.");

// The launcher's icon at 32 and 16 pixels: a disc with an arrow into a tray.
QIcon SetupIcon()
{
    QIcon icon;
    for (const int nSize : {16, 32}) {
        QPixmap pixmap(nSize, nSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = nSize / 16.0;
        painter.setPen(QPen(QColor(0x20, 0x40, 0x80), unit));
        painter.setBrush(QColor(0x40, 0x80, 0xC0));
        painter.drawEllipse(QRectF(1 * unit, 1 * unit, 14 * unit, 14 * unit));
        painter.setPen(QPen(Qt::white, 2 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8 * unit, 3.5 * unit), QPointF(8 * unit, 10 * unit));
        painter.drawLine(QPointF(5 * unit, 7.5 * unit), QPointF(8 * unit, 10.5 * unit));
        painter.drawLine(QPointF(11 * unit, 7.5 * unit), QPointF(8 * unit, 10.5 * unit));
        painter.drawLine(QPointF(4.5 * unit, 12.5 * unit), QPointF(11.5 * unit, 12.5 * unit));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString ToQString(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// Entry n of a list of the language table, or nothing when the list is shorter.
const std::wstring* Entry(const std::vector<std::wstring>& list, int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= list.size())
        return nullptr;
    return &list[static_cast<std::size_t>(n)];
}

int SelectedRow(const QListWidget* pList)
{
    const QList<QListWidgetItem*> selected = pList->selectedItems();
    return selected.isEmpty() ? -1 : pList->row(selected.first());
}

// Selects row n; a row that the list does not have clears the selection.
void SelectRow(QListWidget* pList, int n)
{
    const QSignalBlocker blocker(pList);
    if (n >= 0 && n < pList->count()) {
        pList->setCurrentRow(n);
    } else {
        pList->clearSelection();
        pList->setCurrentRow(-1);
    }
}

// Letters compared as ASCII, whatever the language of the system.
bool EndsWithIni(const QString& strFile)
{
    if (strFile.size() < 4)
        return false;
    const QString strTail = strFile.right(4);
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t ch = strTail[i].unicode();
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch - u'A' + u'a');
        if (ch != u".ini"[i])
            return false;
    }
    return true;
}

// Free space in megabytes of 1,048,576 bytes, truncated, at most the largest
// signed 32-bit number.
std::int32_t Megabytes(std::int64_t nBytes)
{
    const std::int64_t nMegabytes = nBytes / (std::int64_t{1} << 20);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(nMegabytes > kMax ? kMax : nMegabytes);
}

} // namespace

// The form: the languages with Run and Exit beside them, the procedure text, and the options
// beside the description of the one chosen, which take what the window gains. While a push
// button has the focus, Enter presses that button; elsewhere the default button Run.
CSetupDlg::CSetupDlg(CSetupPlatform& platform, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_platform(platform), m_pUi(std::make_unique<Ui::CSetupDlg>())
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(QString::number(kDialogId));
    setWindowIcon(SetupIcon());
    const Ui::CSetupDlg& ui = *m_pUi;
    m_pLanguageList = ui.languageList;
    m_pRunButton = ui.runButton;
    m_pExitButton = ui.exitButton;
    m_pOptionList = ui.optionList;
    m_pDescriptionEdit = ui.descriptionEdit;
    m_pDescTextLabel = ui.descTextLabel;
    m_pOptionsTextLabel = ui.optionsTextLabel;
    m_pProcedureTextLabel = ui.procedureTextLabel;
    connect(m_pLanguageList, &QListWidget::itemSelectionChanged, this,
            &CSetupDlg::OnLanguageSelectionChanged);
    connect(m_pOptionList, &QListWidget::itemSelectionChanged, this,
            &CSetupDlg::OnOptionSelectionChanged);
    connect(m_pOptionList, &QListWidget::itemDoubleClicked, this,
            &CSetupDlg::OnOptionDoubleClicked);
    connect(m_pRunButton, &QPushButton::clicked, this, &CSetupDlg::OnRun);
    connect(m_pExitButton, &QPushButton::clicked, this, &CSetupDlg::reject);
}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::Start()
{
    ShowMembers();
    // Measured before the menu is read, so that an option's own requirement is
    // checked against the real version even when the menu lacks a text.
    m_nOsVersion = m_platform.OsVersion();
    if (!OpenMenuFile(kStartMenu, true)) {
        ReportImproperArgument();
        return;
    }
    if (!QFileInfo(FileSystemPath(kStartMenu)).isFile()) {
        // An empty window would not say why: the description box does.
        m_strDescription =
            QStringLiteral("No menu file %1 was found in %2. Start the launcher in the folder "
                           "of the distribution medium, where %1 is.")
                .arg(kStartMenu, QDir::toNativeSeparators(QDir::currentPath()));
        ShowMembers();
    }
    if (SystemOlderThan(m_menu.MinOsVal()))
        m_platform.ShowMessage(this, ToQString(m_menu.MinOsMsg()));
}

void CSetupDlg::reject()
{
    if (!Exit())
        ReportImproperArgument();
}

void CSetupDlg::OnLanguageSelectionChanged()
{
    if (!LanguageChanged())
        ReportImproperArgument();
}

void CSetupDlg::OnOptionSelectionChanged()
{
    if (!OptionChanged())
        ReportImproperArgument();
}

void CSetupDlg::OnOptionDoubleClicked()
{
    if (!OptionChanged() || !Run())
        ReportImproperArgument();
}

void CSetupDlg::OnRun()
{
    if (!Run())
        ReportImproperArgument();
}

void CSetupDlg::ReportImproperArgument()
{
    m_platform.ShowMessage(this, kImproperArgument);
}

// The data exchange of the dialog: the four texts into their controls.
void CSetupDlg::ShowMembers()
{
    QString strDescription = m_strDescription;
    m_pDescriptionEdit->setPlainText(
        strDescription.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_pDescTextLabel->setText(m_strDescText);
    m_pOptionsTextLabel->setText(m_strOptionsText);
    m_pProcedureTextLabel->setText(m_strProcedureText);
}

const AppType* CSetupDlg::SelectedOption() const
{
    const int nRow = SelectedRow(m_pOptionList);
    if (nRow < 0)
        return nullptr;
    const int nOption = m_pOptionList->item(nRow)->data(Qt::UserRole).toInt();
    const std::vector<AppType>& options = m_menu.Options();
    if (nOption < 0 || static_cast<std::size_t>(nOption) >= options.size())
        return nullptr;
    return &options[static_cast<std::size_t>(nOption)];
}

bool CSetupDlg::SystemOlderThan(std::int32_t nRequired) const
{
    return m_nOsVersion.has_value() && *m_nOsVersion < nRequired;
}

bool CSetupDlg::OpenMenuFile(const QString& strPath, bool bPush)
{
    if (bPush) {
        // The new level is recorded before the file is tried, so Exit always
        // has a level to leave.
        if (!m_arHistory.empty()) {
            m_arHistory.back().m_nLanguage = SelectedRow(m_pLanguageList);
            m_arHistory.back().m_nOption = SelectedRow(m_pOptionList);
        }
        m_arHistory.push_back(StackType{strPath, -1, -1});
    }
    if (!m_menu.ReadMenuFile(ToStdPath(FileSystemPath(strPath))))
        return true;
    {
        const QSignalBlocker blocker(m_pLanguageList);
        m_pLanguageList->clear();
        for (const std::wstring& strLanguage : m_menu.Languages().m_arLanguage)
            m_pLanguageList->addItem(ToQString(strLanguage));
    }
    SelectRow(m_pLanguageList, 0);
    if (!RefreshForLanguage())
        return false;
    m_pRunButton->setEnabled(false);
    m_strDescription.clear();
    SelectRow(m_pOptionList, 0);
    ShowMembers();
    return OptionChanged();
}

bool CSetupDlg::RefreshForLanguage()
{
    const int nLanguage = SelectedRow(m_pLanguageList);
    const LanguageTable& table = m_menu.Languages();
    const std::vector<AppType>& options = m_menu.Options();
    {
        const QSignalBlocker blocker(m_pOptionList);
        m_pOptionList->clear();
        for (std::size_t i = 0; i < options.size(); ++i) {
            const std::wstring* pName = Entry(table.m_arLanguage, nLanguage);
            if (pName == nullptr)
                return false;
            if (options[i].m_strLanguage != *pName)
                continue;
            auto* pItem = new QListWidgetItem(ToQString(options[i].m_strAppName));
            pItem->setData(Qt::UserRole, static_cast<int>(i));
            m_pOptionList->addItem(pItem);
        }
    }
    const std::wstring* pText = Entry(table.m_arDescText, nLanguage);
    if (pText == nullptr)
        return false;
    m_strDescText = ToQString(*pText);
    if ((pText = Entry(table.m_arOptionsText, nLanguage)) == nullptr)
        return false;
    m_strOptionsText = ToQString(*pText);
    if ((pText = Entry(table.m_arProcedureText, nLanguage)) == nullptr)
        return false;
    m_strProcedureText = ToQString(*pText);
    if ((pText = Entry(table.m_arRunButtonText, nLanguage)) == nullptr)
        return false;
    m_pRunButton->setText(ToQString(*pText));
    m_pRunButton->setEnabled(false);
    if ((pText = Entry(table.m_arExitButtonText, nLanguage)) == nullptr)
        return false;
    m_pExitButton->setText(ToQString(*pText));
    return true;
}

bool CSetupDlg::LanguageChanged()
{
    if (!RefreshForLanguage())
        return false;
    m_strDescription.clear();
    SelectRow(m_pOptionList, 0);
    ShowMembers();
    return OptionChanged();
}

bool CSetupDlg::OptionChanged()
{
    const AppType* pOption = SelectedOption();
    m_pRunButton->setEnabled(pOption != nullptr);
    const int nLanguage = SelectedRow(m_pLanguageList);
    const std::vector<std::wstring>& runTexts = m_menu.Languages().m_arRunButtonText;
    QString strCaption;
    if (pOption != nullptr) {
        m_strDescription = ToQString(pOption->m_strAppDesc);
        strCaption = ToQString(pOption->m_strRunButtonText);
    } else {
        m_strDescription.clear();
    }
    const bool bLanguageCaption = pOption != nullptr ? strCaption.isEmpty() : nLanguage >= 0;
    if (bLanguageCaption) {
        const std::wstring* pText = Entry(runTexts, nLanguage);
        if (pText == nullptr)
            return false;
        strCaption = ToQString(*pText);
    }
    m_pRunButton->setText(strCaption);
    ShowMembers();
    return true;
}

bool CSetupDlg::Run()
{
    const AppType* pOption = SelectedOption();
    if (pOption == nullptr) {
        // Enter or a click on Run with nothing to run says why nothing starts.
        m_platform.ShowMessage(this, m_pOptionList->count() == 0 && !m_strDescription.isEmpty()
                                         ? m_strDescription
                                         : QStringLiteral("Select an option from the list "
                                                          "first; Run starts the one selected."));
        return true;
    }
    if (pOption->m_nMinOsVal > 0 && SystemOlderThan(pOption->m_nMinOsVal)) {
        m_platform.ShowMessage(this, ToQString(pOption->m_strMinOsMsg));
        return true;
    }
    if (const std::optional<std::int64_t> nFreeBytes = m_platform.FreeSystemDriveBytes()) {
        if (Megabytes(*nFreeBytes) < pOption->m_nAppSize) {
            m_platform.ShowMessage(
                this, ToQString(FormatSizeMessage(pOption->m_strMsgSize, pOption->m_nAppSize)));
            return true;
        }
    }

    // Split at the last backslash of the whole value, arguments included.
    const QString strAppPath = ToQString(pOption->m_strAppPath);
    const qsizetype nSlash = strAppPath.lastIndexOf(u'\\');
    const QString strDirectory = nSlash < 0 ? QString() : strAppPath.left(nSlash);
    const QString strFilePart = nSlash < 0 ? strAppPath : strAppPath.mid(nSlash + 1);
    if (EndsWithIni(strFilePart)) {
        QString strMenu = strDirectory;
        if (!strMenu.isEmpty() && !strMenu.endsWith(u'\\'))
            strMenu += u'\\';
        return OpenMenuFile(strMenu + strFilePart, true);
    }

    // The file ends at the first blank; a file name with a blank cannot be started.
    const qsizetype nBlank = strFilePart.indexOf(u' ');
    const QString strFile = nBlank < 0 ? strFilePart : strFilePart.left(nBlank);
    const QString strArguments = nBlank < 0 ? QString() : strFilePart.mid(nBlank + 1);
    if (!strFile.isEmpty())
        StartInDirectory(strFile, strArguments, strDirectory);
    return true;
}

// Starts the file from within its folder and comes back: the folder is the
// current directory during the start and the started program's working directory.
void CSetupDlg::StartInDirectory(const QString& strFile, const QString& strArguments,
                                 const QString& strDirectory)
{
    const QString strRemembered = QDir::currentPath();
    QString strWorkingDirectory;
    if (!strDirectory.isEmpty()) {
        strWorkingDirectory = QDir(strRemembered).absoluteFilePath(FileSystemPath(strDirectory));
        QDir::setCurrent(strWorkingDirectory); // a folder that is not there: start from here
    }
    // Found from the folder it is started in, whatever its letter case; a name
    // that is no file there goes to the system as written (a program on the path).
    m_platform.ShellOpen(FileSystemPath(strFile), strArguments, strWorkingDirectory);
    QDir::setCurrent(strRemembered);
}

bool CSetupDlg::Exit()
{
    if (m_arHistory.size() <= 1) {
        QDialog::reject();
        return true;
    }
    m_arHistory.pop_back();
    const StackType entry = m_arHistory.back();
    if (!OpenMenuFile(entry.m_strPath, false))
        return false;
    SelectRow(m_pLanguageList, entry.m_nLanguage);
    ShowMembers();
    if (!LanguageChanged())
        return false;
    SelectRow(m_pOptionList, entry.m_nOption);
    ShowMembers();
    return OptionChanged();
}
