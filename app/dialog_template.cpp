#include "app/dialog_template.h"

#include "app/app_icon.h"
#include "app/graph_view.h"
#include "app/value_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <set>

namespace {

QLabel* MakeLabel(const QString& caption, QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(caption, parent);
    if (alignment != Qt::Alignment())
        label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QLabel* MakeStatusLine(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QLabel* MakeIcon(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(LoadAppIcon().pixmap(32, 32));
    return label;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFocusPolicy(Qt::NoFocus); // a fixed text: nothing to type or select
    return edit;
}

QProgressBar* MakeProgressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
}

QWidget* MakeControl(const ControlSpec& spec, QWidget* parent, ComboBoxFactory makeComboBox)
{
    const QString caption = QString::fromUtf8(spec.caption);
    switch (spec.kind) {
    case ControlKind::kStatic:
        return MakeLabel(caption, parent, {});
    case ControlKind::kStaticRight:
        return MakeLabel(caption, parent, Qt::AlignRight);
    case ControlKind::kStaticCentre:
        return MakeLabel(caption, parent, Qt::AlignHCenter);
    case ControlKind::kStatusLine:
        return MakeStatusLine(parent);
    case ControlKind::kIcon:
        return MakeIcon(parent);
    case ControlKind::kGroup:
        return new QGroupBox(caption, parent);
    case ControlKind::kButton:
        return new QPushButton(caption, parent);
    case ControlKind::kEdit:
        return new QLineEdit(parent);
    case ControlKind::kReadOnlyEdit:
        return MakeReadOnlyEdit(parent);
    case ControlKind::kCheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::kRadio:
        return new QRadioButton(caption, parent);
    case ControlKind::kComboBox:
        return makeComboBox != nullptr ? makeComboBox(parent) : new QComboBox(parent);
    case ControlKind::kList:
        return new CValueList(parent);
    case ControlKind::kGraph:
        return new CGraphView(parent);
    case ControlKind::kProgress:
        return MakeProgressBar(parent);
    }
    return nullptr;
}

void PlaceTableControl(QWidget* control, const ControlSpec& spec)
{
    const QRect rect = DialogUnitRect(spec.x, spec.y, spec.width, spec.height);
    if (auto* graph = qobject_cast<CGraphView*>(control))
        graph->AttachToFrame(rect);
    else
        control->setGeometry(rect);
    if (spec.id != 0)
        control->setObjectName(ControlName(spec.id));
    else if (spec.name != nullptr)
        control->setObjectName(QString::fromLatin1(spec.name));
    if (spec.kind == ControlKind::kGroup)
        control->lower(); // a frame behind the controls it surrounds, as the template draws it
    if (spec.options & kDefaultButton)
        static_cast<QPushButton*>(control)->setDefault(true);
    if (spec.options & kHidden)
        control->hide();
}

} // namespace

void CDialogControls::Add(const ControlSpec& spec, QWidget* pWidget)
{
    m_arEntries.push_back({&spec, pWidget});
}

QWidget* CDialogControls::Find(int id) const
{
    if (id == 0)
        return nullptr;
    for (const Entry& entry : m_arEntries)
        if (entry.pSpec->id == id)
            return entry.pWidget;
    return nullptr;
}

QWidget* CDialogControls::Find(const char* name) const
{
    for (const Entry& entry : m_arEntries)
        if (entry.pSpec->id == 0 && entry.pSpec->name != nullptr &&
            std::strcmp(entry.pSpec->name, name) == 0)
            return entry.pWidget;
    return nullptr;
}

void CDialogControls::NoteProblem(const QString& problem)
{
    m_problems << problem;
}

void CDialogControls::RequireWhole() const
{
    if (!m_problems.isEmpty())
        qFatal("The dialog's control table is wrong: %s", qPrintable(m_problems.join("; ")));
}

QStringList ControlTableProblems(std::span<const ControlSpec> table)
{
    QStringList problems;
    std::set<int> seen;
    for (const ControlSpec& spec : table)
        if (spec.id != 0 && !seen.insert(spec.id).second)
            problems << QStringLiteral("control %1 is in the table twice").arg(spec.id);
    return problems;
}

CDialogControls CreateTableControls(QWidget* dialog, std::span<const ControlSpec> table,
                                    ComboBoxFactory makeComboBox)
{
    CDialogControls controls;
    for (const QString& problem : ControlTableProblems(table))
        controls.NoteProblem(problem);
    for (const ControlSpec& spec : table) {
        QWidget* control = MakeControl(spec, dialog, makeComboBox);
        PlaceTableControl(control, spec);
        controls.Add(spec, control);
    }
    return controls;
}

QRect DialogUnitRect(int x, int y, int width, int height)
{
    const QSize origin = DialogUnitSize(x, y);
    return QRect(QPoint(origin.width(), origin.height()), DialogUnitSize(width, height));
}

QSize DialogUnitSize(int width, int height)
{
    return QSize(width * 6 / 4, height * 13 / 8);
}

void RestoreTableTabOrder(const CDialogControls& controls)
{
    QWidget* previous = nullptr;
    for (const CDialogControls::Entry& entry : controls.Entries()) {
        if (entry.pWidget->focusPolicy() == Qt::NoFocus)
            continue; // Qt leaves such a widget out of the order
        if (previous != nullptr)
            QWidget::setTabOrder(previous, entry.pWidget);
        previous = entry.pWidget;
    }
}
