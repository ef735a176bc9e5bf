// The setup launcher's dialog: languages, the options of the chosen language,
// the option's description, Run and Exit, over a history of menu files.
#pragma once

#include "setup/setup_menu.h"
#include "setup/stack_type.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CSetupPlatform;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class CSetupDlg;
}

class CSetupDlg : public QDialog
{
    Q_OBJECT

public:
    // Dialog and control identifiers; each control carries its number (from its form) as
    // its object name ("1007" is the language list).
    static constexpr int kDialogId = 102;
    static constexpr int kRunId = 1;
    static constexpr int kExitId = 2;
    static constexpr int kOptionListId = 1000;
    static constexpr int kDescriptionId = 1001;
    static constexpr int kProcedureTextId = 1004;
    static constexpr int kOptionsTextId = 1005;
    static constexpr int kDescTextId = 1006;
    static constexpr int kLanguageListId = 1007;

    explicit CSetupDlg(CSetupPlatform& platform, QWidget* pParent = nullptr);
    ~CSetupDlg() override;

    // Dialog start: shows the menu of Setup.ini in the current directory and
    // checks the system version against the menu's requirement.
    void Start();

public slots:
    // Exit, the Escape key and the close box: back to the previous menu file, or
    // the dialog closes at the first one.
    void reject() override;

private slots:
    void OnLanguageSelectionChanged();
    void OnOptionSelectionChanged();
    void OnOptionDoubleClicked();
    void OnRun();

private:
    // Each step returns false when a language lacks a text that it needs; the
    // caller abandons the rest of its step and reports it.
    bool OpenMenuFile(const QString& strPath, bool bPush);
    bool RefreshForLanguage();
    bool LanguageChanged();
    bool OptionChanged();
    bool Run();
    bool Exit();

    void ShowMembers();
    void ReportImproperArgument();
    const AppType* SelectedOption() const;
    bool SystemOlderThan(std::int32_t nRequired) const;
    void StartInDirectory(const QString& strFile, const QString& strArguments,
                          const QString& strDirectory);

    CSetupPlatform& m_platform;
    std::unique_ptr<Ui::CSetupDlg> m_pUi;
    QListWidget* m_pLanguageList = nullptr;
    QPushButton* m_pRunButton = nullptr;
    QPushButton* m_pExitButton = nullptr;
    QListWidget* m_pOptionList = nullptr;
    QPlainTextEdit* m_pDescriptionEdit = nullptr;
    QLabel* m_pDescTextLabel = nullptr;
    QLabel* m_pOptionsTextLabel = nullptr;
    QLabel* m_pProcedureTextLabel = nullptr;

    // Texts that ShowMembers moves into their controls.
    QString m_strDescription;
    QString m_strDescText;
    QString m_strOptionsText;
    QString m_strProcedureText;

    CSetupMenu m_menu; // options, languages and the menu's system requirement
    std::vector<StackType> m_arHistory;
    std::optional<std::int32_t> m_nOsVersion; // major * 100 + minor; nothing: not Windows
};
