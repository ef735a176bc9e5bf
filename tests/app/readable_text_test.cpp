// Every text a dialog shows must be readable in the font in use: every label of every dialog,
// and every cell of every list filled with the widest values the generator holds. The controls
// are found by walking the dialogs' children, so a control added later is walked too.
#include "app/about_dlg.h"
#include "app/calibrate_dlg.h"
#include "app/fit_recording_dlg.h"
#include "app/harmonic_list.h"
#include "app/harmonic_value_dlg.h"
#include "app/main_dialog.h"
#include "app/shape_dlg.h"
#include "app/subcycle_dlg.h"
#include "app/value_list.h"
#include "offline_main_dialog.h"
#include "qstring_printer.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int kCellTextIndent = 2; // the rows draw each text this far into its column

void ExpectLabelsFit(const QWidget& dialog, const std::string& what)
{
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // A hidden label shows nothing (a field of another shape): the case that shows it checks
        // it.
        if (label->text().isEmpty() || label->wordWrap() || !label->isVisible())
            continue;
        // A mnemonic's "&" is drawn as the underline of the letter after it.
        const QString shown = QString(label->text()).replace(QRegularExpression("&(.)"), "\\1");
        const int needed = QFontMetrics(label->font()).horizontalAdvance(shown);
        EXPECT_LE(needed, label->contentsRect().width())
            << what << ": label \"" << label->text().toStdString() << "\"";
    }
}

void ExpectListCellsFit(const QWidget& dialog, const std::string& what)
{
    const auto lists = dialog.findChildren<CValueList*>();
    EXPECT_FALSE(lists.isEmpty()) << what;
    for (const CValueList* list : lists) {
        ASSERT_GT(list->rowCount(), 0) << what;
        for (int row = 0; row < list->rowCount(); ++row)
            for (int column = 0; column < list->columnCount(); ++column) {
                const QFont* cellFont = list->GetCellFont(row, column);
                const QFontMetrics metrics(cellFont != nullptr ? *cellFont : list->font());
                const QString text = list->GetItemText(row, column);
                EXPECT_LE(kCellTextIndent + metrics.horizontalAdvance(text),
                          list->columnWidth(column))
                    << what << ": row " << row << ", column " << column << " \""
                    << text.toStdString() << "\"";
            }
    }
}

// The widest values of a table the generator holds, shown bold since they are not 0.
void FillWithWidestValues(WaveformDefinition& def)
{
    for (HarmonicArray* table :
         {&def.m_fNormalScale, &def.m_fNormalPhase, &def.m_fTransientScale, &def.m_fTransientPhase})
        for (auto& channel : *table)
            channel.fill(kWidestPresetValue);
}

CalibrationTable WidestCalibration()
{
    CalibrationTable cal;
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_nOffset[c] = -32768;
        cal.m_fAmplitude[c].fill(kWidestCalibrationValue);
        cal.m_fPhase[c].fill(kWidestCalibrationValue);
    }
    return cal;
}

using ReadableText = OfflineMainDialogTest;

TEST_F(ReadableText, EveryLabelOfEveryDialogFitsItsText)
{
    const MainDialogOptions& options = m_options;

    std::vector<std::pair<std::string, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"main dialog", [&] { return std::make_unique<CMainDialog>(options); }},
        {"value dialog", [] { return std::make_unique<CHarmonicValueDlg>(); }},
        {"value dialog, fundamental",
         [] {
             auto dialog = std::make_unique<CHarmonicValueDlg>();
             dialog->SetPhaseRowHidden(true);
             return dialog;
         }},
        {"value dialog, scalers",
         [] {
             auto dialog = std::make_unique<CHarmonicValueDlg>();
             dialog->SetScalerMode(true);
             return dialog;
         }},
        {"subcycle dialog", [] { return std::make_unique<CSubcycleDlg>(); }},
        {"calibration dialog", [] { return std::make_unique<CalibrateDlg>(); }},
        {"about box", [] { return std::make_unique<CAboutDlg>(); }},
        {"fit recording dialog", [] { return std::make_unique<CFitRecordingDlg>(); }},
    };
    // The shape dialog with each shape's own fields in view.
    for (const ShapeKind kind : kShapeKinds)
        dialogs.emplace_back(std::string("shape dialog, ") + ShapeKindName(kind), [kind] {
            WaveformDefinition def;
            ResetDefinition(def);
            auto dialog = std::make_unique<CShapeDlg>(def);
            dialog->findChild<QComboBox*>("kindCombo")->setCurrentIndex(static_cast<int>(kind));
            return dialog;
        });
    for (const auto& [what, make] : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        ExpectLabelsFit(*dialog, what);
    }
}

TEST_F(ReadableText, EveryListCellFitsItsColumnWithTheWidestValues)
{
    CMainDialog main(m_options);
    main.show();
    WaveformDefinition widest;
    FillWithWidestValues(widest);
    for (CValueList* list : main.findChildren<CValueList*>())
        FillHarmonicList(*list, std::as_const(widest).NormalTable());
    ExpectListCellsFit(main, "main dialog");

    CalibrateDlg calibration;
    calibration.SetTable(WidestCalibration());
    calibration.show();
    ExpectListCellsFit(calibration, "calibration dialog");
}

} // namespace
