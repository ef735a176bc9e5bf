#include "app/shape_dlg.h"

#include "app/field_mark.h"
#include "app/form_controls.h"
#include "app/number_text_qt.h"
#include "app/played_preview.h"
#include "qtshared/native_path.h"
#include "ui_shape_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <algorithm>

namespace {

const char* const kGeometryKey = "Window/ShapeGeometry";
const char* const kWidestNumber = "-0000.000";
constexpr qint64 kLargestTable = 1 << 20; // bytes; no harmonic table comes near it
constexpr int kFigureDecimals = 2;

const FigureColumn kFigureColumns[] = {
    {"Channel", ""},
    {"Rms error", "Rms of what is played against the ideal, percent of the ideal's rms"},
    {"Peak", "The largest value played, percent of full scale (the range ends at 106.67)"},
    {"THD", "Harmonics 2 to 63 of what is played, percent of its fundamental"},
    {"Ideal THD", "Harmonics 2 to 63 of the ideal at the 128 instants"},
    {"Clipped", "Instants the generator's range cuts off"},
};

// The caption of a field's label as the operator reads it: "Firing &angle:" is "Firing angle".
QString Caption(const QLabel* label)
{
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QString Percent(double value)
{
    return FixedText(value, kFigureDecimals) + QStringLiteral(" %");
}

// The library's notes are clauses, as the command line prints them one a line.
QString AsSentence(QString text)
{
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

QTableWidgetItem* FigureItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The form: the parameters on the left, each with its unit and, beside it, why its value is
// refused; the preview and the figures on the right; OK and Cancel below.
CShapeDlg::CShapeDlg(const WaveformDefinition& base, QWidget* parent)
    : CValueDialog(parent, kGeometryKey), m_pUi(std::make_unique<Ui::CShapeDlg>()), m_base(base)
{
    m_pUi->setupUi(this);
    NameControlsById(*this);
    setObjectName(ControlName(IDD));
    TakeFormSize();
    BindFields();
    Ui::CShapeDlg& ui = *m_pUi;
    for (const ShapeKind kind : kShapeKinds)
        ui.kindCombo->addItem(QString::fromLatin1(ShapeKindName(kind)));
    SetUpFiguresTable(*ui.figuresTable, kFigureColumns);
    ui.preview->setToolTip(CWaveformGraph::UsageText());
    // What an operator most often starts from: a sine on V1 at half of full scale.
    m_arChannelBoxes[chV1]->setChecked(true);
    const ShapeRequest defaults;
    ui.levelEdit->setText(QStringLiteral("50"));
    ui.frequencyEdit->setText(FromAscii(FormatShortest(base.m_fFrequency)));
    ui.orderEdit->setText(QString::number(defaults.m_nOrder));
    ui.percentEdit->setText(FromAscii(FormatShortest(defaults.m_fPercent)));
    ui.phaseEdit->setText(FromAscii(FormatShortest(defaults.m_fPhase)));
    ui.angleEdit->setText(FromAscii(FormatShortest(defaults.m_fAngle)));
    ui.onEdit->setText(QString::number(defaults.m_nOn));
    ui.offEdit->setText(QString::number(defaults.m_nOff));
    ui.clipEdit->setText(FromAscii(FormatShortest(defaults.m_fClip)));
    for (const Field& field : m_arFields)
        if (field.m_strParameter != "table")
            FitEditTo(field.m_pEdit, QString::fromLatin1(kWidestNumber));
    ConnectFields();
}

CShapeDlg::~CShapeDlg() = default;

void CShapeDlg::BindFields()
{
    Ui::CShapeDlg& ui = *m_pUi;
    m_arFields = {
        {"level", ui.levelEdit, ui.levelLabel, ui.levelUnit, ui.levelProblem},
        {"frequency", ui.frequencyEdit, ui.frequencyLabel, ui.frequencyUnit, ui.frequencyProblem},
        {"order", ui.orderEdit, ui.orderLabel, ui.orderUnit, ui.orderProblem},
        {"percent", ui.percentEdit, ui.percentLabel, ui.percentUnit, ui.percentProblem},
        {"phase", ui.phaseEdit, ui.phaseLabel, ui.phaseUnit, ui.phaseProblem},
        {"angle", ui.angleEdit, ui.angleLabel, ui.angleUnit, ui.angleProblem},
        {"on", ui.onEdit, ui.onLabel, ui.onUnit, ui.onProblem},
        {"off", ui.offEdit, ui.offLabel, ui.offUnit, ui.offProblem},
        {"clip", ui.clipEdit, ui.clipLabel, ui.clipUnit, ui.clipProblem},
        {"table", ui.tableEdit, ui.tableLabel, ui.tableUnit, ui.tableProblem},
    };
    m_arChannelBoxes = {ui.channelBoxV1, ui.channelBoxV2, ui.channelBoxV3, ui.channelBoxVN,
                        ui.channelBoxI1, ui.channelBoxI2, ui.channelBoxI3, ui.channelBoxIN};
    m_arProblemLabels = {ui.kindProblem, ui.channelsProblem};
    for (const Field& field : m_arFields) {
        m_arProblemLabels.push_back(field.m_pProblem);
        field.m_pLabel->setBuddy(field.m_pEdit);
    }
    ui.kindLabel->setBuddy(ui.kindCombo);
}

void CShapeDlg::ConnectFields()
{
    Ui::CShapeDlg& ui = *m_pUi;
    connect(ui.kindCombo, &QComboBox::currentIndexChanged, this, [this] {
        ShowFieldsOfKind();
        Rebuild();
    });
    for (QCheckBox* box : m_arChannelBoxes)
        connect(box, &QCheckBox::toggled, this, &CShapeDlg::Rebuild);
    for (const Field& field : m_arFields)
        if (field.m_strParameter != "table")
            connect(field.m_pEdit, &QLineEdit::textChanged, this, &CShapeDlg::Rebuild);
    // The table is read when its name is complete, not at every keystroke of it.
    connect(ui.tableEdit, &QLineEdit::editingFinished, this, [this] {
        ReadTable();
        Rebuild();
    });
    connect(ui.tableButton, &QPushButton::clicked, this, &CShapeDlg::ChooseTable);
    connect(ui.okButton, &QPushButton::clicked, this, &CShapeDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CShapeDlg::reject);
}

void CShapeDlg::OnInitDialog()
{
    ShowFieldsOfKind();
    Rebuild();
}

// Only the chosen shape's own parameters are offered; the level and frequency always.
void CShapeDlg::ShowFieldsOfKind()
{
    const ShapeKind kind = ChosenKind();
    for (const Field& field : m_arFields) {
        const bool shown = IsOffered(kind, field.m_strParameter);
        for (QWidget* widget :
             {static_cast<QWidget*>(field.m_pEdit), static_cast<QWidget*>(field.m_pLabel),
              static_cast<QWidget*>(field.m_pUnit)})
            widget->setVisible(shown);
    }
    m_pUi->tableButton->setVisible(kind == ShapeKind::Spectrum);
}

ShapeKind CShapeDlg::ChosenKind() const
{
    return kShapeKinds[static_cast<std::size_t>(std::max(0, m_pUi->kindCombo->currentIndex()))];
}

// Every shape takes a level and a frequency; the rest are its own.
bool CShapeDlg::IsOffered(ShapeKind kind, std::string_view parameter)
{
    return parameter == "level" || parameter == "frequency" ||
           std::any_of(kShapeOptions.begin(), kShapeOptions.end(),
                       [kind, parameter](const ShapeOption& option) {
                           return option.m_kind == kind && option.m_name == parameter;
                       });
}

void CShapeDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == m_pUi->tableEdit) {
        ReadTable();
        Rebuild();
        return;
    }
    CValueDialog::keyPressEvent(event);
}

void CShapeDlg::ChooseTable()
{
    if (!m_fnChooseTable)
        return;
    const QString path = m_fnChooseTable(this);
    if (path.isEmpty())
        return;
    m_pUi->tableEdit->setText(path);
    ReadTable();
    Rebuild();
}

// The table's lines, or why they cannot be used: with its line, as the library says it.
void CShapeDlg::ReadTable()
{
    m_arTable.clear();
    m_strTableProblem.clear();
    const QString path = m_pUi->tableEdit->text().trimmed();
    if (path.isEmpty())
        return;
    QFile file(NativePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        m_strTableProblem = QStringLiteral("Cannot read the file: ") + file.errorString();
        return;
    }
    const QByteArray bytes = file.read(kLargestTable + 1);
    if (bytes.size() > kLargestTable) {
        m_strTableProblem = QStringLiteral("The file is larger than any harmonic table.");
        return;
    }
    const SpectrumTable table = ReadSpectrumTable(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!table.Ok()) {
        m_strTableProblem = QStringLiteral("Line %1: %2")
                                .arg(table.m_nErrorLine)
                                .arg(QString::fromStdString(table.m_strError));
        return;
    }
    m_arTable = table.m_arLines;
}

// Every recompute starts here: the fields read, the shape built and shown, or the refusals
// said where they belong.
void CShapeDlg::Rebuild()
{
    for (QLabel* problem : m_arProblemLabels)
        SayProblem(problem, {});
    for (const Field& field : m_arFields)
        MarkFieldProblem(field.m_pEdit, {});
    ShapeRequest request;
    if (!ReadFields(request)) {
        ShowNoResult();
        return;
    }
    m_request = request;
    m_result = BuildShape(m_base, request);
    if (!m_result.Ok()) {
        SayRefusal(m_result.m_strError);
        ShowNoResult();
        return;
    }
    m_pUi->preview->ShowSeries(m_result.m_series.m_arChannels, m_result.m_series.m_definition);
    ShowFigures();
    m_pUi->okButton->setEnabled(true);
}

// Every field the chosen shape takes, each read even after another is refused, so that all
// refusals show at once.
bool CShapeDlg::ReadFields(ShapeRequest& request)
{
    Ui::CShapeDlg& ui = *m_pUi;
    request.m_kind = ChosenKind();
    for (int c = 0; c < kChannelCount; ++c)
        if (m_arChannelBoxes[static_cast<std::size_t>(c)]->isChecked())
            request.m_arChannels.push_back(c);
    double frequency = 0;
    bool ok = ReadNumber(*FieldOf("level"), request.m_fLevel);
    ok = ReadNumber(*FieldOf("frequency"), frequency) && ok;
    for (const ShapeOption& option : kShapeOptions) {
        if (option.m_kind != request.m_kind)
            continue;
        if (double* number = ShapeNumberOption(request, option.m_name))
            ok = ReadNumber(*FieldOf(option.m_name), *number) && ok;
        else if (int* count = ShapeCountOption(request, option.m_name))
            ok = ReadCount(*FieldOf(option.m_name), *count) && ok;
    }
    request.m_fFrequency = frequency;
    if (IsOffered(request.m_kind, "table")) {
        const Field& table = *FieldOf("table");
        if (!m_strTableProblem.isEmpty()) {
            SayProblem(table.m_pProblem, m_strTableProblem);
            MarkFieldProblem(table.m_pEdit, m_strTableProblem);
            ok = false;
        } else if (ui.tableEdit->text().trimmed().isEmpty()) {
            SayProblem(table.m_pProblem, QStringLiteral("Choose a CSV file of harmonics."));
            ok = false;
        }
        request.m_arSpectrum = m_arTable;
    }
    return ok;
}

bool CShapeDlg::ReadNumber(const Field& field, double& value)
{
    const std::optional<double> number = ParseWholeDouble(U16View(field.m_pEdit->text()));
    if (!number) {
        const QString problem = QStringLiteral("Enter a number.");
        SayProblem(field.m_pProblem, problem);
        MarkFieldProblem(field.m_pEdit, problem);
        return false;
    }
    value = *number;
    return true;
}

bool CShapeDlg::ReadCount(const Field& field, int& value)
{
    const std::optional<int> number = ReadWholeInteger(field.m_pEdit->text());
    if (!number) {
        const QString problem = QStringLiteral("Enter a whole number.");
        SayProblem(field.m_pProblem, problem);
        MarkFieldProblem(field.m_pEdit, problem);
        return false;
    }
    value = *number;
    return true;
}

void CShapeDlg::SayProblem(QLabel* problem, const QString& text)
{
    SetProblemText(*problem, text);
}

// The library names its parameters as the command line does ("--level at most 77.5"): here
// they are the fields' captions, and the refusal stands beside every field it names (a burst's
// cycles on and off are refused together), or beside the channels, the table or the shape
// when it names none.
void CShapeDlg::SayRefusal(const std::string& strRefusal)
{
    const QString refusal = QString::fromStdString(strRefusal);
    QString text = InControlWords(refusal);
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    std::vector<const Field*> named;
    QRegularExpressionMatchIterator options =
        QRegularExpression(QStringLiteral("--([a-z]+)")).globalMatch(refusal);
    while (options.hasNext())
        if (const Field* field = FieldOf(options.next().captured(1).toStdString()))
            named.push_back(field);
    if (named.empty() && refusal.contains(QStringLiteral("spectrum")))
        named.push_back(FieldOf("table"));
    for (const Field* field : named) {
        SayProblem(field->m_pProblem, text);
        MarkFieldProblem(field->m_pEdit, text);
    }
    if (!named.empty())
        return;
    SayProblem(refusal.contains(QStringLiteral("channel")) ? m_pUi->channelsProblem
                                                           : m_pUi->kindProblem,
               text);
}

QString CShapeDlg::InControlWords(QString text) const
{
    for (const Field& field : m_arFields) {
        const QString option =
            QStringLiteral("--") +
            QString::fromLatin1(field.m_strParameter.data(),
                                static_cast<qsizetype>(field.m_strParameter.size()));
        text.replace(QRegularExpression(QRegularExpression::escape(option) + QStringLiteral("\\b")),
                     Caption(field.m_pLabel));
    }
    return text;
}

const CShapeDlg::Field* CShapeDlg::FieldOf(std::string_view parameter) const
{
    for (const Field& field : m_arFields)
        if (field.m_strParameter == parameter)
            return &field;
    return nullptr;
}

void CShapeDlg::ShowFigures()
{
    QTableWidget* table = m_pUi->figuresTable;
    const std::vector<ChannelSeries>& channels = m_result.m_series.m_arChannels;
    table->setRowCount(static_cast<int>(channels.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const ChannelSeries& series = channels[static_cast<std::size_t>(row)];
        const PlayedFigures& f = series.m_figures;
        table->setItem(row, 0,
                       new QTableWidgetItem(QString::fromLatin1(
                           kChannelNames[static_cast<std::size_t>(series.m_nChannel)])));
        table->setItem(row, 1, FigureItem(Percent(f.m_fRmsErrorPercent)));
        table->setItem(row, 2, FigureItem(Percent(f.m_fPeakPercent)));
        table->setItem(row, 3, FigureItem(Percent(f.m_fThdPercent)));
        table->setItem(row, 4, FigureItem(Percent(f.m_fIdealThdPercent)));
        table->setItem(row, 5, FigureItem(QString::number(f.m_nClippedInstants)));
    }
    FitTableToContents(*table, kChannelCount);
    // A changed output frequency is the library's first note; an unchanged one is said here.
    QStringList notes;
    if (m_result.m_nLineHarmonic == 1)
        notes << QStringLiteral("Output frequency %1 Hz.")
                     .arg(FromAscii(FormatShortest(m_result.m_fOutputFrequency)));
    for (const std::string& note : m_result.m_arNotes)
        notes << AsSentence(QString::fromStdString(note));
    m_pUi->notesLabel->setText(notes.join(QLatin1Char('\n')));
}

void CShapeDlg::ShowNoResult()
{
    m_result.m_series = {};
    if (m_result.Ok())
        m_result.m_strError = "the fields hold values that are refused";
    m_pUi->preview->ShowSeries({}, m_base);
    m_pUi->figuresTable->setRowCount(0);
    m_pUi->notesLabel->clear();
    m_pUi->okButton->setEnabled(false);
}

QStringList CShapeDlg::Problems() const
{
    QStringList problems;
    const auto add = [&problems](const QLabel* caption, const QLabel* problem) {
        if (!problem->text().isEmpty())
            problems << Caption(caption) + QStringLiteral(": ") + problem->text();
    };
    add(m_pUi->kindLabel, m_pUi->kindProblem);
    add(m_pUi->channelsLabel, m_pUi->channelsProblem);
    for (const Field& field : m_arFields)
        add(field.m_pLabel, field.m_pProblem);
    return problems;
}

// OK is refused while anything is: the editor only ever receives a shape that was built.
void CShapeDlg::accept()
{
    if (!m_result.Ok())
        return;
    CValueDialog::accept();
}
