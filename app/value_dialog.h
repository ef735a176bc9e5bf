// What the harmonic value, subcycle and calibration dialogs share: they take the values their
// caller set into their controls when first shown (by exec() or show()); each edit stays as
// wide as the widest number it shows in the font of the moment; they open at the size their
// contents ask for inside the screen, no smaller than their form, or at the size and place they
// were last closed at, which OK and Cancel keep once the dialog has been shown.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class QLineEdit;

class CValueDialog : public QDialog
{
    Q_OBJECT

public:
    void setVisible(bool visible) override;
    QSize sizeHint() const override;

public slots:
    void done(int result) override;

protected:
    // The key under which the dialog's geometry is kept ("Window/SubcycleGeometry").
    CValueDialog(QWidget* parent, const char* szGeometryKey);

    // Run by the derived constructor once its form is set up: the form's size is the least
    // the dialog opens at.
    void TakeFormSize() { m_formSize = size(); }
    QSize FormSize() const { return m_formSize; }
    // The edit is kept wide enough for the sample text, also after a font change.
    void FitEditTo(QLineEdit* edit, const QString& sample);

    // The first show: the caller's values into the controls.
    virtual void OnInitDialog() = 0;

    void changeEvent(QEvent* event) override;

private:
    void FitEditsToFont();

    const char* m_szGeometryKey;
    QSize m_formSize;
    std::vector<std::pair<QLineEdit*, QString>> m_arFittedEdits;
    bool m_bInitialised = false;
};
