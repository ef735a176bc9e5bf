// "New from Shape": a named test waveform (shapes/shape_library.h) on the chosen channels of
// the editor's definition, with a preview of the ideal curve and of what the generator plays
// drawn over each other, and the figures of the difference. A value the library refuses is
// said beside its field in the dialog's words ("Level must be above 0 ..."), and OK is refused
// until every field is taken. OK hands back the editor's definition with the shape in place.
#pragma once

#include "app/value_dialog.h"
#include "shapes/shape_library.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui {
class CShapeDlg;
}

class CShapeDlg : public CValueDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 140
    };
    // Asks for the spectrum's harmonic table (a CSV file); empty on Cancel. Tests replace it.
    using ChooseFileFn = std::function<QString(QWidget* parent)>;

    // `base` is the editor's definition: its angles place the channels and its other channels
    // stay as they are.
    explicit CShapeDlg(const WaveformDefinition& base, QWidget* parent = nullptr);
    ~CShapeDlg() override;

    void SetChooseTableFn(ChooseFileFn fn) { m_fnChooseTable = std::move(fn); }

    // The shape as the fields hold it and what the library made of it, as last built.
    const ShapeRequest& Request() const { return m_request; }
    const ShapeResult& Result() const { return m_result; }
    // What is refused now, each "Caption: reason"; empty when OK takes the shape.
    QStringList Problems() const;
    // The definition OK hands back.
    const WaveformDefinition& Definition() const { return m_result.m_series.m_definition; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;
    // Enter in the table's name reads it, as the operator who typed it means, instead of OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A field of the form: the parameter name the library's refusals use, and its controls.
    struct Field
    {
        std::string_view m_strParameter;
        QLineEdit* m_pEdit;
        QLabel* m_pLabel;
        QLabel* m_pUnit;
        QLabel* m_pProblem;
    };
    void BindFields();
    void ConnectFields();
    void ShowFieldsOfKind();
    ShapeKind ChosenKind() const;
    static bool IsOffered(ShapeKind kind, std::string_view parameter);
    void Rebuild();
    bool ReadFields(ShapeRequest& request);
    bool ReadNumber(const Field& field, double& value);
    bool ReadCount(const Field& field, int& value);
    void ReadTable();
    void ChooseTable();
    void SayProblem(QLabel* problem, const QString& text);
    void SayRefusal(const std::string& strRefusal);
    QString InControlWords(QString text) const;
    const Field* FieldOf(std::string_view parameter) const;
    void ShowFigures();
    void ShowNoResult();

    std::unique_ptr<Ui::CShapeDlg> m_pUi;
    WaveformDefinition m_base;
    ShapeRequest m_request;
    ShapeResult m_result;
    std::vector<Field> m_arFields;
    std::vector<QCheckBox*> m_arChannelBoxes;
    std::vector<QLabel*> m_arProblemLabels;
    std::vector<SpectrumLine> m_arTable; // the spectrum's table as last read
    QString m_strTableProblem;           // why it could not be read
    ChooseFileFn m_fnChooseTable;
};
